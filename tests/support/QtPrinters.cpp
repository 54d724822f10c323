/*
 * Prints Qt strings and byte arrays for gtest as text between double quotes.
 */
#include "support/QtPrinters.h"

QT_BEGIN_NAMESPACE

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}

QT_END_NAMESPACE
