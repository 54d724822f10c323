#include "foundation/platform/DetachedProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

namespace {

Error systemError(int code)
{
    return Error{code, QString::fromLocal8Bit(std::strerror(code))};
}

/// Writes the error number into the report pipe; nothing else is safe to call in a forked child.
void report(int pipe, int code)
{
    [[maybe_unused]] const ssize_t written = ::write(pipe, &code, sizeof code);
}

/// In the forked child: starts the program in a grandchild and ends at once, so the program belongs to
/// the system and no one has to wait for it. Only calls that are safe after a fork.
[[noreturn]] void runIntermediate(char* const* argv, int reportPipe)
{
    ::setsid();
    const pid_t program = ::fork();
    if (program == 0) {
        // The program starts with no signal blocked and the usual broken-pipe behaviour.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::execvp(argv[0], argv);
        report(reportPipe, errno);
        ::_exit(127);
    }
    if (program < 0)
        report(reportPipe, errno);
    ::_exit(0);
}

} // namespace

Result<void> DetachedProcess::start(const QString& program, const QStringList& arguments)
{
    // Everything the children need is made before the fork.
    std::vector<QByteArray> words;
    words.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The report pipe closes on a successful exec; an error number arrives through it otherwise.
    int reportPipe[2];
    if (::pipe2(reportPipe, O_CLOEXEC) != 0)
        return systemError(errno);
    const pid_t child = ::fork();
    if (child == 0)
        runIntermediate(argv.data(), reportPipe[1]);
    const int forkError = errno;
    ::close(reportPipe[1]);
    if (child < 0) {
        ::close(reportPipe[0]);
        return systemError(forkError);
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int code = 0;
    ssize_t got = 0;
    do {
        got = ::read(reportPipe[0], &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    ::close(reportPipe[0]);
    if (got == ssize_t(sizeof code))
        return systemError(code);
    return {};
}
