#pragma once
#include <QString>

/// A small progress window of a long store operation: a label and a bar from 0 to a maximum. The
/// default shows nothing.
class StoreProgress
{
public:
    virtual ~StoreProgress() = default;

    virtual void setLabel(const QString&) {}

    /// The bar runs from 0 to the maximum and starts at 0.
    virtual void setMaximum(qint64) {}

    virtual void setValue(qint64) {}

    virtual void setBarVisible(bool) {}
};
