// Start-up load of a maker's meter library of 2,000 meters with 20 datapoints each (file read and
// tree fill of the library dialog), then one store into a user library of the same size.
// Prints the time of each step and the peak resident memory while it ran.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <cstdio>
#include <memory>

#include "Memory.h"
#include "mbus/ui/Mbusdatabase.h"
#include "platform/Programfolder.h"

namespace {

constexpr int kManufacturers = 50;
constexpr int kMeters = 2000;
constexpr int kValues = 20;

// A library file as the program writes one.
void WriteLibrary(const QString& path)
{
    QString text;
    QXmlStreamWriter w(&text);
    w.setAutoFormatting(true);
    w.writeStartElement("database");
    w.writeAttribute("type", "MBUS METERS");
    TMBusMeter meter;
    meter.SecondaryAddress = 0x07012C2D12345678ULL;
    for (int v = 0; v < kValues; ++v) {
        TMBusDatapoint* dp = meter.Datapoints.AddDatapoint(int16_t(v));
        dp->Caption = QStringLiteral("Value %1 of the meter").arg(v);
        dp->MBUSDataRecord = 1;
        dp->MBUSDataIndex = v * 6;
        dp->MBDatatype = 11;
    }
    for (int m = 0; m < kMeters; ++m) {
        if (m % (kMeters / kManufacturers) == 0) {
            if (m)
                w.writeEndElement();
            w.writeStartElement("manufacturer");
            w.writeAttribute("name", QStringLiteral("Manufacturer %1").arg(m / (kMeters / kManufacturers)));
        }
        meter.Caption = QStringLiteral("Meter type %1").arg(m);
        w.writeStartElement("meter");
        meter.SaveToXML(w);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)
                   .encode("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + text));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    TScopedProgramFolders folders(temp.filePath("prog"), temp.filePath("user"), "Brimlet2025");
    QDir().mkpath(temp.filePath("prog"));
    QDir().mkpath(temp.filePath("user"));
    WriteLibrary(temp.filePath("prog/mbus_meters.bxl"));
    WriteLibrary(temp.filePath("user/mbus_meters_user.bxl"));
    std::printf("library file: %lld bytes, %d meters of %d datapoints\n",
                QFile(temp.filePath("prog/mbus_meters.bxl")).size(), kMeters, kValues);

    const long before = StatusKiB("VmRSS:");
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    auto dialog = std::make_unique<TwinMBusDatabase>();
    const qint64 loadMs = timer.elapsed();
    std::printf("start-up load of both files (%d meters): %lld ms, peak %ld KiB (+%ld KiB), resident after %ld KiB\n",
                dialog->LibraryMeters.Count(), loadMs, StatusKiB("VmHWM:"), StatusKiB("VmHWM:") - before,
                StatusKiB("VmRSS:"));

    ResetPeak();
    TMBusMeter meter;
    meter.Caption = "stored";
    for (int v = 0; v < kValues; ++v)
        meter.Datapoints.AddDatapoint(int16_t(v));
    timer.restart();
    dialog->Library.StoreMeter(meter, *dialog->UserRoot->Item(0), "stored");
    dialog->Library.SaveToFile();
    std::printf("one store into the user library of %d meters: %lld ms, peak %ld KiB\n", kMeters, timer.elapsed(),
                StatusKiB("VmHWM:"));
    return 0;
}
