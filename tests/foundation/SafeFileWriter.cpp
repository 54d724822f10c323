// A writer to be killed by the tests: opens a SafeFile for each target, goes as far as the named step, says
// "ready" and waits for its end.
//
//     safefile_writer <open|write|finish> <target>...

#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

#include <QByteArray>
#include <QString>

#include "foundation/SafeFile.h"

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QByteArray step = argv[1];
    std::vector<std::unique_ptr<SafeFile>> files;
    const QByteArray chunk(1024 * 1024, 'x');
    for (int i = 2; i < argc; ++i) {
        auto file = std::make_unique<SafeFile>(QString::fromLocal8Bit(argv[i]));
        if (!file->open())
            return 1;
        if (step != "open" && !file->write(chunk))
            return 1;
        if (step == "finish" && !file->finish())
            return 1;
        files.push_back(std::move(file));
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (;;)
        ::pause();
}
