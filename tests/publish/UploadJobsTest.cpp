/*
 * Tests the static helpers of UploadJobs: name checks for search-engine verification files, the
 * exact bytes of the generated verification and test files, unique log file names, and which
 * sitemap files an upload takes. Each file is written to a temporary folder and read back as raw
 * bytes, so the expectations include CRLF line ends.
 */
#include "publish/UploadJobs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/Files.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Google names need a case-insensitive "google" prefix and an .html or .htm extension. A path
// part, a backslash or a control character refuses the name.
TEST(UploadJobs, VerificationFileNames)
{
    struct Google
    {
        const char* name;
        bool accepted;
    };

    const Google google[] = {
        {"GOOGLEx.HTML", true},
        {"google1a2b.htm", true},
        {"google.txt", false},
        {"xgoogle.html", false},
        {"google/../a.html", false},
        {"google\\a.html", false},
        {"google\ta.html", false},
    };
    for (const Google& c : google) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UploadJobs::isGoogleName(QString::fromUtf8(c.name)), c.accepted);
    }

    using Verdict = UploadJobs::NameVerdict;

    struct Yahoo
    {
        const char* name;
        Verdict verdict;
    };

    // Yahoo names get one of three verdicts: .txt/.htm/.html names starting with "y" are accepted,
    // other extensions or prefixes are doubtful, and path parts, ".." or control characters are
    // refused.
    const Yahoo yahoo[] = {
        {"Yk.TXT", Verdict::Accepted},
        {"y.htm", Verdict::Accepted},
        {"y_key_1.html", Verdict::Accepted},
        {"y.xml", Verdict::Doubtful},
        {"key.txt", Verdict::Doubtful},
        {"y/../x.txt", Verdict::Refused},
        {"..", Verdict::Refused},
        {"y\x01.txt", Verdict::Refused},
    };
    for (const Yahoo& c : yahoo) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UploadJobs::yahooNameVerdict(QString::fromUtf8(c.name)), c.verdict);
    }
}

TEST(UploadJobs, ExactBytesOfTheVerificationFormsAndTheTestFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A fixed time makes the comment's tail predictable: "09:05" is hour and minute, followed by
    // the version passed in.
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 5, 7));
    const QString comment = UploadJobs::creatorComment(now, u"1.2.3"_s);
    EXPECT_TRUE(comment.startsWith(u"<!-- Created by Quarrimondel "_s));
    EXPECT_TRUE(comment.endsWith(u"/09:05 1.2.3 -->"_s));

    // Writes through Files::writeText and returns the file's raw bytes, so the comparison covers
    // line ends and encoding as they land on disk.
    const auto written = [&dir](const QString& name, const QString& text) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(Files::writeText(path, text));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    // Latin-1 bytes of the comment, for comparing with file contents.
    const QByteArray c = comment.toLatin1();
    EXPECT_EQ(written(u"google1.html"_s, UploadJobs::googleFileText(comment)),
              "<html><head><meta name=robots content=none></head><body>\r\n"
              "<p>No content required for the verification file.</p></body></html>\r\n"
                  + c + "\r\n");
    // The Yahoo text depends on the extension: .htm wraps the key in an HTML comment, .txt holds
    // only the key line, and .xml with an empty key gives just a line end.
    EXPECT_EQ(written(u"y1.htm"_s, UploadJobs::yahooFileText(u"y1.htm"_s, u"KEY42"_s)),
              "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n"
              "<html><head><meta name=\"robots\" content=\"none\"></head><body>\r\n"
              "<!-- KEY42 -->\r\n"
              "</body></html>\r\n");
    EXPECT_EQ(written(u"y1.txt"_s, UploadJobs::yahooFileText(u"y1.txt"_s, u"KEY42"_s)), "KEY42\r\n");
    EXPECT_EQ(written(u"y2.xml"_s, UploadJobs::yahooFileText(u"y2.xml"_s, QString())), "\r\n");

    const QByteArray test = written(u"$test.xml"_s, UploadJobs::testFileText(comment));
    const QList<QByteArray> lines = test.split('\n');
    // One declaration line, the opening tag, 100 items (the last carrying the closing tag) and the
    // comment make 103 lines. Splitting on '\n' leaves one empty part after the final line end,
    // hence 104.
    ASSERT_EQ(lines.size(), 104); // 103 lines and the empty rest after the last line end
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r");
    EXPECT_EQ(lines[1], "<testitems>\r");
    EXPECT_EQ(lines[2], "<item><content>test 1</content></item>\r");
    EXPECT_EQ(lines[100], "<item><content>test 99</content></item>\r");
    EXPECT_EQ(lines[101], "<item><content>test 100</content></item></testitems>\r");
    EXPECT_EQ(lines[102], c + "\r");
    EXPECT_EQ(lines[103], "");
}

