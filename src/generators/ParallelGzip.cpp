#include "generators/ParallelGzip.h"

#include <QDir>
#include <QThread>

#include "foundation/Gzip.h"

ParallelGzip::ParallelGzip()
    : m_limit(std::size_t(std::max(1, QThread::idealThreadCount())))
{
}

ParallelGzip::~ParallelGzip()
{
    waitAll();
}

void ParallelGzip::start(const QString& source, const QString& target, const QString& name)
{
    while (m_jobs.size() >= m_limit)
        waitOldest();
    m_jobs.push_back({std::async(std::launch::async, Gzip::compressFile, source, target), name});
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
    if (!job.done.get() && m_error.isEmpty())
        m_error = QStringLiteral("%1: could not be compressed").arg(QDir::toNativeSeparators(job.name));
}
