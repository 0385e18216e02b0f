// EIB group-address import: an export that holds every group address a gateway can take
// (32768 lines, 128 sections of 256 addresses, UTF-8 and UTF-16), read, split and walked section
// by section, each section imported as a group; and the splitter alone on the same lines. The
// whole import is set against reading the same file line by line with QTextStream (goal: within
// 2 times). Times are the CPU time of the program's thread, the median of a few rounds (a busy
// machine stretches wall time, not that).

#include "Memory.h"
#include "knx/Eibconverter.h"
#include "knx/Eibimport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int Addresses = 32768;
constexpr int SectionSize = 256;

QString ExportText()
{
    QString text;
    for (int a = 0; a < Addresses; ++a) {
        QStringList fields(TEibImport::FieldCount);
        fields[3] = QStringLiteral("Bench project");
        fields[34] = QStringLiteral("Middle %1").arg(a / SectionSize);
        fields[38] = QStringLiteral("Main %1").arg(a / SectionSize);
        fields[39] = QStringLiteral("Sub");
        fields[43] = TEibGroup::FormatGroupAddress(uint16_t(a));
        fields[44] = QStringLiteral("Address \"%1\", lamp").arg(a);
        fields[45] = QStringLiteral("1b");
        for (QString& field : fields)
            field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
        text += fields.join(u',') + QStringLiteral("\r\n");
    }
    return text;
}

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

constexpr int Rounds = 5;

// The median CPU time of a few runs.
double TimeMs(const std::function<void()>& op)
{
    std::vector<double> times;
    for (int round = 0; round < Rounds; ++round) {
        const double start = CpuMs();
        op();
        times.push_back(CpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString text = ExportText();
    const struct {
        const char* Name;
        QByteArray Bytes;
    } files[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-16 LE", QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(text)},
    };
    std::printf("%-10s %-36s %10s %10s\n", "file", "step", "time", "peak");
    for (const auto& file : files) {
        const QString name = dir.filePath(QString::fromLatin1(file.Name).replace(u' ', u'_') + ".csv");
        QFile out(name);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.Bytes) != file.Bytes.size())
            return 1;
        out.close();

        qsizetype streamed = 0;
        const double streamMs = TimeMs([&] {
            QFile in(name);
            in.open(QIODevice::ReadOnly);
            QTextStream stream(&in);
            streamed = 0;
            QString line;
            while (stream.readLineInto(&line))
                streamed += line.size();
        });
        std::printf("%-10s %-36s %7.1f ms\n", file.Name, "QTextStream, line by line", streamMs);

        QStringList lines;
        ResetPeak();
        double ms = TimeMs([&] { lines = ReadEibExportLines(name); });
        std::printf("%-10s %-36s %7.1f ms %7ld KiB\n", file.Name, "read 32768 lines", ms, PeakKiB());

        int fields = 0;
        ms = TimeMs([&] {
            fields = 0;
            for (const QString& line : lines)
                fields += int(SplitEibExportLine(line).size());
        });
        std::printf("%-10s %-36s %7.1f ms %7ld KiB\n", file.Name, "split every line", ms, PeakKiB());

        int sections = 0, groups = 0;
        ResetPeak();
        ms = TimeMs([&] {
            TEibConverter gateway(5);
            TEibImport import;
            sections = 0;
            import.Prepare(name, gateway);
            while (import.ReadNextSection()) {
                import.ImportSection();
                ++sections;
            }
            groups = gateway.Groups.Count();
        });
        std::printf("%-10s %-36s %7.1f ms %7ld KiB\n", file.Name, "read, walk and import 128 sections", ms, PeakKiB());
        std::printf("%-10s %-36s %7.2f x   (goal <= 2)\n", file.Name, "whole import / QTextStream", ms / streamMs);
        if (sections != Addresses / SectionSize || groups != sections || fields != Addresses * 46 || streamed == 0)
            return 2;
    }
    return 0;
}
