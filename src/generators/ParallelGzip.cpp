/*
 * Runs gzip jobs on async threads, at most `m_limit` at once, and collects them oldest first;
 * `m_error` holds the first failure found.
 */
#include "generators/ParallelGzip.h"

#include <QDir>
#include <QThread>

#include "foundation/Gzip.h"
#include "foundation/SafeFile.h"

ParallelGzip::ParallelGzip()
    : m_limit(std::size_t(std::max(1, QThread::idealThreadCount())))
{
}

ParallelGzip::~ParallelGzip()
{
    waitAll();
}

void ParallelGzip::start(const QString& source, SafeFile& target, const QString& name)
{
    // At the limit the oldest job is awaited, even when a younger one has finished already.
    while (m_jobs.size() >= m_limit)
        waitOldest();
    m_jobs.push_back(
        {std::async(std::launch::async,
                    [source, &target] { return Gzip::compressInto(source, target) && target.finish(); }),
         &target,
         name});
}

bool ParallelGzip::waitAll()
{
    while (!m_jobs.empty())
        waitOldest();
    return m_error.isEmpty();
}

void ParallelGzip::waitOldest()
{
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    // `get` blocks until the job ends; once an error is kept, later failures are still waited for
    // but not recorded.
    if (job.done.get() || !m_error.isEmpty())
        return;
    // A write failure names its reason (a full disk); an unreadable source has none of its own.
    m_error = job.target->errorString();
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1: could not be compressed").arg(QDir::toNativeSeparators(job.name));
}
