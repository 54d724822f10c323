// Another process beside a test that works on a project database, started with a mode and the path:
// - "instance": holds it as another instance of the program does (its lock file taken, the database and
//   its queue file open and read in WAL mode);
// - "outside": holds it as any other SQLite process does (the database alone, no lock file);
// - "lock": has it current as an instance whose connections are closed at the moment (the lock file alone);
// - "refuse": opens it the way the program does before it uses a file, where a file it may not use is
//   refused with a message; while the message is up it prints "asked" and waits for the line "go", and at
//   the end it prints "accepted" or "refused" and ends;
// - "ask": starts as another instance does and asks whether an instance other than itself has the file
//   current; it prints "alone", "held elsewhere" or "cannot tell: " with the reason, and ends.
// The holding modes print "held" once they hold the file, then read commands a line each: "write NAME" adds
// a project named NAME and prints "written"; "close" or the end of the input closes everything and ends it.

#include <iostream>
#include <string>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include "foundation/Prompter.h"
#include "foundation/SqlDatabase.h"
#include "store/Connections.h"
#include "store/InstanceLock.h"
#include "store/SchemaUpgrade.h"

namespace {

bool readsAll(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery query = SqlDatabase::run(db, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return query.next();
}

/// Says that a message is up and keeps it up until told to go on.
class WaitingPrompter final : public Prompt::Prompter
{
public:
    Prompt::Answer ask(const Prompt::Request& request) override
    {
        std::cout << "asked" << std::endl;
        for (std::string line; std::getline(std::cin, line) && line != "go";) {
        }
        return request.defaultAnswer;
    }

    std::optional<QString> input(const QString&, const QString&, const QString&) override { return {}; }
};

int refuse(const QString& path)
{
    WaitingPrompter prompter;
    Prompt::install(&prompter);
    const bool accepted = SchemaUpgrade::acceptsFile(path);
    Prompt::install(nullptr);
    std::cout << (accepted ? "accepted" : "refused") << std::endl;
    return 0;
}

void serveCommands(const QSqlDatabase& main)
{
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: db_peer instance|outside|lock|refuse|ask PATH\n";
        return 2;
    }
    const std::string mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (mode == "refuse")
        return refuse(path);
    if (mode == "ask") {
        const InstanceLock::Answer answer = InstanceLock(path).ask();
        std::cout << (answer.state == InstanceLock::State::Alone ? std::string("alone")
                      : answer.state == InstanceLock::State::HeldElsewhere
                          ? std::string("held elsewhere")
                          : "cannot tell: " + answer.reason.toStdString())
                  << std::endl;
        return 0;
    }

    const bool instance = mode == "instance" || mode == "lock";
    std::optional<InstanceLock> lock;
    if (instance) {
        // Beside any other instance, as a running instance is; only a lock it cannot take stops it.
        lock.emplace(path);
        if (lock->ask().state == InstanceLock::State::CannotTell) {
            std::cout << "locked-out" << std::endl;
            return 3;
        }
    }
    if (mode == "lock") {
        std::cout << "held" << std::endl;
        serveCommands({});
        return 0;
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
        serveCommands(main);
    }
    SqlDatabase::close(QStringLiteral("main"));
    SqlDatabase::close(QStringLiteral("queue"));
    return 0;
}
