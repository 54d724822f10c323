#pragma once
#include <ostream>

#include <QByteArray>
#include <QString>

// gtest prints Qt strings as readable text instead of a list of characters.
// Found by argument-dependent lookup, so one definition serves every test.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QByteArray& bytes, std::ostream* out);
QT_END_NAMESPACE
