/*
 * Writes a trusted server pin into one project's stored FTP settings: it reads the FtpSettings
 * column of the project's row, adds the pin through FtpSettings::withPin and writes the whole text
 * back.
 */
#include "publish/ProjectPinStore.h"

#include "foundation/SqlValues.h"
#include "publish/FtpSettings.h"
#include "store/Connections.h"

ProjectPinStore::ProjectPinStore(qint32 projectId)
    : m_projectId(projectId)
{
}

Result<void> ProjectPinStore::keep(const QString& pin)
{
    const QSqlDatabase db = Connections::main();
    if (!db.isOpen())
        return Error{0, QStringLiteral("no project database is open")};
    const QString stored = SqlValues::nzString(Connections::scalar(
        db, QStringLiteral("SELECT FtpSettings FROM [TAB]Projects WHERE ProjectId = ?"), {m_projectId}));
    const QString updated = FtpSettings(stored).withPin(pin).serialText();
    const Result<int> written =
        Connections::write(db,
                           QStringLiteral("UPDATE [TAB]Projects SET FtpSettings = ? WHERE ProjectId = ?"),
                           {updated, m_projectId});
    if (!written)
        return written.error();
    // Exactly one changed row is expected; zero means there is no row with this project id.
    if (*written != 1)
        return Error{0, QStringLiteral("project %1 not found").arg(m_projectId)};
    return {};
}
