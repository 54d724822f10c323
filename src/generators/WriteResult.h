#pragma once
#include <QString>
#include <QStringList>

/// How a writer's run ended.
enum class WriteStatus
{
    /// Every file was written completely and is in place.
    Written,
    /// No included URL could be written; no file was touched.
    NothingToWrite,
    /// The URL rows could not be read; no file was touched.
    ReadFailed,
    /// A file could not be written or put in place. The earlier files are unchanged, except when a rename
    /// failed: the files placed before it are then new (each one complete).
    WriteFailed,
};

/// What a writer reports to its caller: the written-file list (each file followed by its gzip copy) and
/// how many URLs went in, how many could not be published and how many repeated an address already
/// written.
struct WriteResult
{
    WriteStatus status = WriteStatus::NothingToWrite;
    QStringList files;
    /// The reason of a failure, for the message and the log.
    QString detail;
    qint64 urlsWritten = 0;
    qint64 urlsSkipped = 0;
    qint64 urlsDuplicate = 0;

    bool ok() const { return status == WriteStatus::Written; }

    /// A run that ended with `status` for the reason `detail`, after `written` URLs.
    static WriteResult failure(WriteStatus status, const QString& detail, qint64 written = 0)
    {
        WriteResult result;
        result.status = status;
        result.detail = detail;
        result.urlsWritten = written;
        return result;
    }
};
