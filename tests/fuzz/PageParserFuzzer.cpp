// libFuzzer entry point: the input is a page (UTF-8, or UTF-16 when the first byte is odd); the parse and
// the link scan must keep the invariants that the seeded robustness test checks.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QString>

#include "crawler/HtmlScan.h"
#include "crawler/PageParser.h"

namespace {

const QString kPageUrl = QStringLiteral("http://ex.com/dir/page.htm");

bool holdsLineBreakOrTab(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(u'\t');
}

void require(bool condition)
{
    if (!condition)
        std::abort();
}

QString pageText(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    // UTF-16 reaches lone surrogates and every other code unit that UTF-8 decoding would replace.
    if (data[0] & 1) {
        QString text(length / 2, Qt::Uninitialized);
        std::memcpy(text.data(), bytes, size_t(text.size()) * sizeof(QChar));
        return text;
    }
    return QString::fromUtf8(bytes, length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = pageText(data, size);

    HtmlScan::LinkScanner scanner(text);
    qsizetype from = 0;
    for (HtmlScan::LinkStep step = scanner.findNextLink(from); !step.atEnd;
         step = scanner.findNextLink(from)) {
        require(step.next > from);
        require(step.link.size() <= HtmlScan::kMaxLinkLength);
        require(!holdsLineBreakOrTab(step.link));
        from = step.next;
    }

    PageParser parser;
    parser.setParseOptions(ParseOptions{QString(), (data[0] & 2) != 0});
    const QString headers = QStringLiteral("Last-Modified: ") + text.left(40);
    const ParsedPage page = parser.parseText(kPageUrl, kPageUrl, headers, text);
    require(page.result >= 1 && page.result == page.links.count());
    require(page.links.item(1) == kPageUrl);
    for (const QString& link : page.links.texts())
        require(!holdsLineBreakOrTab(link));
    return 0;
}
