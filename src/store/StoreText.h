#pragma once
#include <QString>
#include <QVariant>

/// A value for a text column: an absent text is stored as the empty text, never as Null.
inline QVariant Store_Text(const QString& text)
{
    return text.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(text);
}
