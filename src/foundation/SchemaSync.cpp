/*
 * Brings a SQLite database's structure up to a template's and offers the building blocks for it:
 * scripts, tables, columns and indexes. updateDb reads the template's tables from sqlite_master
 * and passes each to syncTable. syncTable creates the table, appends each column that
 * columnDefinitions parses out of the template's CREATE text, and copies missing indexes by their
 * stored SQL. A column with PRIMARY KEY cannot be appended by ALTER TABLE and goes through
 * rebuildWithColumn instead. One SyncErrors per sync collects every failure, so the sync runs past
 * errors and reports at the end whether any occurred.
 */
#include "foundation/SchemaSync.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Strings.h"

namespace {

// ---- values ---------------------------------------------------------------------------------------------

// ---- statements -----------------------------------------------------------------------------------------

QString errorNumber(const QSqlError& error)
{
    // This is the engine's native code as text, or "0" when the driver gives none, so that
    // messages and log entries carry a number.
    const QString code = error.nativeErrorCode();
    return code.isEmpty() ? QStringLiteral("0") : code;
}

QString errorText(const QSqlError& error)
{
    // Prefers the engine's own message over the driver's text and falls back to a fixed phrase, so
    // a message never ends on an empty text.
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

bool exec(const QSqlDatabase& db, const QString& sql, QSqlError* error = nullptr)
{
    // A statement counts as run when the query is active or no valid error was recorded. The error
    // is written only on failure, so the caller's value stays untouched on success.
    QSqlQuery query = SqlDatabase::run(db, sql);
    if (query.isActive() || !query.lastError().isValid())
        return true;
    if (error)
        *error = query.lastError();
    return false;
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    // Returns the first column of the first row, or an invalid QVariant when there is no row;
    // callers turn that into an empty string or 0.
    QSqlQuery query = SqlDatabase::run(db, sql, values);
    return query.next() ? query.value(0) : QVariant();
}

bool containsName(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

/// Splits a script into statements at ";" outside quotes; "--" comments are dropped.
QStringList splitStatements(const QString& script)
{
    QStringList statements;
    QString current;
    QChar quote;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        // Inside a quote every character is kept until the same quote character comes again. A
        // doubled quote as in 'it''s' closes and reopens at once, so it stays inside the text.
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        // A "--" outside quotes drops the rest of the line; the loop's increment skips the newline
        // itself and one newline stands in for it. Example: "A; -- note\nB" gives "A" and "B".
        if (c == QLatin1Char('-') && i + 1 < script.size() && script.at(i + 1) == QLatin1Char('-')) {
            while (i < script.size() && script.at(i) != QLatin1Char('\n'))
                ++i;
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char(';')) {
            statements.append(current.trimmed());
            current.clear();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
            quote = c;
        else if (c == QLatin1Char('['))
            quote = QLatin1Char(']');
        current += c;
    }
    // The text after the last ";" is a statement too. Blank pieces, as from a trailing ";" or from
    // comments only, are removed.
    statements.append(current.trimmed());
    statements.removeAll(QString());
    return statements;
}

// ---- structure ------------------------------------------------------------------------------------------

struct ColumnDefinition
{
    QString name;
    QString definition;
};

/// Splits at commas that stand outside parentheses and quotes.
QStringList splitTopLevel(const QString& text)
{
    QStringList parts;
    QString current;
    QChar quote;
    int depth = 0;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
            quote = c;
        else if (c == QLatin1Char('['))
            quote = QLatin1Char(']');
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            parts.append(current.trimmed());
            current.clear();
            continue;
        }
        current += c;
    }
    parts.append(current.trimmed());
    parts.removeAll(QString());
    return parts;
}

/// The column definitions of a CREATE TABLE statement, in order; table constraints are left out.
QList<ColumnDefinition> columnDefinitions(const QString& createSql)
{
    QList<ColumnDefinition> columns;
    // The column list lies between the first "(" and the last ")"; a statement without both yields
    // no columns.
    const qsizetype open = createSql.indexOf(QLatin1Char('('));
    const qsizetype close = createSql.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close <= open)
        return columns;
    static const QStringList kConstraintWords = {QStringLiteral("CONSTRAINT"),
                                                 QStringLiteral("PRIMARY"),
                                                 QStringLiteral("UNIQUE"),
                                                 QStringLiteral("CHECK"),
                                                 QStringLiteral("FOREIGN")};
    for (const QString& part : splitTopLevel(createSql.mid(open + 1, close - open - 1))) {
        QString name;
        qsizetype end = 0;
        // part is never empty here, because splitTopLevel trims each piece and removes the empty
        // ones.
        const QChar first = part.at(0);
        // A quoted name runs to its closing mark and the definition starts after it: "[Nr]
        // INTEGER" gives name Nr and definition INTEGER. A name with no closing mark drops the
        // whole part.
        if (first == QLatin1Char('"') || first == QLatin1Char('`') || first == QLatin1Char('[')) {
            const QChar closing = first == QLatin1Char('[') ? QLatin1Char(']') : first;
            end = part.indexOf(closing, 1);
            if (end < 0)
                continue;
            name = part.mid(1, end - 1);
            ++end;
        } else {
            // An unquoted name ends at the first blank. When it is a constraint word in any case,
            // the part is a table constraint such as PRIMARY KEY (a, b) and is left out.
            while (end < part.size() && !part.at(end).isSpace())
                ++end;
            name = part.left(end);
            if (containsName(kConstraintWords, name))
                continue;
        }
        columns.append({name, part.mid(end).trimmed()});
    }
    return columns;
}

