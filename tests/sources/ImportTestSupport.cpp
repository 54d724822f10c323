#include "ImportTestSupport.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QSqlQuery>

#include "store/Connections.h"
#include "store/CrawlerQueue.h"

namespace {

/// Switches the capabilities that let root ignore file modes off or on again in the effective set.
bool setFileOverride(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const auto bits = (1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH);
    if (on)
        data[0].effective |= bits & data[0].permitted;
    else
        data[0].effective &= ~bits;
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

LockedFolder::LockedFolder(const QString& folder)
    : m_folder(QFile::encodeName(folder))
{
    ::chmod(m_folder.constData(), 0);
    m_capabilitiesDropped = ::geteuid() == 0 && setFileOverride(false);
}

LockedFolder::~LockedFolder()
{
    if (m_capabilitiesDropped)
        setFileOverride(true);
    ::chmod(m_folder.constData(), 0755);
}

QString FakeImportHost::chooseFile(const QString& title, const QString& filter)
{
    Q_UNUSED(filter);
    titles << title;
    return file;
}

void FakeImportHost::progress(const QString& caption, const QString& label, qint64 value, qint64 maximum)
{
    Q_UNUSED(caption);
    Q_UNUSED(label);
    Q_UNUSED(maximum);
    progressValues << value;
}

void FakeImportHost::notice(const QString& caption, const QString& text, int seconds)
{
    Q_UNUSED(caption);
    Q_UNUSED(seconds);
    notices << text;
}

void ImportTest::SetUp()
{
    ProjectDbTest::SetUp();
    // The queue's memory of recently added URLs outlives the database of the test before.
    CrawlerQueue::clearSeen();
}

void ImportTest::setProjectValue(qint32 projectId, const QString& column, const QVariant& value)
{
    ASSERT_EQ(Connections::execute(
                  QStringLiteral("UPDATE [TAB]Projects SET %1 = ? WHERE ProjectId = ?").arg(column),
                  {value, projectId}),
              1);
}

void ImportTest::addListEntry(const QString& table, qint32 projectId, const QString& text)
{
    const QString field =
        table == QLatin1String("UrlBan") ? QStringLiteral("Url") : QStringLiteral("ParamText");
    ASSERT_EQ(Connections::execute(
                  QStringLiteral("INSERT INTO [TAB]%1 (ProjectId, %2) VALUES (?, ?)").arg(table, field),
                  {projectId, text}),
              1);
}

QStringList ImportTest::column(const QString& table, qint32 projectId, const QString& column)
{
    QSqlQuery query = Connections::query(
        Connections::main(),
        QStringLiteral("SELECT %1 FROM [TAB]%2 WHERE ProjectId = ? ORDER BY rowid").arg(column, table),
        {projectId});
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

QStringList ImportTest::queued(qint32 projectId)
{
    QSqlQuery query = Connections::query(
        Connections::queue(),
        QStringLiteral("SELECT FullURL FROM [TAB]CrawlerQueue WHERE ProjectId = ? ORDER BY rowid"),
        {projectId});
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}
