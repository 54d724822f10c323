#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include "foundation/ui/FormTranslation.h"
#include "ui/window/ProgramTranslations.h"

namespace {

const QString kSourceDir = QStringLiteral(QUARRIMONDEL_SOURCE_DIR);

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The English file's texts by number.
QMap<int, QString> englishTexts()
{
    QMap<int, QString> texts;
    const QString content = QString::fromUtf8(readBytes(kSourceDir + QStringLiteral("/lang/StringsEN.INI")));
    static const QRegularExpression entry(QStringLiteral("^String(\\d{5})=(.*)$"),
                                          QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& m : entry.globalMatch(content))
        texts.insert(m.captured(1).toInt(),
                     m.captured(2).chopped(m.captured(2).endsWith(QLatin1Char('\r')) ? 1 : 0));
    return texts;
}

/// The text of every source file of the program.
QStringList programSources()
{
    QStringList sources;
    QDirIterator it(kSourceDir + QStringLiteral("/src"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        sources.append(QString::fromUtf8(readBytes(it.next())));
    return sources;
}

/// Every text number the code names: literal look-ups, look-ups choosing between two literals,
/// constants named "k...Text..." holding a text number, and the literal calls of windows' own helpers.
QSet<int> numbersTheCodeUses(const QStringList& sources)
{
    static const QRegularExpression call(QStringLiteral("Translator::text\\((\\d+)\\)"));
    static const QRegularExpression choice(
        QStringLiteral("Translator::text\\([^()?;]*\\?\\s*(\\d+)\\s*:\\s*(\\d+)\\)"));
    static const QRegularExpression constant(QStringLiteral("\\bkText\\w*\\s*=\\s*(\\d+)\\b"));
    // A window's own short helpers: t(436), text(427), joined({455, 456}).
    static const QRegularExpression helper(QStringLiteral("(?<![\\w.>:])(?:t|text)\\((\\d+)\\)"));
    static const QRegularExpression list(QStringLiteral("\\bjoined\\(\\{([\\d,\\s]+)\\}"));
    QSet<int> numbers;
    for (const QString& source : sources) {
        for (const QRegularExpressionMatch& m : call.globalMatch(source))
            numbers.insert(m.captured(1).toInt());
        for (const QRegularExpressionMatch& m : choice.globalMatch(source))
            numbers << m.captured(1).toInt() << m.captured(2).toInt();
        for (const QRegularExpressionMatch& m : constant.globalMatch(source))
            numbers.insert(m.captured(1).toInt());
        for (const QRegularExpressionMatch& m : helper.globalMatch(source))
            numbers.insert(m.captured(1).toInt());
        for (const QRegularExpressionMatch& m : list.globalMatch(source)) {
            for (const QString& number : m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                numbers.insert(number.trimmed().toInt());
        }
    }
    return numbers;
}

/// Numbers that code computes from a base (a code list's entries, a group's caption): the literal
/// numbers, so that the file is checked for each.
const int kComputedNumbers[] = {
    251, 252, 253,           // options: database compaction
    367, 368, 369,           // options: ban-list pattern matching
    494, 495, 496, 497,      // wizard: extension groups
    597, 598, 599,           // settings: action on error 404
    625, 626, 627, 628, 629, // URL list: search field
    630, 631, 632, 649, 652, // statistics: type
    817, 818, 819,           // FTP: server type
};

/// The numbers of every window's text table, as the program registers them.
QSet<int> numbersOfTheTables()
{
    FormTranslation::clearProcedures();
    ProgramTranslations::install();
    FormTranslation::clearProcedures();
    const QList<int> numbers = FormTranslation::tableTextNumbers();
    return QSet<int>(numbers.begin(), numbers.end());
}

TEST(LanguageFileTest, EveryTextTheCodeUsesIsThereAndNotEmpty)
{
    const QMap<int, QString> texts = englishTexts();
    QSet<int> used = numbersTheCodeUses(programSources());
    const QSet<int> tables = numbersOfTheTables();
    // The tables of the main window, the wizard and the watch window are among them.
    for (const int n : {563, 802, 390, 202})
        EXPECT_TRUE(tables.contains(n)) << n;
    used.unite(tables);
    for (const int n : kComputedNumbers)
        used.insert(n);
    QList<int> missing;
    for (const int n : used) {
        if (texts.value(n).trimmed().isEmpty())
            missing.append(n);
    }
    std::sort(missing.begin(), missing.end());
    EXPECT_TRUE(missing.isEmpty()) << "missing or empty: " << testing::PrintToString(missing);
}

TEST(LanguageFileTest, TextsFilledWithValuesHoldTheirPlaceholder)
{
    static const QRegularExpression filled(
        QStringLiteral("replaceParams\\(\\s*Translator::text\\((\\d+)\\)"));
    const QMap<int, QString> texts = englishTexts();
    for (const QString& source : programSources()) {
        for (const QRegularExpressionMatch& m : filled.globalMatch(source)) {
            const int n = m.captured(1).toInt();
            EXPECT_TRUE(texts.value(n).contains(QStringLiteral("%1%"))) << "text " << n;
        }
    }
}

TEST(LanguageFileTest, TextsHoldThePlaceholdersTheCodeFills)
{
    struct Case
    {
        int textNr;
        const char* placeholders;
    };

    const Case kCases[] = {
        {508, "%1%"},     {246, "%1%"},      {617, "%1%"},     {618, "%1%"},     {619, "%1% %2% %3%"},
        {620, "%1% %2%"}, {665, "%1%"},      {666, "%1%"},     {695, "%1%"},     {697, "%1% %2%"},
        {737, "%1%"},     {743, "%1% %2%"},  {744, "%1%"},     {745, "%1% %2%"}, {746, "%1% %2%"},
        {747, "%1%"},     {748, "%1%"},      {749, "%1%"},     {750, "%1%"},     {6376, "%1% %2%"},
        {6377, "%1%"},    {6378, "%1% %2%"}, {763, "%1% %2%"}, {764, "%1% %2%"},
    };
    const QMap<int, QString> texts = englishTexts();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.textNr);
        for (const QString& placeholder : QString::fromLatin1(c.placeholders).split(QLatin1Char(' ')))
            EXPECT_TRUE(texts.value(c.textNr).contains(placeholder)) << placeholder.toStdString();
    }
}

TEST(LanguageFileTest, FileFormatHolds)
{
    const QByteArray bytes = readBytes(kSourceDir + QStringLiteral("/lang/StringsEN.INI"));
    ASSERT_FALSE(bytes.isEmpty());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString content = utf8.decode(bytes);
    EXPECT_FALSE(utf8.hasError()) << "not valid UTF-8";
    // Every line ends in CR LF: no LF without its CR, no CR without its LF.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\r'));
    EXPECT_TRUE(content.startsWith(QStringLiteral("[General]\r\nLanguage=English\r\n")));

    const QStringList lines = content.split(QStringLiteral("\r\n"));
    const qsizetype strings = lines.indexOf(QStringLiteral("[Strings]"));
    ASSERT_GT(strings, 0);
    static const QRegularExpression key(QStringLiteral("^String\\d{5}=")); // "=" is the twelfth character
    int previous = 0;
    for (qsizetype i = strings + 1; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.isEmpty())
            continue;
        ASSERT_TRUE(key.match(line).hasMatch()) << line.toStdString();
        const int number = line.mid(6, 5).toInt();
        EXPECT_GT(number, previous) << "sorted, each number once: " << number;
        previous = number;
        EXPECT_LE(line.size() - 12, 249) << "text " << number << " is too long";
    }
}

} // namespace
