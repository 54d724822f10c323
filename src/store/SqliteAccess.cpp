/*
 * Implements the SQLite access helpers: gets the raw connection from Qt's driver, prepares
 * statements with the table marker removed, and reads column values and binds parameters as
 * QVariant. These helpers work on handles that Qt's connection still owns.
 */
#include "store/SqliteAccess.h"

#include <QSqlDriver>

#include "store/Connections.h"

sqlite3* SqliteAccess::handleOf(const QSqlDatabase& db)
{
    if (!db.isOpen() || db.driver() == nullptr)
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // Qt's SQLite driver gives its handle as a QVariant named "sqlite3*"; any other type name
    // means another driver, so null comes back.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

SqliteAccess::Statement SqliteAccess::prepare(sqlite3* connection, const QString& sql, QString& error)
{
    const QByteArray text = Connections::stripTableMarker(sql).toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(connection));
        // When SQLite gives no message, a fixed text is used, so the caller always has something
        // to show.
        if (error.trimmed().isEmpty())
            error = QStringLiteral("The URL list could not be read");
        sqlite3_finalize(raw);
        return {};
    }
    return Statement(raw);
}

QVariant SqliteAccess::columnValue(sqlite3_stmt* statement, int column, TextForm form)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    // Text and blob columns both land here; the size is read after the text call so that it counts
    // the UTF-8 bytes.
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        const int size = sqlite3_column_bytes(statement, column);
        if (form == TextForm::Utf8)
            return QVariant(QByteArray(text, size));
        return QVariant(QString::fromUtf8(text, size));
    }
    }
}

bool SqliteAccess::bind(sqlite3_stmt* statement, int parameter, const QVariant& value)
{
    // Null is checked before the type, so a null Int value binds NULL rather than 0.
    if (value.isNull())
        return sqlite3_bind_null(statement, parameter) == SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        return sqlite3_bind_int64(statement, parameter, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, parameter, value.toDouble()) == SQLITE_OK;
    // Any other type, such as a QDateTime, goes in as its string form; SQLITE_TRANSIENT makes
    // SQLite copy the bytes, because `text` is destroyed when this function returns.
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(statement, parameter, text.constData(), int(text.size()), SQLITE_TRANSIENT)
               == SQLITE_OK;
    }
    }
}