// Two calls with the same second must not share a file. The second name gets "_2", and both files
// already exist on return, so newLogFile reserves each name by creating its file.
TEST(UploadJobs, TwoUploadsInTheSameSecondGetTheirOwnLogFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime now(QDate(2026, 3, 4), QTime(21, 7, 9));
    const QString first = UploadJobs::newLogFile(dir.path(), now);
    const QString second = UploadJobs::newLogFile(dir.path(), now);
    EXPECT_EQ(first, QDir(dir.path()).filePath(u"$FTP_2026-03-04_21-07--09.LOG"_s));
    EXPECT_EQ(second, QDir(dir.path()).filePath(u"$FTP_2026-03-04_21-07--09_2.LOG"_s));
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
}

// Four paths are listed but only three files are written, so map2.xml.gz does not exist and is
// never returned. The two booleans choose the .xml and the .xml.gz files. The .xml files come
// first, in list order, followed by the .gz files.
TEST(UploadJobs, SitemapUploadTakesTheProjectsOwnExistingFilesAsFtpXmlAndFtpGzSay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList own = {dir.filePath(u"map.xml"_s),
                             dir.filePath(u"map.xml.gz"_s),
                             dir.filePath(u"map2.xml"_s),
                             dir.filePath(u"map2.xml.gz"_s)};
    for (const QString& path : own.mid(0, 3))
        ASSERT_TRUE(Files::writeText(path, u"x"_s));
    const QString folder = dir.path();
    EXPECT_EQ(UploadJobs::sitemapUploadFiles(own, folder, true, true), QStringList({own[0], own[2], own[1]}));
    EXPECT_EQ(UploadJobs::sitemapUploadFiles(own, folder, true, false), QStringList({own[0], own[2]}));
    EXPECT_EQ(UploadJobs::sitemapUploadFiles(own, folder, false, true), QStringList({own[1]}));
    EXPECT_TRUE(UploadJobs::sitemapUploadFiles(own, folder, false, false).isEmpty());

    // A test sitemap in the project folder goes with its kind, after the project's own files.
    const QString testmap = dir.filePath(u"testmap.xml"_s);
    const QString testmapGz = dir.filePath(u"testmap.xml.gz"_s);
    ASSERT_TRUE(Files::writeText(testmap, u"x"_s));
    EXPECT_EQ(UploadJobs::sitemapUploadFiles(own, folder, true, false),
              QStringList({own[0], own[2], testmap}));
    EXPECT_EQ(UploadJobs::sitemapUploadFiles(own, folder, false, true), QStringList({own[1]}));
    ASSERT_TRUE(Files::writeText(testmapGz, u"x"_s));
    EXPECT_EQ(UploadJobs::sitemapUploadFiles(own, folder, true, true),
              QStringList({own[0], own[2], testmap, own[1], testmapGz}));
    // Named among the project's own files, it is still sent once.
    EXPECT_EQ(UploadJobs::sitemapUploadFiles(own + QStringList{testmap}, folder, true, false),
              QStringList({own[0], own[2], testmap}));
}

} // namespace
