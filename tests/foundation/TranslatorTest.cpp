#include "foundation/Translator.h"

#include <QFile>

#include <gtest/gtest.h>

#include "foundation/AppPaths.h"
#include "support/TestHome.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

/// A folder with an English file and a German one saved under a lower-case name.
class TranslatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeFile(home.file(QStringLiteral("StringsEN.INI")),
                  "[General]\r\nLanguage=English\r\n[Strings]\r\n"
                  "String00001=One\r\nString00002=Two\r\nString00003=Three\r\nString00004=Four\r\n"
                  "String00005=Five\r\nString03000=English 3000\r\n");
        writeFile(home.file(QStringLiteral("stringsde.ini")),
                  "[General]\r\nLanguage=Deutsch\r\n[Strings]\r\n"
                  "String00001=Eins\r\n"
                  "string00002=  \"Zwei\"  \r\n" // lower-case key; blanks and quotes belong to the text
                  "String0003=Drei\r\n"          // four digits: not a text line for the cache
                  "String00004=\r\n"
                  "String02100=Zweitausendeinhundert\n" // a bare LF ends a line too
                  "  String03000 = Dreitausend");       // only the profile reader sees this key
    }

    TestHome home;
};

} // namespace

TEST_F(TranslatorTest, FallbackChainWithAndWithoutCache)
{
    struct Case
    {
        int textNr;
        const char* withoutCache;
        const char* withCache;
    };

    const Case kCases[] = {
        {1, "Eins", "Eins"},
        {2, "Zwei", "  \"Zwei\"  "}, // the profile lookup drops blanks and quotes, the cache keeps them
        {3, "Three", "Three"},       // a four-digit key is no key for text 3
        {4, "Four", "Four"},         // empty in the chosen file
        {5, "Five", "Five"},         // missing in the chosen file
        {3000, "Dreitausend", "Dreitausend"}, // above the cache top (2100): read from the file
        {2100, "Zweitausendeinhundert", "Zweitausendeinhundert"},
        {77, "", ""}, // in no file
    };
    Translator translator(home.path());
    translator.setLanguageCode(QStringLiteral("de"));
    EXPECT_EQ(translator.languageCode(), QStringLiteral("DE"));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.textNr);
        EXPECT_EQ(translator.lookup(c.textNr), QString::fromUtf8(c.withoutCache));
    }
    translator.loadCache();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.textNr);
        EXPECT_EQ(translator.lookup(c.textNr), QString::fromUtf8(c.withCache));
    }
}

TEST_F(TranslatorTest, MissingLanguageFileFallsBackToEnglishAndThenToEmpty)
{
    Translator translator(home.path());
    translator.setLanguageCode(QStringLiteral("FR"));
    translator.loadCache();
    EXPECT_EQ(translator.lookup(2), QStringLiteral("Two"));

    QFile::remove(home.file(QStringLiteral("StringsEN.INI")));
    EXPECT_EQ(translator.lookup(2), QString());
}

TEST_F(TranslatorTest, ProfileLookupIsCutTo249Characters)
{
    const QByteArray longText(300, 'x');
    writeFile(home.file(QStringLiteral("StringsXX.INI")), "[Strings]\r\nString00001=" + longText + "\r\n");
    Translator translator(home.path());
    translator.setLanguageCode(QStringLiteral("XX"));
    EXPECT_EQ(translator.lookup(1).size(), 249);
    translator.loadCache();
    EXPECT_EQ(translator.lookup(1).size(), 300);
}

TEST_F(TranslatorTest, LanguageList)
{
    writeFile(home.file(QStringLiteral("StringsFR.INI")), "[Strings]\r\n");
    writeFile(home.file(QStringLiteral("Strings.INI")), "[languages]\r\nLanguageEN=English\r\n");
    const auto languages = Translator::languages(home.path());
    ASSERT_EQ(languages.size(), 3);
    EXPECT_EQ(languages[0].code, QStringLiteral("de"));
    EXPECT_EQ(languages[0].name, QStringLiteral("Deutsch"));
    EXPECT_EQ(languages[1].code, QStringLiteral("EN"));
    EXPECT_EQ(languages[2].name, QStringLiteral("(Unknown)"));
}

TEST(Translator, ShippedEnglishFileIsFound)
{
    const auto languages = Translator::languages();
    const bool english = std::any_of(languages.begin(), languages.end(), [](const TranslatorLanguage& l) {
        return l.code == QStringLiteral("EN") && l.name == QStringLiteral("English");
    });
    EXPECT_TRUE(english) << AppPaths::resourceDir().toStdString();
}
