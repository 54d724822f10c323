/*
 * Checks Gzip::compressFile against the system gzip tool. The output must pass "gzip -t" and
 * unpack to exactly the input, an empty input included. A failed compression must leave an
 * existing target untouched. Gzip runs as a child process whose exit code and standard output the
 * tests compare.
 */
#include "foundation/Gzip.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include "foundation/SafeFile.h"
#include "support/TestHome.h"

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_TRUE returns only from this helper when the open fails, so the calling test goes on
    // and fails at its own checks instead.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

/// Runs the system's gzip; its exit code and standard output.
std::pair<int, QByteArray> runGzip(const QStringList& arguments)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), arguments);
    // A gzip that cannot start or runs past 60 seconds gives -1, so the exit-code checks fail
    // rather than the test hanging.
    if (!gzip.waitForFinished(60000))
        return {-1, {}};
    return {gzip.exitCode(), gzip.readAllStandardOutput()};
}

} // namespace

TEST(Gzip, OutputPassesGzipTestAndRoundTrips)
{
    TestHome home;
    // Several chunks of text and noise, so the stream spans more than one buffer.
    QByteArray content;
    for (int i = 0; i < 20000; ++i)
        content += "<url><loc>https://example.com/page" + QByteArray::number(i) + "</loc></url>\r\n";
    for (int i = 0; i < 100000; ++i)
        content += char(QRandomGenerator::global()->bounded(256));

    const QString source = home.file(QStringLiteral("sitemap.xml"));
    const QString target = source + QStringLiteral(".gz");
    writeBytes(source, content);
    // The target already holds text, so a result that overwrote only its start would leave stray
    // bytes and fail the unpack check.
    writeBytes(target, "an older, longer target that must be replaced entirely");

    ASSERT_TRUE(Gzip::compressFile(source, target));
    EXPECT_EQ(runGzip({QStringLiteral("-t"), target}).first, 0);
    const auto [code, unpacked] = runGzip({QStringLiteral("-dc"), target});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(unpacked, content);

    const QString empty = home.file(QStringLiteral("empty.txt"));
    writeBytes(empty, QByteArray());
    // An empty source must still give a valid gzip stream, which unpacks to no bytes at all.
    ASSERT_TRUE(Gzip::compressFile(empty, empty + QStringLiteral(".gz")));
    EXPECT_EQ(runGzip({QStringLiteral("-dc"), empty + QStringLiteral(".gz")}).second, QByteArray());
}

TEST(Gzip, FailureKeepsTheEarlierTarget)
{
    TestHome home;
    const QString source = home.file(QStringLiteral("page.xml"));
    const QString target = source + QStringLiteral(".gz");
    writeBytes(source, "<urlset/>");
    writeBytes(target, "copy from an earlier run");

    // The source is missing; the disk takes no byte.
    EXPECT_FALSE(Gzip::compressFile(home.file(QStringLiteral("gone.xml")), target));
    // Forces SafeFile's Write step to fail, so compression fails after the source has opened, the
    // case most likely to damage the target.
    SafeFile::failForTesting(SafeFile::Step::Write, 0);
    EXPECT_FALSE(Gzip::compressFile(source, target));
    SafeFile::clearFailureForTesting();

    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "copy from an earlier run");
}
