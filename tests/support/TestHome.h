#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

/// A fresh, empty program folder: sets QUARRIMONDEL_HOME for its lifetime and restores it afterwards.
class TestHome
{
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path() const { return m_dir.path(); }

    /// Full path of a file inside the folder.
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};
