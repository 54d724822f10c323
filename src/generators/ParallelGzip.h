#pragma once
#include <deque>
#include <future>

#include <QString>

class SafeFile;

/// Makes gzip copies (`Gzip::compressInto`) on worker threads while the caller goes on writing the next
/// file; no more jobs run at once than the machine has cores. Each job works on its own two files only.
class ParallelGzip final
{
public:
    ParallelGzip();
    /// Waits for the jobs still running.
    ~ParallelGzip();
    ParallelGzip(const ParallelGzip&) = delete;
    ParallelGzip& operator=(const ParallelGzip&) = delete;

    /// Starts the copy of the complete, closed file `source` into the open `target`, which the job
    /// finishes (writes and syncs); `target` must outlive the job. `name` stands for the copy in the
    /// error text.
    void start(const QString& source, SafeFile& target, const QString& name);

    /// Waits for every job; false when one of them failed (see `error`).
    bool waitAll();

    QString error() const { return m_error; }

private:
    struct Job
    {
        std::future<bool> done;
        SafeFile* target;
        QString name;
    };

    void waitOldest();

    std::deque<Job> m_jobs;
    std::size_t m_limit;
    QString m_error;
};