QString createStatement(const QSqlDatabase& db, const QString& type, const QString& name)
{
    // Returns the stored CREATE text, or an empty string when no object of that type and name
    // exists; names match regardless of case.
    return scalar(db,
                  QStringLiteral("SELECT sql FROM sqlite_master WHERE type = ? AND name = ? COLLATE NOCASE"),
                  {type, name})
        .toString();
}

bool indexExists(const QSqlDatabase& db, const QString& index)
{
    return scalar(db,
                  QStringLiteral(
                      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE"),
                  {index})
               .toInt()
           > 0;
}

/// SQLite cannot append a primary-key column: build the table anew with the column at the end, copy the
/// rows, and put its indexes back.
bool rebuildWithColumn(const QSqlDatabase& db,
                       const QString& table,
                       const QString& field,
                       const QString& definition,
                       QSqlError* error)
{
    // The table's own CREATE text is taken apart: its column list becomes the new body, and
    // whatever follows the closing parenthesis is kept as table options.
    const QString createSql = createStatement(db, QStringLiteral("table"), table);
    const qsizetype open = createSql.indexOf(QLatin1Char('('));
    const qsizetype close = createSql.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close <= open) {
        if (error)
            *error = QSqlError(QStringLiteral("no such table: ") + table, {}, QSqlError::StatementError);
        return false;
    }
    const QString body = createSql.mid(open + 1, close - open - 1).trimmed();
    const QString options = createSql.mid(close + 1);
    // Only the columns the table has now are copied. The new column therefore gets its default in
    // every row, or a fresh row id for an INTEGER PRIMARY KEY.
    const QString columns = [&] {
        QStringList quoted;
        for (const QString& name : SqlDatabase::columnNames(db, table))
            quoted.append(SqlValues::quoteIdentifier(name));
        return quoted.join(QStringLiteral(", "));
    }();
    QStringList indexes;
    // The index statements are read before the table is dropped, because dropping removes its
    // indexes. Automatic indexes have no SQL and come back with the constraints in the body.
    QSqlQuery indexQuery = SqlDatabase::run(
        db,
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE "
                       "AND sql IS NOT NULL ORDER BY rowid"),
        {table});
    while (indexQuery.next())
        indexes.append(indexQuery.value(0).toString());
    // The read statement is finished so that no pending statement stands in the way of the DROP
    // TABLE that follows.
    indexQuery.finish();

    // The work table is named after the table with "__rebuild" appended. The first step drops a
    // leftover of that name, so an earlier broken run does not block this one.
    const QString work = SqlValues::quoteIdentifier(table + QStringLiteral("__rebuild"));
    const QStringList steps = [&] {
        QStringList list = {
            QStringLiteral("DROP TABLE IF EXISTS ") + work,
            QStringLiteral("CREATE TABLE ") + work + QStringLiteral(" (") + body + QStringLiteral(", ")
                + SqlValues::quoteIdentifier(field) + QLatin1Char(' ') + definition + QLatin1Char(')')
                + options,
            QStringLiteral("INSERT INTO ") + work + QStringLiteral(" (") + columns
                + QStringLiteral(") SELECT ") + columns + QStringLiteral(" FROM ")
                + SqlValues::quoteIdentifier(table),
            QStringLiteral("DROP TABLE ") + SqlValues::quoteIdentifier(table),
            // Views that name the table must keep naming it, not the work table.
            QStringLiteral("PRAGMA legacy_alter_table = ON"),
            QStringLiteral("ALTER TABLE ") + work + QStringLiteral(" RENAME TO ")
                + SqlValues::quoteIdentifier(table),
            QStringLiteral("PRAGMA legacy_alter_table = OFF"),
        };
        // The saved index statements run last, after the rename, so they recreate the indexes
        // under their old names on the rebuilt table.
        return list + indexes;
    }();

    // A savepoint makes the rebuild all or nothing, whether or not the caller has a transaction
    // open.
    if (!exec(db, QStringLiteral("SAVEPOINT rebuild_table"), error))
        return false;
    for (const QString& step : steps) {
        // On a failed step the setting is switched back first, then all work since the savepoint
        // is undone and the savepoint ended. These cleanup calls pass no error holder, so the
        // caller keeps the failed step's error.
        if (!exec(db, step, error)) {
            exec(db, QStringLiteral("PRAGMA legacy_alter_table = OFF"));
            exec(db, QStringLiteral("ROLLBACK TO rebuild_table"));
            exec(db, QStringLiteral("RELEASE rebuild_table"));
            return false;
        }
    }
    return exec(db, QStringLiteral("RELEASE rebuild_table"), error);
}

