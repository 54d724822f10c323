// Another process beside a test that holds a project database in WAL mode, as another instance of the
// program does (its lock file taken, the database and its queue file open and read) or as any other SQLite
// process does (the database alone, no lock file). Arguments: "instance" or "outside", and the path.
// It prints "held" once it holds the file, then reads commands a line each: "write NAME" adds a project
// named NAME and prints "written"; "close" or the end of the input closes everything and ends it.

#include <iostream>
#include <string>

#include <QCoreApplication>
#include <QLockFile>
#include <QSqlError>
#include <QSqlQuery>

#include "foundation/SqlDatabase.h"
#include "store/Connections.h"

namespace {

bool readsAll(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery query = SqlDatabase::run(db, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return query.next();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: db_peer instance|outside PATH\n";
        return 2;
    }
    const bool instance = std::string(argv[1]) == "instance";
    const QString path = QString::fromLocal8Bit(argv[2]);

    QLockFile lock(Connections::lockFileFor(path));
    lock.setStaleLockTime(0);
    if (instance && !lock.tryLock(0)) {
        std::cout << "locked-out" << std::endl;
        return 3;
    }
    {
        const QSqlDatabase main = SqlDatabase::open(QStringLiteral("main"), path, DbOpenMode::ReadWrite);
        const QSqlDatabase queue = instance ? SqlDatabase::open(QStringLiteral("queue"),
                                                                Connections::queueFileFor(path),
                                                                DbOpenMode::ReadWrite)
                                            : QSqlDatabase();
        if (!readsAll(main, QStringLiteral("Projects"))
            || (instance && !readsAll(queue, QStringLiteral("CrawlerQueue")))) {
            std::cout << "failed " << main.lastError().text().toStdString() << std::endl;
            return 4;
        }
        std::cout << "held" << std::endl;
        for (std::string line; std::getline(std::cin, line) && line != "close";) {
            if (line.rfind("write ", 0) != 0)
                continue;
            const QSqlQuery added =
                SqlDatabase::run(main,
                                 QStringLiteral("INSERT INTO Projects (ProjectName) VALUES (?)"),
                                 {QString::fromStdString(line.substr(6))});
            std::cout << (added.lastError().isValid() ? "failed " + added.lastError().text().toStdString()
                                                      : std::string("written"))
                      << std::endl;
        }
    }
    SqlDatabase::close(QStringLiteral("main"));
    SqlDatabase::close(QStringLiteral("queue"));
    return 0;
}
