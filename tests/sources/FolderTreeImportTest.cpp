/*
 * Tests importing a folder tree as page addresses. It starts with the pure helpers that
 * percent-encode a file name and bounce the progress value, then runs whole imports over a
 * temporary tree built in SetUp. The tree mixes files that the project's extension lists and URL
 * rules keep or drop, hidden files and folders, subfolders and a link back to the top, and
 * expectedUrls lists what survives in queue order. Runs go either straight through importTree or
 * through run, which asks the scripted prompter for the base address and mode and reports the
 * count in a notice.
 */
#include "sources/FolderTreeImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "foundation/DateSerial.h"
#include "store/Connections.h"

namespace {

const QString kBase = QStringLiteral("http://www.example.com/site/");

} // namespace

TEST(FolderTreeRules, SegmentsAreEncodedAndTheBarBounces)
{
    // The blank, "#" and "?" are encoded, while the dot is kept.
    EXPECT_EQ(FolderTreeImport::encodeSegment("with blank#1?.html"),
              QStringLiteral("with%20blank%231%3F.html"));
    // The percent sign itself becomes %25, the two bytes C3 BC become %C3%BC, and "_" and "+" are
    // kept.
    EXPECT_EQ(FolderTreeImport::encodeSegment("100%_\xc3\xbc+x.html"),
              QStringLiteral("100%25_%C3%BC+x.html"));
    EXPECT_EQ(FolderTreeImport::encodeSegment("caf\xe9\n.html"), QStringLiteral("caf%E9%0A.html"))
        << "a name that is not UTF-8 is encoded byte for byte";

    // Starting at 1 and heading down, the value reaches 0, turns, and climbs to 1 and then 2.
    int value = 1;
    int direction = -1;
    QList<int> values;
    for (int i = 0; i < 3; ++i) {
        FolderTreeImport::bounce(value, direction);
        values << value;
    }
    EXPECT_EQ(values, (QList<int>{0, 1, 2}));
}

class FolderTreeImportRun : public ImportTest
{
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        m_project = addProject(QStringLiteral("http://www.example.com/"));
        // The list mixes ", " and "," as separators; expectedUrls shows that htm, html and txt
        // files are kept, along with pdf from the check list and the file with no extension, while
        // img.png is dropped.
        setProjectValue(m_project, QStringLiteral("ExtentionList"), QStringLiteral("htm, html,txt"));
        setProjectValue(m_project, QStringLiteral("ExtentionCheckList"), QStringLiteral("pdf"));
        setProjectValue(m_project, QStringLiteral("CaseSensitive"), 1);
        // These two entries drop banned.html and gone.html from the result.
        addListEntry(QStringLiteral("UrlBan"), m_project, QStringLiteral("banned"));
        addListEntry(QStringLiteral("ParamDrop"), m_project, kBase + QStringLiteral("gone.html"));

        for (const char* name : {"index.html",
                                 "noext",
                                 "doc.pdf",
                                 "img.png",
                                 "page.HTM",
                                 "a.txt",
                                 "A.TXT",
                                 ".hidden.html",
                                 "banned.html",
                                 "gone.html",
                                 "with blank#1.html",
                                 "sub/x.html",
                                 ".hiddendir/y.html",
                                 "zsub/z.html"})
            touch(QString::fromUtf8(name));
        // A link back to the top would be a loop.
        ASSERT_TRUE(QFile::link(m_tree.path(), m_tree.filePath(QStringLiteral("sub/loop"))));
    }

    void touch(const QString& relative)
    {
        const QString path = m_tree.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A fixed UTC time, so the Add test can compare the stored date exactly.
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2007, 1, 5), QTime(13, 45, 9), Qt::UTC),
                                     QFileDevice::FileModificationTime));
    }

    QStringList expectedUrls() const
    {
        QStringList urls;
        // Files of the top folder come first in byte order, so A.TXT precedes a.txt, then the
        // subfolders; the hidden file and hidden folder are absent.
        for (const char* path : {"A.TXT",
                                 "a.txt",
                                 "doc.pdf",
                                 "index.html",
                                 "noext",
                                 "page.HTM",
                                 "with%20blank%231.html",
                                 "sub/x.html",
                                 "zsub/z.html"})
            urls << kBase + QString::fromUtf8(path);
        return urls;
    }

    QTemporaryDir m_tree;
    qint32 m_project = 0;
};

TEST_F(FolderTreeImportRun, QueuesFilesBeforeSubfoldersWithTheProjectsRules)
{
    const FolderImportResult outcome = FolderTreeImport::importTree(
        m_project, m_tree.path(), QStringLiteral("http://www.example.com/site"), ImportMode::Queue, m_host);
    EXPECT_EQ(outcome.status, ImportStatus::Done);
    EXPECT_EQ(outcome.count, 9);
    EXPECT_EQ(queued(m_project), expectedUrls());
    EXPECT_TRUE(urls(m_project).isEmpty());
    EXPECT_EQ(m_host.progressValues, (QList<qint64>{99, 98, 97}))
        << "one step per folder, the loop not entered";
    EXPECT_EQ(m_host.progressClosed, 1);

    // Files the queue holds already are counted again.
    EXPECT_EQ(FolderTreeImport::importTree(m_project, m_tree.path(), kBase, ImportMode::Queue, m_host).count,
              9);
    // The second run counted 9 again, yet the queue still holds 9 entries, so no address is stored
    // twice.
    EXPECT_EQ(queued(m_project).size(), 9);
}