// The place name under which sync failures go to the debug log.
const QString kSyncPlace = QStringLiteral("UpdateDB");

/// The sync's error handler: each new error number is shown once; every error makes the result True
/// and goes to the debug log, repeated ones too.
class SyncErrors
{
public:
    void report(const QSqlError& error)
    {
        m_failed = true;
        const QString number = errorNumber(error);
        // Only the previous error's number is kept, so a message is held back just when the same
        // number comes twice in a row. Errors 1, 1, 2, 1 show three messages and log four entries.
        if (number != m_lastNumber) {
            m_lastNumber = number;
            Prompt::message(QStringLiteral("Es ist ein Fehler beim konvertieren aufgetreten: \n\nFehler ")
                                + number + QStringLiteral(" : ") + errorText(error),
                            {},
                            Prompt::Icon::Critical);
        }
        Log::note(kSyncPlace, QStringLiteral("Error ") + number, errorText(error));
    }

    bool failed() const { return m_failed; }

private:
    QString m_lastNumber;
    bool m_failed = false;
};

void syncTable(const QSqlDatabase& target,
               const QSqlDatabase& source,
               const QString& table,
               const QString& createSql,
               SyncErrors& errors)
{
    // The table's changes run under one savepoint. A failed step is reported and the next one
    // still runs, and RELEASE keeps whatever did succeed.
    QSqlError error;
    if (!exec(target, QStringLiteral("SAVEPOINT sync_table"), &error))
        errors.report(error);
    // createTable does nothing for an existing table and shows its own failures, which do not
    // reach SyncErrors. A new table keeps its placeholder "leer" beside the template's columns.
    SchemaSync::createTable(target, table);
    for (const ColumnDefinition& column : columnDefinitions(createSql)) {
        if (!SchemaSync::addFieldIfMissing(target, table, column.name, column.definition, &error))
            errors.report(error);
    }
    QSqlQuery indexes =
        SqlDatabase::run(source,
                         QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                        "AND tbl_name = ? AND sql IS NOT NULL ORDER BY rowid"),
                         {table});
    while (indexes.next()) {
        // Indexes are matched by name only, so an existing index of that name on other columns
        // stays as it is.
        if (indexExists(target, indexes.value(0).toString()))
            continue;
        if (!exec(target, indexes.value(1).toString(), &error))
            errors.report(error);
    }
    if (!exec(target, QStringLiteral("RELEASE sync_table"), &error))
        errors.report(error);
}

