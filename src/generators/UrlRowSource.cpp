#include "generators/UrlRowSource.h"

UrlValue UrlValue::from(const QVariant& value)
{
    UrlValue converted;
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
    default:
        converted.type = Type::Other;
        converted.other = value;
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
    case Type::Other:
        break;
    }
    return other;
}

bool UrlRowSource::nextBytes(UrlRowBytes& row)
{
    if (!next(m_converted))
        return false;
    m_convertedUrl = m_converted.FullURL.toString().toUtf8();
    row.UrlId = m_converted.UrlId;
    row.FullURL = m_convertedUrl;
    row.DateLastChange = UrlValue::from(m_converted.DateLastChange);
    row.Frequency = UrlValue::from(m_converted.Frequency);
    row.Priority = UrlValue::from(m_converted.Priority);
    return true;
}