TEST_F(FolderTreeImportRun, AddsFilesWithTheirDatesInUtc)
{
    const FolderImportResult outcome =
        FolderTreeImport::importTree(m_project, m_tree.path(), kBase, ImportMode::Add, m_host);
    EXPECT_EQ(outcome.count, 9);
    EXPECT_EQ(urls(m_project), expectedUrls());
    // The expected serial takes the clock reading 13:45:09 that was set in UTC, so the stored date
    // keeps that UTC reading; the tolerance of 1/86400 is one second in days.
    const DateSerial expected = toDateSerial(QDateTime(QDate(2007, 1, 5), QTime(13, 45, 9)));
    QSqlQuery query = Connections::query(
        Connections::main(),
        QStringLiteral("SELECT DISTINCT DateLastChange, SourceURL FROM [TAB]URLs WHERE ProjectId = ?"),
        {m_project});
    ASSERT_TRUE(query.next());
    EXPECT_NEAR(query.value(0).toDouble(), expected, 1.0 / 86400);
    // DISTINCT returns a single row because all nine rows share the same date and source marker.
    EXPECT_EQ(query.value(1).toString(), QStringLiteral("[DIR_SCAN]"));
    EXPECT_FALSE(query.next());
}

TEST_F(FolderTreeImportRun, CommandAsksBaseUrlAndModeAndReportsTheCount)
{
    // run is given a file inside the tree.
    m_host.file = m_tree.filePath(QStringLiteral("index.html"));
    // A base given without the trailing slash still yields the kBase addresses; answering No
    // selects the queue.
    m_prompter.scriptInput(QStringLiteral("http://www.example.com/site"));
    m_prompter.script({Prompt::Answer::No});
    const ImportOutcome outcome = FolderTreeImport::run(m_project, m_host);
    EXPECT_EQ(outcome.status, ImportStatus::Done);
    EXPECT_EQ(queued(m_project), expectedUrls());
    ASSERT_EQ(m_host.notices.size(), 1);
    EXPECT_TRUE(m_host.notices[0].contains(QStringLiteral("9")));

    // Cancelling the input, or having no file, both cancel the run, and neither adds a notice.
    m_prompter.scriptInput(std::nullopt);
    EXPECT_EQ(FolderTreeImport::run(m_project, m_host).status, ImportStatus::Cancelled);
    m_host.file.clear();
    EXPECT_EQ(FolderTreeImport::run(m_project, m_host).status, ImportStatus::Cancelled);
    EXPECT_EQ(m_host.notices.size(), 1);
}

TEST_F(FolderTreeImportRun, NamesThatAreNotUtf8AreImportedAndWhatCannotBeReadIsReported)
{
    const QByteArray root = QFile::encodeName(m_tree.path());
    // Made through the byte-level system calls so that the names hold exactly these bytes.
    ASSERT_EQ(::mkdir(root + "/caf\xe9", 0755), 0);
    for (const QByteArray& file : {root + "/caf\xe9/men\xfc.html", root + "/\xff.html"}) {
        const int handle = ::open(file.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(handle, 0);
        ::close(handle);
    }
    ASSERT_TRUE(QFile::link(m_tree.filePath(QStringLiteral("gone-away.html")),
                            m_tree.filePath(QStringLiteral("dangling.html"))));
    touch(QStringLiteral("locked/inside.html"));
    // The folder stays locked for the rest of the test.
    const LockedFolder locked(m_tree.filePath(QStringLiteral("locked")));

    m_host.file = m_tree.filePath(QStringLiteral("index.html"));
    m_prompter.scriptInput(kBase);
    m_prompter.script({Prompt::Answer::No});
    const ImportOutcome outcome = FolderTreeImport::run(m_project, m_host);
    EXPECT_EQ(outcome.status, ImportStatus::Done);
    QStringList expected = expectedUrls();
    // %FF.html sorts after the blank-named file among the top files, and the caf%E9 folder sorts
    // before sub.
    expected.insert(7, kBase + QStringLiteral("%FF.html"));
    expected.insert(8, kBase + QStringLiteral("caf%E9/men%FC.html"));
    EXPECT_EQ(queued(m_project), expected);
    EXPECT_EQ(outcome.count, expected.size());
    ASSERT_EQ(m_host.notices.size(), 1);
    // The locked folder counts as one unreadable folder, and the dangling link as one skipped
    // file.
    EXPECT_TRUE(
        m_host.notices[0].contains(QStringLiteral("\n1 folders could not be read and 1 files were skipped")))
        << m_host.notices[0].toStdString();
}
