/*
 * Checks the SQLite layer: the value readers in SqlValues, opening and attaching database files,
 * running SQL scripts, copying rows between attached files, and bringing a file's structure in
 * line with a template through SchemaSync. DbFolder builds each test file in a temporary folder by
 * creating it and running a script on it, and small helpers read back the schema, single values
 * and index names. SchemaSync reports problems through the prompter, which RecordingPrompter
 * captures so that tests can check each message's text and icon; updateDb returns true in the
 * cases where it reported an error. Tables that SchemaSync creates start with an extra column
 * named leer.
 */
#include "foundation/SqlDatabase.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/SchemaSync.h"
#include "support/RecordingPrompter.h"
#include "support/TestHome.h"

namespace {

/// A folder with SQLite files built from SQL.
class DbFolder
{
public:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    /// Creates the file and runs the script on it.
    QString make(const QString& name, const QString& script) const
    {
        // Create mode makes a new file; an empty script leaves it without tables.
        const QString file = path(name);
        DbFileConnection db(file, DbOpenMode::Create);
        EXPECT_TRUE(db.isOpen());
        // A script error is reported as a test failure, but the path is still returned so the test
        // can go on.
        const QSqlError error = SchemaSync::executeScript(db.db(), script);
        EXPECT_FALSE(error.isValid()) << qPrintable(error.text());
        return file;
    }

private:
    // Removed together with its files when the DbFolder goes out of scope.
    QTemporaryDir m_dir;
};

// One line per schema object as type|name|sql, in a fixed order, so two snapshots of the same file
// compare equal. Used to show that a step changed nothing, or only one definition.
QStringList schemaOf(const QSqlDatabase& db)
{
    QStringList rows;
    QSqlQuery query =
        SqlDatabase::run(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    while (query.next())
        rows.append(query.value(0).toString() + QLatin1Char('|') + query.value(1).toString()
                    + QLatin1Char('|') + query.value(2).toString());
    return rows;
}

// Returns the first column of the first row, or a null QVariant when the query gives no row.
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query = SqlDatabase::run(db, sql, values);
    return query.next() ? query.value(0) : QVariant();
}

// Only indexes with SQL text are listed; SQLite's automatic indexes for keys and unique
// constraints have a NULL sql and are left out.
QStringList indexNames(const QSqlDatabase& db)
{
    QStringList names;
    QSqlQuery query = SqlDatabase::run(
        db,
        QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"));
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}

// A small template: an autonumber key, texts compared without case, an index, a table SQLite would
// never copy and one that belongs to the engine of old files.
const char* const kTemplate = R"(
CREATE TABLE Things (
    ThingId INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT COLLATE NOCASE,
    Size REAL,
    Note TEXT DEFAULT 'none'
);
CREATE INDEX Things_Name ON Things (Name);
CREATE TABLE Info (Version INTEGER);
CREATE TABLE MSysObjects (Id INTEGER);
CREATE TABLE msysacl (Id INTEGER);
)";

} // namespace

TEST(DbValues, Readers)
{
    struct Case
    {
        QVariant in;
        qint32 asLong;
        double asDouble;
        const char* asString;
    };

    // nzLong rounds halves to even (2.5 gives 2, 3.5 gives 4, -2.5 gives -2), reads true as -1 and
    // gives 0 for a null, a non-number and a value beyond 32 bits such as 3e10. nzString writes a
    // boolean as True and a whole double without an exponent.
    const Case kCases[] = {
        {QVariant(), 0, 0.0, ""},
        {QVariant(QStringLiteral("12")), 12, 12.0, "12"},
        {QVariant(QStringLiteral("abc")), 0, 0.0, "abc"},
        {QVariant(QString()), 0, 0.0, ""},
        {QVariant(2.5), 2, 2.5, "2.5"},
        {QVariant(3.5), 4, 3.5, "3.5"},
        {QVariant(-2.5), -2, -2.5, "-2.5"},
        {QVariant(true), -1, -1.0, "True"},
        {QVariant(qlonglong(-1)), -1, -1.0, "-1"},
        {QVariant(3.0e10), 0, 3.0e10, "30000000000"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in.toString().toStdString());
        EXPECT_EQ(SqlValues::nzLong(c.in), c.asLong);
        EXPECT_DOUBLE_EQ(SqlValues::nzDouble(c.in), c.asDouble);
        EXPECT_EQ(SqlValues::nzString(c.in), QString::fromUtf8(c.asString));
    }
    // nz replaces only a null value with its second argument.
    EXPECT_EQ(SqlValues::nz(QVariant(), 7).toInt(), 7);
    EXPECT_EQ(SqlValues::nz(QVariant(5), 7).toInt(), 5);
}

