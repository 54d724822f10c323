#pragma once
#include <QString>

/// Makes a folder read-only the way read-only media are: the folder is bound onto itself read-only in a
/// mount namespace private to this test process, so that even root cannot write into it (file modes do
/// not stop root) and nothing is left mounted when the process ends. Needs root; `problem()` says why it
/// could not be made.
class ReadOnlyMount
{
public:
    explicit ReadOnlyMount(const QString& folder);
    ~ReadOnlyMount();
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    bool isActive() const { return m_problem.isEmpty(); }

    QString problem() const { return m_problem; }

private:
    QByteArray m_folder;
    QString m_problem;
};
