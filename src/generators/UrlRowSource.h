#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

/// One URL of a project as the writers read it: the stored values, Null where the column is Null.
struct UrlRow
{
    qint64 UrlId = 0;
    QVariant FullURL;
    QVariant DateLastChange;
    QVariant Frequency;
    QVariant Priority;
};

/// A stored value as the database holds it, without a Qt value for the usual numbers.
struct UrlValue
{
    enum class Type
    {
        Null,
        Integer,
        Real,
        /// Text or anything else, kept in `other` as Qt's SQLite driver gives it.
        Other,
    };
    Type type = Type::Null;
    qint64 integer = 0;
    double real = 0;
    QVariant other;

    static UrlValue from(const QVariant& value);
    QVariant toVariant() const;
};

/// One URL as bytes: the stored URL as UTF-8 (empty for Null), valid until the next row is read.
struct UrlRowBytes
{
    qint64 UrlId = 0;
    QByteArrayView FullURL;
    UrlValue DateLastChange;
    UrlValue Frequency;
    UrlValue Priority;
};

/// A stream of a project's included URLs, in a stable order, one row at a time.
class UrlRowSource
{
public:
    virtual ~UrlRowSource() = default;
    /// Fills `row` with the next URL; false at the end and after a failure (then `error` is set).
    virtual bool next(UrlRow& row) = 0;
    /// The same rows as `next` gives them, as bytes; by default converted from `next`.
    virtual bool nextBytes(UrlRowBytes& row);
    /// Why reading stopped early; empty when the rows simply ran out.
    virtual QString error() const = 0;

private:
    UrlRow m_converted;
    QByteArray m_convertedUrl;
};
