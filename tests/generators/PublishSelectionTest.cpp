/*
 * Tests the pure choices made when publishing a sitemap or URL list: which written files are
 * uploaded and checked, which file is announced or published, its web address, and the ping
 * request. Written file sets are given as space-separated names. paths turns them into paths in
 * one folder, and names turns results back, so every expectation reads as file names. Each upload
 * case runs once without and once with a style sheet.
 */
#include "generators/PublishSelection.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kFolder = u"/site/out/"_s;

QStringList paths(const QString& names)
{
    QStringList result;
    for (const QString& name : names.split(u' ', Qt::SkipEmptyParts))
        result << kFolder + name;
    return result;
}

QString names(const QStringList& list)
{
    QStringList result;
    for (const QString& path : list)
        result << QFileInfo(path).fileName();
    return result.join(u' ');
}

// kOnePart is one sitemap part with its gzip copy; kThreeParts is three parts and an index, each
// with a gzip copy.
const QString kOnePart = u"sitemap.xml sitemap.xml.gz"_s;
const QString kThreeParts =
    u"sitemap.xml sitemap.xml.gz sitemap2.xml sitemap2.xml.gz sitemap3.xml sitemap3.xml.gz sitemap-index.xml sitemap-index.xml.gz"_s;

struct Case
{
    PublishKind kind;
    bool xml;
    bool gz;
    const QString* written;
    const char* uploaded; ///< without the style sheet
    const char* announced;
    const char* addedForIndex;
};

TEST(PublishSelection, ChoosesUploadsChecksAndTheAnnouncedFile)
{
    const QString urlList = u"urllist.txt urllist.txt.gz"_s;
    // With both options off, the single part's gzip copy is still chosen. With plain files only
    // and several parts, the parts' gzip copies are uploaded too and reported as addedForIndex.
    // The announced file is the gzip copy when it is among the checked files, else the plain one,
    // and it is the index whenever an index was written.
    const Case cases[] = {
        {PublishKind::Sitemap, true, true, &kOnePart, "sitemap.xml sitemap.xml.gz", "sitemap.xml.gz", ""},
        {PublishKind::Sitemap, true, false, &kOnePart, "sitemap.xml", "sitemap.xml", ""},
        {PublishKind::Sitemap, false, true, &kOnePart, "sitemap.xml.gz", "sitemap.xml.gz", ""},
        {PublishKind::Sitemap, false, false, &kOnePart, "sitemap.xml.gz", "sitemap.xml.gz", ""},
        {PublishKind::Sitemap,
         true,
         true,
         &kThreeParts,
         "sitemap.xml sitemap.xml.gz sitemap2.xml sitemap2.xml.gz sitemap3.xml sitemap3.xml.gz "
         "sitemap-index.xml "
         "sitemap-index.xml.gz",
         "sitemap-index.xml.gz",
         ""},
        // The index names the parts' gzip copies: they go up with it; its own copy does not.
        {PublishKind::Sitemap,
         true,
         false,
         &kThreeParts,
         "sitemap.xml sitemap.xml.gz sitemap2.xml sitemap2.xml.gz sitemap3.xml sitemap3.xml.gz "
         "sitemap-index.xml",
         "sitemap-index.xml",
         "sitemap.xml.gz sitemap2.xml.gz sitemap3.xml.gz"},
        {PublishKind::Sitemap,
         false,
         true,
         &kThreeParts,
         "sitemap.xml.gz sitemap2.xml.gz sitemap3.xml.gz sitemap-index.xml.gz",
         "sitemap-index.xml.gz",
         ""},
        {PublishKind::UrlList, true, true, &urlList, "urllist.txt urllist.txt.gz", "urllist.txt.gz", ""},
        {PublishKind::UrlList, true, false, &urlList, "urllist.txt", "urllist.txt", ""},
        {PublishKind::UrlList, false, true, &urlList, "urllist.txt.gz", "urllist.txt.gz", ""},
    };
    for (const Case& c : cases) {
        for (const bool styleSheet : {false, true}) {
            SCOPED_TRACE(qPrintable(QStringLiteral("%1 xml %2 gz %3 style %4 | %5")
                                        .arg(int(c.kind))
                                        .arg(c.xml)
                                        .arg(c.gz)
                                        .arg(styleSheet)
                                        .arg(*c.written)));
            const QString target =
                kFolder + (c.kind == PublishKind::Sitemap ? u"sitemap.xml"_s : u"urllist.txt"_s);
            const UploadChoice choice =
                PublishSelection::chooseUploads(c.kind,
                                                paths(*c.written),
                                                target,
                                                {c.xml, c.gz},
                                                styleSheet ? kFolder + u"vqs.xsl"_s : QString());

            QString uploaded = QString::fromLatin1(c.uploaded);
            // Only sitemaps take the style sheet, appended last; a URL list ignores it.
            if (styleSheet && c.kind == PublishKind::Sitemap)
                uploaded += u" vqs.xsl"_s;
            EXPECT_EQ(names(choice.upload), uploaded);
            // The check list is the upload list without the style sheet.
            EXPECT_EQ(names(choice.check), QString::fromLatin1(c.uploaded));
            EXPECT_EQ(names(choice.addedForIndex), QString::fromLatin1(c.addedForIndex));
            EXPECT_EQ(
                QFileInfo(PublishSelection::announcedFile(c.kind, choice.check, target, c.gz)).fileName(),
                QString::fromLatin1(c.announced));
        }
    }
}