std::atomic<int> connectionSerial{0};

} // namespace

QSqlError SchemaSync::executeScript(const QSqlDatabase& db, const QString& script)
{
    // Each statement runs alone through its own QSqlQuery. Statements before a failing one stay
    // applied, since no transaction is opened here.
    for (const QString& statement : splitStatements(script)) {
        QSqlQuery query(db);
        if (!query.exec(statement))
            return query.lastError();
    }
    return {};
}

// ---- engine operations and structure ----------------------------------------------------------------

void SchemaSync::dropTable(const QSqlDatabase& db, const QString& table)
{
    // When the table cannot be dropped, its rows are deleted instead; if both fail, nothing is
    // reported.
    if (!exec(db, QStringLiteral("DROP TABLE ") + SqlValues::quoteIdentifier(table)))
        exec(db, QStringLiteral("DELETE FROM ") + SqlValues::quoteIdentifier(table));
}

void SchemaSync::createTable(const QSqlDatabase& db, const QString& table)
{
    // Existence is looked up in sqlite_master regardless of case, so "Kunden" counts as existing
    // when "kunden" does.
    if (!createStatement(db, QStringLiteral("table"), table).isEmpty())
        return;
    QSqlError error;
    // SQLite needs at least one column, hence the placeholder "leer"; real columns come later
    // through addFieldIfMissing.
    if (exec(db,
             QStringLiteral("CREATE TABLE ") + SqlValues::quoteIdentifier(table)
                 + QStringLiteral(" (leer INTEGER)"),
             &error))
        return;
    if (!error.isValid())
        error = QSqlError(QStringLiteral("database not open"), {}, QSqlError::ConnectionError);
    // The failure goes to the prompter and to the log with the table's name, but the caller is not
    // told.
    Prompt::message(QStringLiteral("Error db.TableDefs.Append tdNew: ") + errorNumber(error)
                        + QLatin1Char(' ') + errorText(error),
                    {},
                    Prompt::Icon::None);
    Log::note(kSyncPlace,
              QStringLiteral("Error ") + errorNumber(error),
              table + QStringLiteral(": ") + errorText(error));
}

QString SchemaSync::columnDefinition(int type, int /*size: SQLite keeps any length*/, int attributes)
{
    using namespace DaoType;
    // The autonumber attribute wins over any type code. Example: dbLong with dbAutoIncrField gives
    // INTEGER PRIMARY KEY AUTOINCREMENT, which addFieldIfMissing can only add by rebuilding.
    if (attributes & dbAutoIncrField)
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    switch (type) {
    case dbBoolean:
        return QStringLiteral("INTEGER DEFAULT 0");
    case dbByte:
    case dbInteger:
    case dbLong:
        return QStringLiteral("INTEGER");
    case dbCurrency:
    case dbSingle:
    case dbDouble:
    case dbDate:
        return QStringLiteral("REAL");
    case dbText:
        return QStringLiteral("TEXT COLLATE NOCASE");
    case dbMemo:
        return QStringLiteral("TEXT");
    // dbLongBinary and every unknown code become BLOB.
    default:
        return QStringLiteral("BLOB");
    }
}

bool SchemaSync::addFieldIfMissing(const QSqlDatabase& db,
                                   const QString& table,
                                   const QString& field,
                                   const QString& definition,
                                   QSqlError* error)
{
    // An empty column list is taken as a missing table, since an existing SQLite table has at
    // least one column.
    const QStringList columns = SqlDatabase::columnNames(db, table);
    if (columns.isEmpty()) {
        if (error)
            *error = QSqlError(QStringLiteral("no such table: ") + table, {}, QSqlError::StatementError);
        return false;
    }
    // Names match regardless of case, and an existing column is kept even when its definition
    // differs.
    if (containsName(columns, field))
        return true;
    // Any definition that mentions PRIMARY KEY goes to the rebuild, because ALTER TABLE ADD COLUMN
    // refuses such a column.
    if (definition.contains(QStringLiteral("PRIMARY KEY"), Qt::CaseInsensitive))
        return rebuildWithColumn(db, table, field, definition, error);
    return exec(db,
                QStringLiteral("ALTER TABLE ") + SqlValues::quoteIdentifier(table)
                    + QStringLiteral(" ADD COLUMN ") + SqlValues::quoteIdentifier(field) + QLatin1Char(' ')
                    + definition,
                error);
}

