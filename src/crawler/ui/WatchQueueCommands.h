#pragma once
#include <QtGlobal>

/// The queue commands of the crawler watch window: clearing the whole queue and retrying aborted entries.

namespace WatchQueueCommands {

/// Deletes every queue entry of every project in every state. Entries prefetched for the workers are
/// dropped with them, the recently-added memory is emptied so that URLs found later are queued again,
/// and every worker drops the page it is on, so that no link of it reaches the emptied queue.
void deleteWholeQueue();

/// Puts the aborted entry back to waiting, first in line: state 0, priority 9999, no errors. Its date
/// and text of the abort stay.
void retryAborted(qint32 crawlerQueueId);

/// The same for every aborted entry.
void retryAllAborted();

} // namespace WatchQueueCommands
