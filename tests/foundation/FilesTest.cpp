/*
 * Checks the Files helpers: file-name cleaning, splitting paths, resolving relative paths, size
 * texts, writing, appending and reading text, decoding bytes, and listing a folder. The tests that
 * touch disk work inside a TestHome folder. They check exact bytes with readBytes, so line endings
 * can be compared without Files' own decoding.
 */
#include "foundation/Files.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include "support/TestHome.h"

namespace {

// Gives the raw bytes, or empty bytes when the file cannot be opened.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct TextCase
{
    const char* in;
    const char* out;
};

} // namespace

TEST(Files, SafeName)
{
    // Names are trimmed, slashes, colons and the other listed characters become underscores, and a
    // run of underscores shrinks to one, while spaces and dots stay.
    const TextCase kCases[] = {
        {"  Sites: a/b  ", "Sites_ a_b"},
        {"a__b", "a_b"},
        {"x\\:;%*?\"'^!&<>|\xc2\xa6/y", "x_y"},
        {"Report 2026.txt", "Report 2026.txt"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Files::safeName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

TEST(Files, PathParts)
{
    struct Case
    {
        const char* path;
        const char* folder;
        const char* name;
        const char* extension;
    };

    // The folder is everything before the last slash or backslash, whichever comes later, and the
    // name is what follows it. A path without any separator returns itself as both folder and
    // name, and "C:\\" gives the folder "C:" and an empty name.
    const Case kCases[] = {
        {"file.xml", "file.xml", "file.xml", "xml"},
        {"/home/u/site/sitemap.xml.gz", "/home/u/site", "sitemap.xml.gz", "gz"},
        {"C:\\Sites\\a.txt", "C:\\Sites", "a.txt", "txt"},
        {"C:\\", "C:", "", ""},
        {"/home/u/my.site/README", "/home/u/my.site", "README", "site/README"},
        {"mixed\\folder/name", "mixed\\folder", "name", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(Files::pathPart(path), QString::fromUtf8(c.folder));
        EXPECT_EQ(Files::namePart(path), QString::fromUtf8(c.name));
        EXPECT_EQ(Files::extension(path), QString::fromUtf8(c.extension));
    }
}

TEST(Files, ResolveRelative)
{
    struct Case
    {
        const char* path;
        const char* base;
        const char* out;
    };

    // Backslashes become slashes, spaces around both inputs are trimmed, and each ".." drops one
    // folder from the base. So "../../B/x.xml" on "/srv/Sites/A/" drops A and Sites, giving
    // "/srv/B/x.xml". Drive-letter, UNC and root paths are returned as given, and more ".." than
    // folders stops at the base.
    const Case kCases[] = {
        {"..\\..\\B\\x.xml", "C:\\Sites\\A\\", "C:/B/x.xml"},
        {"../../B/x.xml", "/srv/Sites/A/", "/srv/B/x.xml"},
        {"x.xml", "/srv/Sites/A", "/srv/Sites/A/x.xml"},
        {" sub\\x.xml ", " /srv/A ", "/srv/A/sub/x.xml"},
        {"D:\\other\\x.xml", "/srv/A", "D:\\other\\x.xml"},
        {"\\\\server\\share\\x.xml", "/srv/A", "\\\\server\\share\\x.xml"},
        {"/abs/x.xml", "/srv/A", "/abs/x.xml"},
        {"../../../x.xml", "base", "base/x.xml"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Files::resolveRelative(QString::fromUtf8(c.path), QString::fromUtf8(c.base)),
                  QString::fromUtf8(c.out));
    }
}

TEST(Files, FormatSize)
{
    struct Case
    {
        double bytes;
        const char* out;
    };

    // Sizes up to 1000 stay in bytes. A larger size is divided by 1024 and printed with one
    // decimal. So 1001 becomes 0.98, printed "1.0 kB". 1024000 becomes 1000.0 and stays in kB.
    // 1024001 becomes more than 1000 kB, so it moves on to MB as 0.98, printed "1.0 MB".
    const Case kCases[] = {
        {0, "0 Byte"},
        {1000, "1000 Byte"},
        {1001, "1.0 kB"},
        {1024000, "1000.0 kB"},
        {1024001, "1.0 MB"},
        {5.5 * 1024 * 1024, "5.5 MB"},
    };
    // The default locale is saved and restored at the end, so that the C and German settings do
    // not leak into later tests.
    const QLocale previous;
    QLocale::setDefault(QLocale::c());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Files::formatSize(c.bytes), QString::fromUtf8(c.out));
    }
    // The user's decimal separator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Files::formatSize(1536), QStringLiteral("1,5 kB"));
    QLocale::setDefault(previous);
}

TEST(Files, WriteAppendAndRead)
{
    TestHome home;
    const QString path = home.file(QStringLiteral("t.txt"));
    // Reading a file that does not exist gives an empty string.
    EXPECT_EQ(Files::readAll(path), QString());
    EXPECT_TRUE(Files::appendText(path, QStringLiteral("a")));
    EXPECT_TRUE(Files::appendText(path, QStringLiteral("b")));
    EXPECT_EQ(readBytes(path), QByteArray("ab"));
    // appendLine ends the text with CR LF.
    EXPECT_TRUE(Files::appendLine(path, QStringLiteral("c")));
    EXPECT_EQ(readBytes(path), QByteArray("abc\r\n"));
    // writeText replaces the earlier content and also ends with CR LF, and readAll decodes the
    // UTF-8 back.
    EXPECT_TRUE(Files::writeText(path, QStringLiteral("Ünïcode")));
    EXPECT_EQ(Files::readAll(path), QStringLiteral("Ünïcode\r\n"));
    EXPECT_TRUE(Files::exists(path));
    EXPECT_TRUE(Files::exists(home.path()));
    EXPECT_FALSE(Files::exists(QString()));
    // appendLine gives false when the folder is missing, so it does not create folders.
    EXPECT_FALSE(Files::appendLine(home.file(QStringLiteral("missing/folder/x.txt")), QStringLiteral("x")));
}

TEST(Files, DecodeTextFallsBackToWindows1252)
{
    EXPECT_EQ(Files::decodeText(QByteArray("\xef\xbb\xbf"
                                           "Gr\xc3\xbc\xc3\x9f"
                                           "e")),
              QStringLiteral("Grüße"));
    // Bytes that are not valid UTF-8 are read as Windows-1252.
    EXPECT_EQ(Files::decodeText(QByteArray("Gr\xfc\xdf"
                                           "e \x80 \x93q\x94")),
              QStringLiteral("Grüße € “q”"));
}

TEST(Files, ListFolder)
{
    TestHome home;
    const QStringList names = {QStringLiteral("b.html"),
                               QStringLiteral("A.txt"),
                               QStringLiteral("noext"),
                               QStringLiteral("vssver.scc"),
                               QStringLiteral("VSSVER.SCC"),
                               QStringLiteral(".hidden")};
    for (const QString& name : names)
        QFile(home.file(name)).open(QIODevice::WriteOnly);
    QDir(home.path()).mkdir(QStringLiteral("folder.d"));

    // KeyedList keys are taken from 1 to count, in list order.
    const auto keys = [](const KeyedList& files) {
        QStringList result;
        for (qsizetype n = 1; n <= files.count(); ++n)
            result << files.key(n);
        return result;
    };
    // The result is sorted without regard to case, and "*.*" also matches a name with no dot. The
    // folder and .hidden are left out. The exclusion removes only the name with the same letter
    // case, so "VSSVER.SCC" stays.
    EXPECT_EQ(keys(Files::listFolder(home.path(), QStringLiteral("*.*"), QStringLiteral("vssver.scc"))),
              QStringList({QStringLiteral("A.txt"),
                           QStringLiteral("b.html"),
                           QStringLiteral("noext"),
                           QStringLiteral("VSSVER.SCC")}));
    // The pattern matches without regard to case, so "*.TXT" finds "A.txt".
    EXPECT_EQ(keys(Files::listFolder(home.path(), QStringLiteral("*.TXT"), QString())),
              QStringList({QStringLiteral("A.txt")}));
    // A folder that does not exist gives an empty list.
    EXPECT_EQ(
        Files::listFolder(home.file(QStringLiteral("nowhere")), QStringLiteral("*.*"), QString()).count(), 0);
}