TEST(DbValues, DateToSql)
{
    // Whole days are counted so that 2008-01-06 is 39453, and the time of day is the fraction:
    // noon adds .5, while midnight adds nothing and gives no decimal point.
    EXPECT_EQ(SqlValues::dateToSql(QDateTime(QDate(2008, 1, 6), QTime(12, 0))), QStringLiteral("39453.5"));
    EXPECT_EQ(SqlValues::dateToSql(QDateTime(QDate(2008, 1, 6), QTime(0, 0))), QStringLiteral("39453"));
    EXPECT_EQ(SqlValues::dateToSql(DateSerial(0)), QStringLiteral("0"));
    // A negative serial is written as it is, fraction included.
    EXPECT_EQ(SqlValues::dateToSql(DateSerial(-1.25)), QStringLiteral("-1.25"));
    // A time of day keeps 15 significant digits and never turns into an exponent.
    EXPECT_EQ(SqlValues::dateToSql(DateSerial(39453.0 + 1.0 / 3.0)), QStringLiteral("39453.3333333333"));
    // A small fraction is written in positional form, not as 1e-05.
    EXPECT_EQ(SqlValues::dateToSql(DateSerial(0.00001)), QStringLiteral("0.00001"));
}

TEST(DbValues, TempKeyShapeAndUniqueness)
{
    // Clock::set fixes the time that makeTempKey reads; the empty function afterwards clears it
    // again, so later keys use the running clock.
    Clock::set([] { return QDateTime(QDate(2008, 1, 6), QTime(9, 5, 3, 250)); });
    const QString first = SqlValues::makeTempKey();
    const QString second = SqlValues::makeTempKey();
    Clock::set({});

    // The key is the date, the time, a further number field, the milliseconds as a nine-digit
    // fraction after a point or a comma, and six random digits. The pattern accepts either
    // separator.
    static const QRegularExpression shape(QStringLiteral("^20080106-090503-32703[.,]250000000-\\d{6}$"));
    EXPECT_TRUE(shape.match(first).hasMatch()) << qPrintable(first);
    EXPECT_TRUE(shape.match(second).hasMatch()) << qPrintable(second);
    // Same clock reading: the random part tells them apart.
    EXPECT_NE(first, second);

    // With a running clock the middle field may have one to five digits, so a key has 8+1+6+1+(1
    // to 5)+1+9+1+6 characters, that is 34 to 38.
    static const QRegularExpression anyKey(QStringLiteral("^\\d{8}-\\d{6}-\\d{1,5}[.,]\\d{9}-\\d{6}$"));
    const QString now = SqlValues::makeTempKey();
    EXPECT_TRUE(anyKey.match(now).hasMatch()) << qPrintable(now);
    EXPECT_GE(now.size(), 34);
    EXPECT_LE(now.size(), 38);
}

