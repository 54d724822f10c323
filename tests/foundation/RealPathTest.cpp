/*
 * Checks that RealPath::resolve walks a path one step at a time: a link is replaced by its
 * destination before the next step, so a later ".." leaves that destination. Missing steps are
 * kept as written, a dangling link gives its destination, and a loop of links gives an empty path.
 * Each case also goes through resolveIn with the resolved parent folder and the last name. That
 * must give the same path and the identity FileIdentity::of reports for it.
 */
#include "foundation/platform/RealPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(RealPath, WalksLinksStepByStepAsTheSystemDoes)
{
    // root/data/projects/site, root/data/settings.ini; links made in the site's folder.
    QTemporaryDir dir;
    // The canonical form keeps expected paths comparable even when the temporary folder itself
    // lies behind a link.
    const QString root = QDir(dir.path()).canonicalPath();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("data/projects/site")));
    const QString site = root + QStringLiteral("/data/projects/site");
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/data/projects"), site + QStringLiteral("/up")));
    // A relative destination counts from the link's own folder, so site/../.. is data.
    ASSERT_TRUE(QFile::link(QStringLiteral("../.."), site + QStringLiteral("/relative")));
    ASSERT_TRUE(QFile::link(site + QStringLiteral("/gone"), site + QStringLiteral("/dangling")));
    // The link points at itself, making a loop.
    ASSERT_TRUE(QFile::link(site + QStringLiteral("/loop"), site + QStringLiteral("/loop")));
    ASSERT_TRUE(QFile(site + QStringLiteral("/sitemap.xml")).open(QIODevice::WriteOnly));

    struct Case
    {
        const char* name;
        QString path;
        QString expected;
    };

    // In "new/../up", ".." cancels the missing step "new", leaving site/up, which then resolves to
    // data/projects.
    const Case cases[] = {
        {"a plain file", site + QStringLiteral("/sitemap.xml"), site + QStringLiteral("/sitemap.xml")},
        {"a link to a folder", site + QStringLiteral("/up"), root + QStringLiteral("/data/projects")},
        {"\"..\" after a link leaves the link's destination",
         site + QStringLiteral("/up/../settings.ini"),
         root + QStringLiteral("/data/settings.ini")},
        {"a relative link",
         site + QStringLiteral("/relative/settings.ini"),
         root + QStringLiteral("/data/settings.ini")},
        {"\"..\" after a plain folder",
         site + QStringLiteral("/../site/./a.xml"),
         site + QStringLiteral("/a.xml")},
        {"a link whose destination is missing",
         site + QStringLiteral("/dangling"),
         site + QStringLiteral("/gone")},
        {"missing steps taken as written",
         site + QStringLiteral("/new/deeper/x.xml"),
         site + QStringLiteral("/new/deeper/x.xml")},
        {"a missing step, \"..\" and a link after it",
         site + QStringLiteral("/new/../up/x.xml"),
         root + QStringLiteral("/data/projects/x.xml")},
        {"a loop of links", site + QStringLiteral("/loop/x"), QString()},
        {"\"..\" as the last step after a link",
         site + QStringLiteral("/up/.."),
         root + QStringLiteral("/data")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RealPath::resolve(c.path), c.expected);
        // The same path as a name in its resolved folder, with the identity of what it names.
        const qsizetype slash = c.path.lastIndexOf(QLatin1Char('/'));
        std::optional<FileIdentity::Id> identity;
        EXPECT_EQ(
            RealPath::resolveIn(RealPath::resolve(c.path.left(slash)), c.path.mid(slash + 1), &identity),
            c.expected);
        // The identity must equal what FileIdentity::of gives for the expected path, also where
        // that path names nothing.
        EXPECT_TRUE(identity == FileIdentity::of(c.expected));
    }
}
