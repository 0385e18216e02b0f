// EIB group-address import: an export that holds every group address a gateway can take
// (32768 lines, 128 sections of 256 addresses, UTF-8 and UTF-16), read, split and walked section
// by section, each section imported as a group; and the splitter alone on the same lines.

#include "Memory.h"
#include "knx/Eibconverter.h"
#include "knx/Eibimport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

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

double TimeMs(const std::function<void()>& op)
{
    QElapsedTimer clock;
    clock.start();
    op();
    return double(clock.nsecsElapsed()) / 1e6;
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

        QStringList lines;
        ResetPeak();
        double ms = TimeMs([&] { lines = ReadEibExportLines(name); });
        std::printf("%-10s %-36s %7.1f ms %7ld KiB\n", file.Name, "read 32768 lines", ms, PeakKiB());

        int fields = 0;
        ms = TimeMs([&] {
            for (const QString& line : lines)
                fields += int(SplitEibExportLine(line).size());
        });
        std::printf("%-10s %-36s %7.1f ms %7ld KiB\n", file.Name, "split every line", ms, PeakKiB());

        TEibConverter gateway(5);
        TEibImport import;
        int sections = 0;
        ResetPeak();
        ms = TimeMs([&] {
            import.Prepare(name, gateway);
            while (import.ReadNextSection()) {
                import.ImportSection();
                ++sections;
            }
        });
        std::printf("%-10s %-36s %7.1f ms %7ld KiB\n", file.Name, "walk and import 128 sections", ms, PeakKiB());
        if (sections != Addresses / SectionSize || gateway.Groups.Count() != sections || fields != Addresses * 46)
            return 2;
    }
    return 0;
}
