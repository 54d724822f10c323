/*
 * Turns the QVariant rows of a UrlRowSource into byte views. nextBytes reads a row through next()
 * and keeps its converted URL and texts in the source's own buffers. It then points the
 * UrlRowBytes views into those buffers, so each row's views hold only until the following call.
 */
#include "generators/UrlRowSource.h"

UrlValue UrlValue::from(const QVariant& value, QByteArray& textStore)
{
    UrlValue converted;
    // A Null value stays Type::Null with zero number fields and an empty view.
    if (value.isNull())
        return converted;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        converted.type = Type::Integer;
        converted.integer = value.toLongLong();
        break;
    case QMetaType::Double:
        converted.type = Type::Real;
        converted.real = value.toDouble();
        break;
    // Any other type, strings included, is stored as its toString() in UTF-8 in textStore, and
    // text views those bytes.
    default:
        converted.type = Type::Text;
        textStore = value.toString().toUtf8();
        converted.text = textStore;
    }
    return converted;
}

QVariant UrlValue::toVariant() const
{
    switch (type) {
    case Type::Null:
        return QVariant();
    case Type::Integer:
        return QVariant(integer);
    case Type::Real:
        return QVariant(real);
    case Type::Text:
        break;
    }
    // Only the Text case reaches here; it breaks out of the switch.
    return QVariant(QString::fromUtf8(text));
}

bool UrlRowSource::nextBytes(UrlRowBytes& row)
{
    if (!next(m_converted))
        return false;
    // The bytes are kept in a member so the FullURL view stays valid; a Null URL gives an empty
    // view.
    m_convertedUrl = m_converted.FullURL.toString().toUtf8();
    row.UrlId = m_converted.UrlId;
    row.FullURL = m_convertedUrl;
    // Each value gets its own store slot, so a later text cannot overwrite an earlier one in the
    // same row.
    row.DateLastChange = UrlValue::from(m_converted.DateLastChange, m_convertedTexts[0]);
    row.Frequency = UrlValue::from(m_converted.Frequency, m_convertedTexts[1]);
    row.Priority = UrlValue::from(m_converted.Priority, m_convertedTexts[2]);
    return true;
}
