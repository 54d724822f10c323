#pragma once
#include <QObject>
#include <QVector>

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
    ProjectBinder(ProjectTab& projectTab, SettingsTab& settingsTab, QObject* parent = nullptr);

    /// A view that follows the current project and writes its pending rows on commit (not owned).
    void addView(ProjectView* view);

    /// The project list's current row changed (0: no row): the previous project's edits are written
    /// first.
    void reposition(qint32 projectId);

    /// The Update button: writes every pending edit; false when something could not be stored.
    [[nodiscard]] bool commit();

    [[nodiscard]] qint32 projectId() const { return m_projectId; }

private:
    ProjectTab& m_projectTab;
    SettingsTab& m_settingsTab;
    QVector<ProjectView*> m_views;
    qint32 m_projectId = 0;
};
