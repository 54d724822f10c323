#pragma once
#include <QString>
#include <QStringList>

struct PageRecord;

/// What an import asks of the window that started it: the file to read, the progress of a long run and
/// the notice at its end. The imports open no window themselves; the shell implements this, tests fake
/// it. The defaults answer as a run without windows: no file chosen, no progress, no notice.
class ImportHost
{
public:
    virtual ~ImportHost() = default;

    /// The file the user picks in an Open dialog (filter "Description (*.*)|*.*"); empty when cancelled.
    virtual QString chooseFile(const QString& title, const QString& filter)
    {
        Q_UNUSED(title);
        Q_UNUSED(filter);
        return {};
    }

    /// Shows the progress window (opened at the first call) with a label and a bar from 0 to `maximum`.
    /// No transaction is open during this call, so the host may run the event loop in it.
    virtual void progress(const QString& caption, const QString& label, qint64 value, qint64 maximum)
    {
        Q_UNUSED(caption);
        Q_UNUSED(label);
        Q_UNUSED(value);
        Q_UNUSED(maximum);
    }

    /// Closes the progress window, if one is open.
    virtual void progressDone() {}

    /// A self-closing notice (not shown in an unattended run).
    virtual void notice(const QString& caption, const QString& text, int seconds)
    {
        Q_UNUSED(caption);
        Q_UNUSED(text);
        Q_UNUSED(seconds);
    }
};

/// How an import ended.
enum class ImportStatus
{
    Cancelled, ///< the user stopped it before anything changed
    Failed,    ///< it could not read its source or store what it read; the message has been shown
    Done,
};

struct ImportOutcome
{
    ImportStatus status = ImportStatus::Cancelled;
    /// URLs (or ban entries) handed to the store.
    qint64 count = 0;
};

/// Where the imported URLs go.
enum class ImportMode
{
    Add,   ///< into the project's URL list
    Queue, ///< into the crawler queue, to be crawled
};

namespace ImportRules {

/// True when the path's extension is empty or stands in one of the comma-separated lists (letter case and
/// blanks around the items ignored).
bool extensionAccepted(const QString& path, const QStringList& lists);

/// The Yes/No question that chooses the mode (text 139): Yes adds, No queues.
ImportMode askMode();

/// Stores the imported page through the URL store; a refused row is logged under `place` and skipped.
void storePage(const PageRecord& page, const QString& place);

/// Rows stored between two commits; the event loop runs only between batches.
inline constexpr int kBatchSize = 500;

} // namespace ImportRules