TEST(PublishSelection, ThePublishedSitemapIsTheUploadedPlainFileElseItsGzipCopyAndTheIndexWhenThereIsOne)
{
    // The published sitemap can differ from the announced one. With both formats it is the plain
    // sitemap.xml, while sitemap.xml.gz is announced.
    const struct
    {
        const QString* written;
        bool xml;
        bool gz;
        const char* published;
    } kCases[] = {
        {&kOnePart, true, true, "sitemap.xml"},
        {&kOnePart, true, false, "sitemap.xml"},
        {&kOnePart, false, true, "sitemap.xml.gz"},
        {&kOnePart, false, false, "sitemap.xml.gz"},
        {&kThreeParts, true, true, "sitemap-index.xml"},
        {&kThreeParts, true, false, "sitemap-index.xml"},
        {&kThreeParts, false, true, "sitemap-index.xml.gz"},
    };

    for (const auto& c : kCases) {
        SCOPED_TRACE(qPrintable(QStringLiteral("xml %1 gz %2 | %3").arg(c.xml).arg(c.gz).arg(*c.written)));
        EXPECT_EQ(names({PublishSelection::publishedSitemap(
                      paths(*c.written), kFolder + u"sitemap.xml"_s, {c.xml, c.gz})}),
                  QString::fromLatin1(c.published));
    }
}

TEST(PublishSelection, AnnouncesNothingForAnEmptyList)
{
    // An empty check list leaves nothing to announce.
    EXPECT_EQ(PublishSelection::announcedFile(PublishKind::Sitemap, {}, kFolder + u"sitemap.xml"_s, true),
              QString());
}

TEST(PublishSelection, AddressesAreTheIndexsAndTheRequestIsUrlEncoded)
{
    struct Address
    {
        const char* file;
        const char* mainUrl;
        const char* address;
    };

    // The file name is appended to the main URL's folder, with the space and '#' percent-encoded.
    // A main URL that is not http or https gives no address.
    const Address cases[] = {
        {"sitemap.xml", "http://www.example.com/", "http://www.example.com/sitemap.xml"},
        {"sitemap.xml", "http://www.example.com/shop/", "http://www.example.com/shop/sitemap.xml"},
        {"site map#1.xml", "https://example.com/", "https://example.com/site%20map%231.xml"},
        {"sitemap.xml", "ftp://example.com/", ""},
    };
    for (const Address& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(PublishSelection::publishedAddress(kFolder + QString::fromUtf8(c.file),
                                                     QString::fromUtf8(c.mainUrl)),
                  QString::fromUtf8(c.address));
    }
    // The address is appended to the ping URL with every character other than letters and digits
    // escaped, '.' and '-' included.
    EXPECT_EQ(
        PublishSelection::announceRequest(u"http://ping.example/ping?sitemap="_s,
                                          u"http://www.example.com/sitemap-index.xml.gz"_s),
        u"http://ping.example/ping?sitemap=http%3A%2F%2Fwww%2Eexample%2Ecom%2Fsitemap%2Dindex%2Exml%2Egz"_s);
}

} // namespace
