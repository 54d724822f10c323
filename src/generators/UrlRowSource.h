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

/// A stored value as the database holds it, without a Qt value; text (UTF-8) is valid until the next row
/// is read.
struct UrlValue
{
    enum class Type
    {
        Null,
        Integer,
        Real,
        /// Text or anything else, as its text.
        Text,
    };
    Type type = Type::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArrayView text;

    /// The value of `value`; a text's bytes go into `textStore`, which must outlive the result.
    static UrlValue from(const QVariant& value, QByteArray& textStore);
    /// The value as Qt's SQLite driver gives it: Null, a whole number, a double or a string.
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
    QByteArray m_convertedTexts[3];
};
