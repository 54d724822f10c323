#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

/// The unattended run's two logs: the session log of the run ("Automate_<date>_<time>.LOG" beside the
/// debug log) and the current project's "autolog.txt". Each line is "dd/MM/yyyy HH:mm:ss text" in every
/// locale, CR LF, appended; a failed append is lost without a message.
class AutoRunLog
{
public:
    /// The lines a text is logged as: it breaks at CR LF, a lone CR or a lone LF, and two breaks in a
    /// row count as one (a single blank line between two lines goes, two blank lines become one; a text
    /// ending in a break gives a last, empty line).
    [[nodiscard]] static QStringList splitLines(const QString& text);

    /// "dd/MM/yyyy HH:mm:ss", one blank and the text.
    [[nodiscard]] static QString formLine(const QDateTime& localTime, const QString& text);

    /// The session log's file name for a run started at that time.
    [[nodiscard]] static QString sessionFileName(const QDateTime& start);

    /// Forty "-".
    [[nodiscard]] static QString separator();

    /// Starts a session log in the folder; no project log yet.
    void startSession(const QString& folder, const QDateTime& start);

    /// The current project's log (deleted first, so that it holds this run only); empty: none.
    void startProject(const QString& path);

    /// Appends each line of the text, time-stamped with `Clock::now()`, to the project log, then to the
    /// session log. Nothing happens before `startSession`.
    void write(const QString& text) const;

    [[nodiscard]] const QString& sessionFile() const { return m_sessionFile; }

private:
    QString m_sessionFile;
    QString m_projectFile;
};
