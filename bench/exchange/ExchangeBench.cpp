// Exchange file reader benchmark: checks and reads exchange files at one size and at twice that size and
// prints the CPU seconds, the ratio of the two (linear: at most 2.2) and the peak memory above the start of
// each run (bounded: at most 64 MiB, whatever the file's size). The files:
//   - a plain export of many URL records (100 MB and 200 MB at scale 100),
//   - one record of 1.6 MB and 3.2 MB whose fields never end (each opening tag has its end missing),
//   - one record of 1.6 MB and 3.2 MB that is all "<" and tag names without ">",
//   - one record of 1.6 MB and 3.2 MB of fields whose text repeats the start of their closing tag.
//
//   exchange_bench [scale in percent]

#include <cstdio>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "store/ExchangeFile.h"
#include "support/CpuTime.h"
#include "support/PeakMemory.h"

namespace {

constexpr double kLinearRatio = 2.2;
constexpr qint64 kMemoryBound = 64 * 1024 * 1024;

struct Run
{
    double cpu = 0;
    qint64 records = 0;
    qint64 memoryAbove = 0;
};

/// Writes the file piece by piece: the benchmark itself holds no whole file.
void writeFile(const QString& path,
               qint64 bytes,
               const QByteArray& head,
               const QByteArray& piece,
               const QByteArray& tail)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(head);
    for (qint64 written = 0; written < bytes; written += piece.size())
        file.write(piece);
    file.write(tail);
}

Run readAll(const QString& path)
{
    resetPeakMemory();
    const qint64 before = peakMemory();
    const double cpuBefore = cpuSeconds();
    Run run;
    const ExchangeContent content = ExchangeFile::read(path);
    for (const char* section : {"Projects", "URLBan", "URLs"}) {
        content.forEachRecord(QString::fromLatin1(section), [&run](const ExchangeRecord& record) {
            run.records += record.fields.isEmpty() ? 0 : 1;
        });
    }
    run.cpu = cpuSeconds() - cpuBefore;
    run.memoryAbove = peakMemory() - before;
    return run;
}

struct Shape
{
    const char* name;
    qint64 bytes;
    QByteArray head;
    QByteArray piece;
    QByteArray tail;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double scale = argc > 1 ? QByteArray(argv[1]).toDouble() / 100.0 : 1.0;
    QTemporaryDir folder;
    const QByteArray open = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QuarrimondelProject>\r\n";
    const QByteArray close = "</QuarrimondelProject>\r\n";
    const QByteArray record =
        "    <RECORD>\r\n      <FullURL>S:http://www.example.com/folder/page.html</FullURL>\r\n"
        "      <Include>B:1</Include>\r\n      <Priority>N:0.5</Priority>\r\n"
        "      <DateLastChange>D:2007-12-28T14:05:09+00:00</DateLastChange>\r\n"
        "      <Title>S:A page &amp; its title</Title>\r\n    </RECORD>\r\n";
    const Shape shapes[] = {
        {"plain export, URL records",
         qint64(100e6 * scale),
         open + "  <TABLE Name=\"URLS\">\r\n",
         record,
         "  </TABLE>\r\n" + close},
        {"fields that never end",
         qint64(1.6e6 * scale),
         open + "<TABLE Name=\"URLBan\"><RECORD>",
         "<Url>S:abc",
         "</RECORD></TABLE>" + close},
        {"tags that never close",
         qint64(1.6e6 * scale),
         open + "<TABLE Name=\"URLBan\"><RECORD><Url>S:",
         "<Url<Url<Url",
         "</Url></RECORD></TABLE>" + close},
        {"closing-tag starts in the text",
         qint64(1.6e6 * scale),
         open + "<TABLE Name=\"URLBan\"><RECORD><ParamTextLongName>S:",
         "</ParamTextLongNam",
         "</ParamTextLongName></RECORD></TABLE>" + close},
    };

    bool allPassed = true;
    std::printf("%-32s %12s %10s %10s %8s %14s %14s\n",
                "file",
                "bytes",
                "cpu 1x s",
                "cpu 2x s",
                "ratio",
                "mem 1x MiB",
                "mem 2x MiB");
    for (const Shape& shape : shapes) {
        const QString single = folder.filePath(QStringLiteral("single.xml"));
        const QString twice = folder.filePath(QStringLiteral("twice.xml"));
        writeFile(single, shape.bytes, shape.head, shape.piece, shape.tail);
        writeFile(twice, 2 * shape.bytes, shape.head, shape.piece, shape.tail);
        const Run one = readAll(single);
        const Run two = readAll(twice);
        QFile::remove(single);
        QFile::remove(twice);
        const double ratio = one.cpu > 0 ? two.cpu / one.cpu : 0;
        const bool linear = one.cpu < 0.05 || ratio <= kLinearRatio;
        const bool bounded = one.memoryAbove <= kMemoryBound && two.memoryAbove <= kMemoryBound;
        allPassed = allPassed && linear && bounded;
        std::printf("%-32s %12lld %10.3f %10.3f %8.2f %14.1f %14.1f  %s\n",
                    shape.name,
                    static_cast<long long>(shape.bytes),
                    one.cpu,
                    two.cpu,
                    ratio,
                    double(one.memoryAbove) / 1048576.0,
                    double(two.memoryAbove) / 1048576.0,
                    linear && bounded ? "ok" : "OVER TARGET");
    }
    std::printf("target: ratio <= %.1f (linear), peak memory above start <= %lld MiB\n",
                kLinearRatio,
                static_cast<long long>(kMemoryBound / 1048576));
    return allPassed ? 0 : 1;
}
