#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include "ui/tabs/ProjectFieldControls.h"

class ProjectTab;
class SettingsTab;
class ProjectView;

/// Binds the current project's row to the Project and Settings tabs: fills them when the project list's
/// current row changes, keeps the user's edits pending and writes them on commit; keeps the registered
/// views (filters, URL list, statistics) on the same project.
class ProjectBinder final : public QObject
{
    Q_OBJECT
public:
    /// How a view follows the project in an unattended run.
    enum class ViewKind
    {
        /// Filter lists and the URL list: not rebound while the unattended run steps through projects.
        Rows,
        /// The statistics: shown for every project.
        Report,
    };

    ProjectBinder(ProjectTab& projectTab, SettingsTab& settingsTab, QObject* parent = nullptr);

    /// A view that follows the current project and writes its pending rows on commit (not owned); views
    /// write in the order they were added.
    void addView(ProjectView* view);
    void addView(ProjectView* view, ViewKind kind);

    /// The project list's current row changed (0: no row): the previous project's edits are written
    /// first.
    void reposition(qint32 projectId);

    /// As `reposition`, with every view told that the project is a new one, so that each reads it again.
    void reshow(qint32 projectId);

    /// The Update button: writes every pending edit; false when something could not be stored.
    [[nodiscard]] bool commit();

    [[nodiscard]] qint32 projectId() const { return m_projectId; }

    /// The fields edited since the row was read or written, with the values they will be written with.
    const QHash<QString, QVariant>& pendingEdits() const { return m_pending; }

    /// A yes/no or flag field as its check box shows it: ticked for any whole number but 0 (a text that is
    /// no number, empty or Null unticks); the box writes 1 or 0.
    static bool isTicked(const QVariant& field);

    static int flagValue(bool ticked) { return ticked ? 1 : 0; }

    /// The 404 action code that the list shows for a stored `ActionError404`: "0" and the trimmed text read
    /// as a number.
    static int action404Code(const QVariant& field);

private:
    struct BoundView
    {
        ProjectView* view;
        ViewKind kind;
    };

    void show(qint32 projectId, bool changed);
    void bindControls();
    void load();
    void edited(const QString& field, const QVariant& value);
    void ftpEdited(const QString& text);
    /// Writes the pending edits into the current row with one statement; false (the user told) when the
    /// database refused them, which keeps them pending.
    bool writeRow();

    SettingsTab& m_settingsTab;
    ProjectFieldControls m_controls;
    QVector<BoundView> m_views;
    qint32 m_projectId = 0;
    QHash<QString, QVariant> m_pending;
    QString m_storedFtpSettings;
    bool m_filling = false;
};
