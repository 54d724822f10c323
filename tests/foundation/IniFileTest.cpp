/*
 * Exercises IniFile's parsing, editing and file access. Reading matches sections and keys
 * regardless of letter case and trims blanks. It strips one pair of matching quotes and honours a
 * buffer size, and only the first of repeated sections or keys counts. Writing replaces a key
 * where it stands, appends new keys and sections, and turns line breaks into spaces while leaving
 * every other line as it was. Values survive a write-then-read round trip, and file reads accept
 * UTF-8 as well as Windows-1252 bytes.
 */
#include "foundation/IniFile.h"

#include <QFile>

#include <gtest/gtest.h>

#include "support/TestHome.h"

namespace {

// Mixed line ends, odd spacing, a repeated section and a repeated key.
const QString kSample = QStringLiteral("; comment\r\n"
                                       "orphan=before any section\r\n"
                                       "[Settings]\r\n"
                                       "  Name =  Value with blanks  \r\n"
                                       "Quoted=\"  kept  \"\n"
                                       "Single='x'\r\n"
                                       "Half=\"open\r\n"
                                       "Mixed=\"a'\r\n"
                                       "Empty=\r\n"
                                       "Twice=first\r\n"
                                       "TWICE=second\r\n"
                                       "Long=0123456789\r\n"
                                       "[ Other ]\r\n"
                                       "Key=other\r\n"
                                       "[settings]\r\n"
                                       "Late=only in the second copy\r\n");

} // namespace

TEST(IniFile, ReadsWithProfileRules)
{
    struct Case
    {
        const char* section;
        const char* key;
        // Zero reads the whole value; otherwise at most buffer minus one characters come back, so
        // 5 yields four of Long's ten digits.
        int buffer;
        const char* expected;
    };

    // Quotes go only when the same mark opens and closes the value: Half and Mixed keep theirs,
    // and the blanks inside Quoted survive the trimming that Name gets.
    const Case kCases[] = {
        {"Settings", "Name", 0, "Value with blanks"},
        {"SETTINGS", "name", 0, "Value with blanks"},
        {"Settings", "Quoted", 0, "  kept  "},
        {"Settings", "Single", 0, "x"},
        {"Settings", "Half", 0, "\"open"},
        {"Settings", "Mixed", 0, "\"a'"},
        {"Settings", "Empty", 0, ""},
        {"Settings", "Twice", 0, "first"},
        {"Settings", "Long", 5, "0123"},
        {"Settings", "Long", 200, "0123456789"},
        {"Other", "Key", 0, "other"},
        {"Settings", "Missing", 0, "(default)"},
        {"Settings", "Late", 0, "(default)"}, // only the first "Settings" section counts
        {"Nowhere", "Key", 0, "(default)"},
        {"Settings", "orphan", 0, "(default)"},
    };
    const IniFile ini = IniFile::fromText(kSample);
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(
            ini.value(QLatin1String(c.section), QLatin1String(c.key), QStringLiteral("(default)"), c.buffer),
            QString::fromUtf8(c.expected));
    }
}

TEST(IniFile, WritesKeepingEveryOtherLine)
{
    struct Case
    {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
        const char* expected;
    };

    // The indented "  two = 2 " line and the blank line before [B] show which lines a write
    // rewrites and where it inserts.
    const char* before = "; keep me\r\n[A]\r\nOne=1\r\n  two = 2 \r\n\r\n[B]\r\nX=y\r\n";
    // Replacing rewrites just that line without its spacing, new keys go before the section's
    // trailing blank line, and each CR or LF in a value becomes one space, so "\r\n" gives two.
    const Case kCases[] = {
        {"replace keeps the key's spelling and place",
         "a",
         "TWO",
         "22",
         "; keep me\r\n[A]\r\nOne=1\r\ntwo=22\r\n\r\n[B]\r\nX=y\r\n"},
        {"new key after the section's last line",
         "A",
         "Three",
         "3",
         "; keep me\r\n[A]\r\nOne=1\r\n  two = 2 \r\nThree=3\r\n\r\n[B]\r\nX=y\r\n"},
        {"new section at the end",
         "C",
         "Z",
         "z",
         "; keep me\r\n[A]\r\nOne=1\r\n  two = 2 \r\n\r\n[B]\r\nX=y\r\n\r\n[C]\r\nZ=z\r\n"},
        {"line breaks in a value cannot add lines",
         "B",
         "X",
         "a\r\n[Evil]\nk=v",
         "; keep me\r\n[A]\r\nOne=1\r\n  two = 2 \r\n\r\n[B]\r\nX=a  [Evil] k=v\r\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        IniFile ini = IniFile::fromText(QString::fromUtf8(before));
        ini.setValue(QLatin1String(c.section), QLatin1String(c.key), QString::fromUtf8(c.value));
        EXPECT_EQ(ini.toText(), QString::fromUtf8(c.expected));
    }
}

// The reader trims blanks and strips quotes, so setValue must write these values in a form that
// reads back unchanged; the empty value must read as empty, not as the default "-".
TEST(IniFile, ValuesTheReaderWouldChangeRoundTrip)
{
    const QStringList values = {QStringLiteral("  padded  "),
                                QStringLiteral("\"quoted\""),
                                QStringLiteral("'q'"),
                                QStringLiteral("plain"),
                                QString()};
    IniFile ini;
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        ini.setValue(QStringLiteral("S"), QStringLiteral("K"), value);
        EXPECT_EQ(IniFile::fromText(ini.toText())
                      .value(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("-")),
                  value);
    }
}

TEST(IniFile, FileReadAndWrite)
{
    TestHome home;
    const QString path = home.file(QStringLiteral("x.ini"));
    // A file that does not exist yet gives the default.
    EXPECT_EQ(IniFile::readValue(path, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("none")),
              QStringLiteral("none"));
    ASSERT_TRUE(IniFile::writeValue(path, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("Größe")));
    ASSERT_TRUE(IniFile::writeValue(path, QStringLiteral("S"), QStringLiteral("L"), QStringLiteral("2")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // writeValue creates the file with a [S] section, writes UTF-8 with CR LF line ends, and the
    // second call adds L to that section.
    EXPECT_EQ(file.readAll(),
              QByteArray("[S]\r\nK=Gr\xc3\xb6\xc3\x9f"
                         "e\r\nL=2\r\n"));
    file.close();

    // A file from an older Windows version: Windows-1252 bytes.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[S]\r\nK=Gr\xf6\xdf"
               "e \x80\r\n");
    file.close();
    // Bytes that are not valid UTF-8 are read as Windows-1252, where 0x80 is the euro sign; the
    // section and key still match in lower case.
    EXPECT_EQ(IniFile::readValue(path, QStringLiteral("s"), QStringLiteral("k"), QString()),
              QStringLiteral("Größe €"));
}
