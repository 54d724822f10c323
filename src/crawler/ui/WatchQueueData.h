#pragma once
#include <QList>
#include <QString>

#include "foundation/DateSerial.h"

/// What the crawler watch window reads of the queue database: the head of the queue, the aborted
/// entries, the counts and the rates. A read that fails gives an empty list or 0.

/// A waiting entry at the head of the queue.
struct WatchQueueRow
{
    QString url;
    DateSerial dateAdded = 0;
    qint32 errorCount = 0;
    qint32 priority = 0;
};

/// An aborted entry.
struct WatchAbortedRow
{
    QString url;
    QString errorText;
    QString linkFrom;
    qint32 crawlerQueueId = 0;
};

/// The date columns that the rates count.
enum class WatchRateField
{
    DateAdded,
    DateCrawled,
    DateAborted,
};

namespace WatchQueueData {

/// The open entries at the head of the queue (`CW_Open`), at most `maxRows`: the waiting ones, then those
/// taken into the buffer or a worker; each highest priority first, then in the order they were queued.
/// Entries done are never shown.
QList<WatchQueueRow> readQueueHead(int maxRows);

/// Every aborted entry of every project, ordered by URL.
QList<WatchAbortedRow> readAborted();

/// Entries of every project whose date in `field` lies within the last `minutes` minutes before now,
/// per minute.
double ratePerMinute(WatchRateField field, int minutes);

/// The number of queue entries: all of them, or only those still to do (waiting, or taken into the
/// buffer or a worker but not yet done).
qint64 countQueue(bool all);

} // namespace WatchQueueData
