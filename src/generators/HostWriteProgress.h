#pragma once
#include <memory>

#include "generators/WriteProgress.h"

class StoreProgress;

/// A writer's progress in the host's progress window (`StoreHost::openProgress`); in "/AUTO" no window
/// is opened and nothing is shown.
class HostWriteProgress final : public WriteProgress
{
public:
    HostWriteProgress();
    ~HostWriteProgress() override;
    HostWriteProgress(const HostWriteProgress&) = delete;
    HostWriteProgress& operator=(const HostWriteProgress&) = delete;

    void start(int captionText, int labelText, qint64 maximum) override;
    void label(int labelText) override;
    void setMaximum(qint64 maximum) override;
    void value(qint64 count) override;
    void finish() override;

private:
    std::unique_ptr<StoreProgress> m_window;
};