bool SchemaSync::addFieldIfMissing(
    const QSqlDatabase& db, const QString& table, const QString& field, int type, int size, int attributes)
{
    // This form passes no error holder, so the caller learns only whether the column exists
    // afterwards.
    return SchemaSync::addFieldIfMissing(
        db, table, field, SchemaSync::columnDefinition(type, size, attributes));
}

bool SchemaSync::addIndex(const QSqlDatabase& db,
                          const QString& table,
                          const QString& index,
                          const QString& fields,
                          bool unique,
                          bool primary)
{
    // The check is by name alone, so an index of that name on other columns counts as done.
    if (indexExists(db, index))
        return true;
    // Every field must exist: SQLite would read an unknown name in double quotes as a text constant.
    const QStringList existing = SqlDatabase::columnNames(db, table);
    QStringList columns;
    // Example: "-Datum; Nr" gives Datum descending, then Nr. A "+" is just dropped, and a sign
    // with no name is skipped.
    for (QString field : fields.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        field = field.trimmed();
        bool descending = false;
        if (field.startsWith(QLatin1Char('+')) || field.startsWith(QLatin1Char('-'))) {
            descending = field.startsWith(QLatin1Char('-'));
            field = field.mid(1).trimmed();
        }
        if (field.isEmpty())
            continue;
        // One unknown field refuses the whole index: nothing is created and the result is false.
        if (!containsName(existing, field))
            return false;
        columns.append(SqlValues::quoteIdentifier(field)
                       + (descending ? QStringLiteral(" DESC") : QString()));
    }
    if (columns.isEmpty())
        return false;
    // A primary index is a unique one; the table's own key is its INTEGER PRIMARY KEY column.
    return exec(db,
                QStringLiteral("CREATE ") + ((unique || primary) ? QStringLiteral("UNIQUE ") : QString())
                    + QStringLiteral("INDEX ") + SqlValues::quoteIdentifier(index) + QStringLiteral(" ON ")
                    + SqlValues::quoteIdentifier(table) + QStringLiteral(" (")
                    + columns.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

bool SchemaSync::updateDb(const QSqlDatabase& target, const QString& templatePath)
{
    // The template is opened read-only, so the sync cannot change it.
    DbFileConnection source(templatePath, DbOpenMode::ReadOnly);
    if (!source.isOpen()) {
        const QSqlError error = source.openError();
        Prompt::message(
            Strings::replaceParams(QStringLiteral("Es ist ein Fehler beim Öffnen von '%1%' aufgetreten."),
                                   templatePath)
                + QStringLiteral("\n\nFehler ") + errorNumber(error) + QStringLiteral(" - ")
                + errorText(error),
            {},
            Prompt::Icon::Critical);
        Log::note(kSyncPlace,
                  QStringLiteral("Error ") + errorNumber(error),
                  templatePath + QStringLiteral(": ") + errorText(error));
        // A template that cannot be opened is shown, logged and counted as an error, so the result
        // is true.
        return true;
    }

    SyncErrors errors;
    QSqlQuery tables = SqlDatabase::run(
        source.db(),
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
    if (!tables.isActive())
        errors.report(tables.lastError());
    while (tables.next()) {
        const QString name = tables.value(0).toString();
        // SQLite's own tables such as sqlite_sequence, and tables named from "MSys", are not
        // copied.
        if (name.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive)
            || name.startsWith(QStringLiteral("MSys"), Qt::CaseInsensitive))
            continue;
        syncTable(target, source.db(), name, tables.value(1).toString(), errors);
    }
    // The read statement on the template is finished before the connection goes with source.
    tables.finish();
    // The result is true when any step reported an error; the other steps have still run and their
    // changes stay.
    return errors.failed();
}
