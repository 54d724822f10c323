// Build tool: turns the schema script into the template database that ships beside the program.
// Usage: quarrimondel_make_template <schema.sql> <Quarrimondel_Default.db3>

#include <cstdio>

#include <QCoreApplication>
#include <QFile>

#include "foundation/SchemaSync.h"
#include "foundation/SqlDatabase.h"

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "quarrimondel_make_template: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage: quarrimondel_make_template <schema.sql> <output.db3>"));
    const QString schemaPath = args.at(1);
    const QString outputPath = args.at(2);

    QFile schema(schemaPath);
    if (!schema.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + schemaPath);
    const QString script = QString::fromUtf8(schema.readAll());

    // Built under a work name and renamed at the end, so that a failed build leaves no half template.
    const QString workPath = outputPath + QStringLiteral(".tmp");
    QFile::remove(workPath);
    {
        DbFileConnection file(workPath, DbOpenMode::Create);
        if (!file.isOpen())
            return fail(QStringLiteral("cannot create ") + workPath + QStringLiteral(": ")
                        + file.openError().text());
        const QSqlError error = SchemaSync::executeScript(file.db(), script);
        if (error.isValid()) {
            file.close();
            QFile::remove(workPath);
            return fail(schemaPath + QStringLiteral(": ") + error.text());
        }
        // The template is read from a folder that may be read-only: no WAL files beside it.
        SqlDatabase::run(file.db(), QStringLiteral("PRAGMA journal_mode = DELETE"));
    }
    QFile::remove(outputPath);
    if (!QFile::rename(workPath, outputPath))
        return fail(QStringLiteral("cannot write ") + outputPath);
    return 0;
}
