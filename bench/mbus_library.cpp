// Start-up load of a maker's meter library of 2,000 meters with 20 datapoints each (file read and
// tree fill of the library dialog), then one store into a user library of the same size, set
// against one read of that file (every token, from the disk) plus one write of a file as large
// (through the same file writer): the store reads the file once and copies it as it goes, so it
// should cost little more than the two (goal: at most 1.1 times). Times are the CPU time of the
// program's thread (a busy machine stretches wall time, not that), the median of a few rounds;
// memory is the peak above what was resident before the store (goal: below twice the file).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <malloc.h>
#include <functional>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "Memory.h"
#include "mbus/ui/Mbusdatabase.h"
#include "platform/Programfolder.h"
#include "platform/Xmldocument.h"

namespace {

constexpr int kManufacturers = 50;
constexpr int kMeters = 2000;
constexpr int kValues = 20;

// The body of a library file as the program writes one.
void WriteBody(TXmlWriter& w, const std::function<void()>& afterMeter = {})
{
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
        if (afterMeter)
            afterMeter();
    }
    w.writeEndElement();
    w.writeEndElement();
}

void WriteLibrary(const QString& path)
{
    QString text;
    TXmlWriter w(&text);
    w.setAutoFormatting(true);
    WriteBody(w);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)
                   .encode("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + text));
}

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One read of the file: every token, straight from the disk.
void ReadOnce(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QXmlStreamReader r(&file);
    qint64 tokens = 0;
    while (!r.atEnd()) {
        r.readNext();
        ++tokens;
    }
    if (r.hasError() || tokens == 0)
        std::printf("read failed: %s\n", qPrintable(r.errorString()));
}

// One write of a file as large, through the program's file writer.
void WriteOnce(const QString& path)
{
    TXmlFileWriter file;
    file.BeginFile(path);
    WriteBody(file.Writer(), [&file] { file.Flush(1 << 16); });
    file.SaveToFile(path);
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

    constexpr int kRounds = 5;
    const QString userFile = temp.filePath("user/mbus_meters_user.bxl");
    const qint64 fileBytes = QFile(userFile).size();
    std::vector<double> reads, writes, stores, storeWalls;
    long peakAbove = 0;
    TMBusMeter meter;
    meter.Caption = "stored";
    for (int v = 0; v < kValues; ++v)
        meter.Datapoints.AddDatapoint(int16_t(v));
    for (int round = 0; round < kRounds; ++round) {
        double start = CpuMs();
        ReadOnce(userFile);
        reads.push_back(CpuMs() - start);

        start = CpuMs();
        WriteOnce(temp.filePath("user/written.bxl"));
        writes.push_back(CpuMs() - start);

        // Memory freed by the steps before goes back first, so that the store cannot hide its own
        // allocations in it.
        malloc_trim(0);
        const long resident = StatusKiB("VmRSS:");
        ResetPeak();
        timer.restart();
        start = CpuMs();
        dialog->Library.StoreMeter(meter, *dialog->UserRoot->Item(0), "stored");
        dialog->Library.SaveToFile();
        stores.push_back(CpuMs() - start);
        storeWalls.push_back(double(timer.elapsed()));
        peakAbove = std::max(peakAbove, StatusKiB("VmHWM:") - resident);
    }
    const double read = Median(reads), write = Median(writes), store = Median(stores);
    std::printf("one read of the user library (%lld bytes): %.0f ms CPU\n", fileBytes, read);
    std::printf("one write of a library as large: %.0f ms CPU\n", write);
    std::printf("one store into the user library of %d meters: %.0f ms CPU (%.0f ms wall), "
                "%.2f x (one read + one write), goal <= 1.10\n",
                kMeters, store, Median(storeWalls), store / (read + write));
    std::printf("peak memory of the store above the resident before it: %ld KiB, %.2f x the file size, goal < 2\n",
                peakAbove, double(peakAbove) * 1024.0 / double(fileBytes));
    return 0;
}
