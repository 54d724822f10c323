#pragma once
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

/// A stream of a project's included URLs, in a stable order, one row at a time.
class UrlRowSource
{
public:
    virtual ~UrlRowSource() = default;
    /// Fills `row` with the next URL; false at the end and after a failure (then `error` is set).
    virtual bool next(UrlRow& row) = 0;
    /// Why reading stopped early; empty when the rows simply ran out.
    virtual QString error() const = 0;
};
