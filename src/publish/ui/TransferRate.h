#pragma once
#include <functional>

#include <QString>

/// The transfer rate of the file under way, over two sample points a few seconds apart, as "1.5 KB/s".
class TransferRate
{
public:
    /// `seconds` is a monotonic clock; none given: the process's steady clock.
    explicit TransferRate(std::function<double()> seconds = {});

    /// Starts a new file: both sample points at (now, 0).
    void reset();
    /// The rate after `done` bytes of the current file, with the locale's decimal separator.
    QString text(qint64 done);

private:
    struct Sample
    {
        double time = 0;
        qint64 bytes = 0;
    };

    std::function<double()> m_seconds;
    Sample m_samples[2];
    int m_base = 0;
};