TEST(DbFiles, ReadWriteOpenNeverCreatesAFile)
{
    DbFolder folder;
    // Neither ReadWrite nor ReadOnly may create the file; openError carries the reason.
    const QString missing = folder.path(QStringLiteral("missing.db3"));
    {
        DbFileConnection db(missing, DbOpenMode::ReadWrite);
        EXPECT_FALSE(db.isOpen());
        EXPECT_TRUE(db.openError().isValid());
    }
    {
        DbFileConnection db(missing, DbOpenMode::ReadOnly);
        EXPECT_FALSE(db.isOpen());
    }
    const QString main =
        folder.make(QStringLiteral("main.db3"), QStringLiteral("CREATE TABLE t (a INTEGER);"));
    DbFileConnection db(main, DbOpenMode::ReadWrite);
    ASSERT_TRUE(db.isOpen());
    // attach also refuses a missing file and a schema name that carries extra SQL.
    EXPECT_FALSE(SqlDatabase::attach(db.db(), missing, QStringLiteral("other")));
    EXPECT_FALSE(SqlDatabase::attach(db.db(), main, QStringLiteral("x; DROP TABLE t")));
    // None of these attempts leaves the missing file behind.
    EXPECT_FALSE(QFileInfo::exists(missing));
    // A file opened for reading and writing runs in write-ahead logging mode.
    EXPECT_EQ(scalar(db.db(), QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

TEST(DbFiles, ScriptSplitsOnlyOutsideQuotesAndComments)
{
    DbFolder folder;
    // The splitter must skip semicolons inside line comments and quoted strings, accept a doubled
    // quote inside a string, and run a last statement that has no closing semicolon.
    const QString file = folder.make(QStringLiteral("s.db3"),
                                     QStringLiteral("-- a comment; with a semicolon\n"
                                                    "CREATE TABLE t (a TEXT); -- trailing; comment\n"
                                                    "INSERT INTO t (a) VALUES ('x;y');\n"
                                                    "INSERT INTO \"t\" (a) VALUES ('it''s')"));
    DbFileConnection db(file, DbOpenMode::ReadOnly);
    EXPECT_EQ(scalar(db.db(), QStringLiteral("SELECT group_concat(a, '|') FROM t")).toString(),
              QStringLiteral("x;y|it's"));
}

TEST(DbFiles, CopyRowsNamesTheColumns)
{
    DbFolder folder;
    // Same columns in another order, one column only on each side, and a key both have.
    const QString from =
        folder.make(QStringLiteral("from.db3"),
                    QStringLiteral("CREATE TABLE Q (Id INTEGER PRIMARY KEY, Url TEXT, OnlyHere TEXT);"
                                   "INSERT INTO Q VALUES (1, 'a', 'x'), (2, 'b', 'y');"));
    const QString to =
        folder.make(QStringLiteral("to.db3"),
                    QStringLiteral("CREATE TABLE Q (leer INTEGER, Url TEXT, Id INTEGER PRIMARY KEY);"
                                   "INSERT INTO Q (Url, Id) VALUES ('old', 2);"));
    DbFileConnection db(to, DbOpenMode::ReadWrite);
    ASSERT_TRUE(SqlDatabase::attach(db.db(), from, QStringLiteral("src")));
    // Only row 1 arrives: row 2's key is already in the target, whose row keeps 'old'. Columns are
    // matched by name, so their different order doesn't matter and OnlyHere is left out.
    EXPECT_EQ(
        SqlDatabase::copyRows(db.db(), QStringLiteral("Q"), QStringLiteral("src"), QStringLiteral("main")),
        1);
    // Running it again adds nothing.
    EXPECT_EQ(
        SqlDatabase::copyRows(db.db(), QStringLiteral("Q"), QStringLiteral("src"), QStringLiteral("main")),
        0);
    // The attached source is let go before the check reads the target alone.
    SqlDatabase::detach(db.db(), QStringLiteral("src"));
    EXPECT_EQ(scalar(db.db(),
                     QStringLiteral("SELECT group_concat(Id || Url, ',') FROM (SELECT * FROM Q ORDER BY Id)"))
                  .toString(),
              QStringLiteral("1a,2old"));
}

TEST(DbStructure, SyncFillsAnEmptyFile)
{
    RecordingPrompter prompter;
    DbFolder folder;
    const QString tpl = folder.make(QStringLiteral("tpl.db3"), QString::fromUtf8(kTemplate));
    const QString target = folder.make(QStringLiteral("target.db3"), {});
    DbFileConnection db(target, DbOpenMode::ReadWrite);

    // False means no error was reported. The empty file gets each template table with a leading
    // leer column, plus the template's index.
    EXPECT_FALSE(SchemaSync::updateDb(db.db(), tpl));
    EXPECT_TRUE(prompter.requests.isEmpty()) << qPrintable(prompter.texts().join(QLatin1Char('\n')));

    EXPECT_EQ(SqlDatabase::columnNames(db.db(), QStringLiteral("Things")),
              (QStringList{QStringLiteral("leer"),
                           QStringLiteral("ThingId"),
                           QStringLiteral("Name"),
                           QStringLiteral("Size"),
                           QStringLiteral("Note")}));
    EXPECT_EQ(SqlDatabase::columnNames(db.db(), QStringLiteral("Info")),
              (QStringList{QStringLiteral("leer"), QStringLiteral("Version")}));
    // The MSysObjects and msysacl tables are not copied, in either spelling.
    EXPECT_TRUE(SqlDatabase::columnNames(db.db(), QStringLiteral("MSysObjects")).isEmpty());
    EXPECT_TRUE(SqlDatabase::columnNames(db.db(), QStringLiteral("msysacl")).isEmpty());
    EXPECT_EQ(indexNames(db.db()), QStringList{QStringLiteral("Things_Name")});

    // The copied definitions behave like the template's: numbering, case-blind text, defaults.
    ASSERT_TRUE(SqlDatabase::run(db.db(),
                                 QStringLiteral("INSERT INTO Things (Name) VALUES (?), (?)"),
                                 {QStringLiteral("Alpha"), QStringLiteral("beta")})
                    .isActive());
    EXPECT_EQ(scalar(db.db(), QStringLiteral("SELECT ThingId FROM Things WHERE Name = 'BETA'")).toInt(), 2);
    EXPECT_EQ(scalar(db.db(), QStringLiteral("SELECT Note FROM Things WHERE ThingId = 1")).toString(),
              QStringLiteral("none"));
    EXPECT_TRUE(scalar(db.db(), QStringLiteral("SELECT leer FROM Things WHERE ThingId = 1")).isNull());
}

TEST(DbStructure, SyncAddsOnlyWhatIsMissingAndChangesNothingTheSecondTime)
{
    RecordingPrompter prompter;
    DbFolder folder;
    const QString tpl = folder.make(QStringLiteral("tpl.db3"), QString::fromUtf8(kTemplate));
    // An older file: Things lacks Note, its Size is a text, and it has a table the template lacks.
    const QString target =
        folder.make(QStringLiteral("old.db3"),
                    QStringLiteral("CREATE TABLE Things (leer INTEGER, ThingId INTEGER PRIMARY KEY "
                                   "AUTOINCREMENT, Name TEXT COLLATE NOCASE, Size TEXT);"
                                   "CREATE INDEX Things_Name ON Things (Name);"
                                   "CREATE TABLE Info (leer INTEGER, Version INTEGER);"
                                   "CREATE TABLE Extra (a INTEGER);"
                                   "INSERT INTO Things (Name, Size) VALUES ('kept', 'big');"));
    DbFileConnection db(target, DbOpenMode::ReadWrite);
    // The expected schema is the old one with only Note appended to Things, in the quoted form
    // SQLite stores for an added column. Size stays TEXT, and the Extra table, which the template
    // lacks, stays too.
    QStringList expected = schemaOf(db.db());
    for (QString& row : expected) {
        if (row.startsWith(QStringLiteral("table|Things|")))
            row.replace(QStringLiteral("Size TEXT)"),
                        QStringLiteral("Size TEXT, \"Note\" TEXT DEFAULT 'none')"));
    }

    EXPECT_FALSE(SchemaSync::updateDb(db.db(), tpl));
    EXPECT_EQ(schemaOf(db.db()), expected);
    // The existing row keeps its values and takes Note's default.
    EXPECT_EQ(
        scalar(db.db(), QStringLiteral("SELECT Name || '/' || Size || '/' || Note FROM Things")).toString(),
        QStringLiteral("kept/big/none"));

    // A second run changes nothing and, like the first, shows no message.
    EXPECT_FALSE(SchemaSync::updateDb(db.db(), tpl));
    EXPECT_EQ(schemaOf(db.db()), expected);
    EXPECT_TRUE(prompter.requests.isEmpty()) << qPrintable(prompter.texts().join(QLatin1Char('\n')));
}

TEST(DbStructure, SyncReportsAMissingTemplateAndLeavesTheFile)
{
    RecordingPrompter prompter;
    DbFolder folder;
    const QString target =
        folder.make(QStringLiteral("target.db3"), QStringLiteral("CREATE TABLE a (x INTEGER);"));
    DbFileConnection db(target, DbOpenMode::ReadWrite);
    const QStringList before = schemaOf(db.db());
    const QString tpl = folder.path(QStringLiteral("nowhere.db3"));

    // True reports the failure. The file is left as it was, trying to open the template does not
    // create it, and the single message is the German open-error text naming the path, shown with
    // the critical icon.
    EXPECT_TRUE(SchemaSync::updateDb(db.db(), tpl));
    EXPECT_EQ(schemaOf(db.db()), before);
    EXPECT_FALSE(QFileInfo::exists(tpl));
    ASSERT_EQ(prompter.requests.size(), 1);
    EXPECT_TRUE(prompter.requests[0].text.startsWith(QStringLiteral("Es ist ein Fehler beim Öffnen von '")
                                                     + tpl + QStringLiteral("' aufgetreten.\n\nFehler ")))
        << qPrintable(prompter.requests[0].text);
    EXPECT_EQ(prompter.requests[0].icon, Prompt::Icon::Critical);
}

TEST(DbStructure, SyncShowsEachErrorNumberOnceAndGoesOn)
{
    RecordingPrompter prompter;
    // Gives this test its own home, so the debug log read below holds only this run's lines.
    TestHome home;
    DbFolder folder;
    const QString tpl = folder.make(QStringLiteral("tpl.db3"), QString::fromUtf8(kTemplate));
    // A view stands where the table Things belongs: the table and its columns cannot be added,
    // the next table still is.
    const QString target = folder.make(QStringLiteral("target.db3"),
                                       QStringLiteral("CREATE TABLE base (a INTEGER);"
                                                      "CREATE VIEW Things AS SELECT a FROM base;"));
    DbFileConnection db(target, DbOpenMode::ReadWrite);

    // A view named Things blocks the table, yet Info is still created afterwards. The first
    // message is the text of the failed table append and carries no icon.
    EXPECT_TRUE(SchemaSync::updateDb(db.db(), tpl));
    EXPECT_EQ(SqlDatabase::columnNames(db.db(), QStringLiteral("Info")),
              (QStringList{QStringLiteral("leer"), QStringLiteral("Version")}));
    const QStringList texts = prompter.texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Error db.TableDefs.Append tdNew: 1 ")))
        << qPrintable(texts[0]);
    EXPECT_EQ(prompter.requests[0].icon, Prompt::Icon::None);
    // Four columns and one index fail; each error number is shown once.
    EXPECT_LE(texts.size(), 3);
    // Each later message is the German conversion error with a critical icon.
    for (qsizetype i = 1; i < texts.size(); ++i) {
        EXPECT_TRUE(texts[i].startsWith(
            QStringLiteral("Es ist ein Fehler beim konvertieren aufgetreten: \n\nFehler ")))
            << qPrintable(texts[i]);
        EXPECT_EQ(prompter.requests[i].icon, Prompt::Icon::Critical);
    }
    // No text appears twice among the shown messages.
    EXPECT_EQ(texts.size(), QSet<QString>(texts.begin(), texts.end()).size());
    // Every error reaches the debug log, also those not shown again.
    const QStringList logLines =
        Files::readAll(Log::filePath()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_GE(logLines.size(), 5);
    for (const QString& line : logLines)
        EXPECT_TRUE(line.contains(QStringLiteral(": 0: UpdateDB / Error "))) << qPrintable(line);
}

TEST(DbStructure, AutonumberColumnAddedToATableWithRows)
{
    DbFolder folder;
    const QString file = folder.make(QStringLiteral("work.db3"),
                                     QStringLiteral("CREATE TABLE Word (leer INTEGER, WordStr TEXT);"
                                                    "CREATE INDEX Word_Str ON Word (WordStr);"
                                                    "CREATE VIEW Words AS SELECT WordStr FROM Word;"
                                                    "INSERT INTO Word (WordStr) VALUES ('b'), ('a');"));
    DbFileConnection db(file, DbOpenMode::ReadWrite);
    using namespace DaoType;

    // Adding an autonumber column to a table that already has rows numbers them in insertion
    // order: b came first and gets 1, a gets 2.
    EXPECT_TRUE(SchemaSync::addFieldIfMissing(
        db.db(), QStringLiteral("Word"), QStringLiteral("WordId"), dbLong, 4, dbAutoIncrField));
    EXPECT_TRUE(SchemaSync::addFieldIfMissing(
        db.db(), QStringLiteral("Word"), QStringLiteral("Priority"), dbInteger, 2, 0));
    // Present already (any letter case): left alone.
    EXPECT_TRUE(SchemaSync::addFieldIfMissing(
        db.db(), QStringLiteral("Word"), QStringLiteral("wordstr"), dbMemo, 0, 0));

    EXPECT_EQ(SqlDatabase::columnNames(db.db(), QStringLiteral("Word")),
              (QStringList{QStringLiteral("leer"),
                           QStringLiteral("WordStr"),
                           QStringLiteral("WordId"),
                           QStringLiteral("Priority")}));
    EXPECT_EQ(
        scalar(db.db(),
               QStringLiteral(
                   "SELECT group_concat(WordStr || WordId, ',') FROM (SELECT * FROM Word ORDER BY WordId)"))
            .toString(),
        QStringLiteral("b1,a2"));
    // The index and the view on Word still exist after the columns are added, and the view still
    // reads both rows.
    EXPECT_EQ(indexNames(db.db()), QStringList{QStringLiteral("Word_Str")});
    EXPECT_EQ(scalar(db.db(), QStringLiteral("SELECT COUNT(*) FROM Words")).toInt(), 2);
    // A new row continues the numbering after the highest existing value.
    ASSERT_TRUE(
        SqlDatabase::run(db.db(), QStringLiteral("INSERT INTO Word (WordStr) VALUES ('c')")).isActive());
    EXPECT_EQ(scalar(db.db(), QStringLiteral("SELECT WordId FROM Word WHERE WordStr = 'c'")).toInt(), 3);
}

TEST(DbStructure, WorkTableHelpers)
{
    RecordingPrompter prompter;
    DbFolder folder;
    const QString file = folder.make(QStringLiteral("work.db3"), {});
    DbFileConnection db(file, DbOpenMode::ReadWrite);
    using namespace DaoType;

    SchemaSync::createTable(db.db(), QStringLiteral("Word"));
    SchemaSync::createTable(db.db(), QStringLiteral("Word")); // exists: accepted silently
    SchemaSync::addFieldIfMissing(
        db.db(), QStringLiteral("Word"), QStringLiteral("WordId"), dbLong, 4, dbAutoIncrField);
    SchemaSync::addFieldIfMissing(db.db(), QStringLiteral("Word"), QStringLiteral("ProjectId"), dbLong, 4, 0);
    SchemaSync::addFieldIfMissing(db.db(), QStringLiteral("Word"), QStringLiteral("WordHash"), dbLong, 4, 0);
    // The field list uses + for ascending and - for descending, separated by semicolons. With the
    // first flag set, the second insert of the same pair below fails.
    EXPECT_TRUE(SchemaSync::addIndex(db.db(),
                                     QStringLiteral("Word"),
                                     QStringLiteral("WordHashKey"),
                                     QStringLiteral("+ProjectId;-WordHash"),
                                     true,
                                     false));
    // An index of that name stays as it is.
    EXPECT_TRUE(SchemaSync::addIndex(db.db(),
                                     QStringLiteral("Word"),
                                     QStringLiteral("WordHashKey"),
                                     QStringLiteral("ProjectId"),
                                     false,
                                     false));
    // A field that does not exist gives false, and no message, as the empty prompter below shows.
    EXPECT_FALSE(SchemaSync::addIndex(db.db(),
                                      QStringLiteral("Word"),
                                      QStringLiteral("Broken"),
                                      QStringLiteral("NoSuchField"),
                                      false,
                                      false));

    ASSERT_TRUE(
        SqlDatabase::run(db.db(), QStringLiteral("INSERT INTO Word (ProjectId, WordHash) VALUES (1, 5)"))
            .isActive());
    EXPECT_FALSE(
        SqlDatabase::run(db.db(), QStringLiteral("INSERT INTO Word (ProjectId, WordHash) VALUES (1, 5)"))
            .isActive());
    // The stored SQL quotes each column and writes DESC only for the descending one.
    EXPECT_TRUE(scalar(db.db(), QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'WordHashKey'"))
                    .toString()
                    .endsWith(QStringLiteral("(\"ProjectId\", \"WordHash\" DESC)")));
    EXPECT_TRUE(prompter.requests.isEmpty());

    SchemaSync::dropTable(db.db(), QStringLiteral("Word"));
    // Dropping a table that does not exist shows no message either.
    SchemaSync::dropTable(db.db(), QStringLiteral("NoSuchTable"));
    EXPECT_TRUE(SqlDatabase::columnNames(db.db(), QStringLiteral("Word")).isEmpty());
    EXPECT_TRUE(prompter.requests.isEmpty());
}
