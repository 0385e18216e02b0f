// Save and load of a large project: M-Bus gateways (250 unless the first argument gives another
// number) with 8 meters of 16 values each. Prints the time of each step and the peak resident
// memory while it ran, then the CPU time of each step.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Memory.h"
#include "Projectbuild.h"

namespace {

int kConverters = 250;
constexpr int kMeters = 8;
constexpr int kValues = 16;

// CPU time of the process in ms: on a shared machine the wall time of a step also holds the time
// other processes had the core.
long long CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::atoi(argv[1]) > 0)
        kConverters = std::atoi(argv[1]);
    QTemporaryDir dir;
    const QString path = dir.filePath("large.bpj");
    const long baseline = CurrentKiB();
    QElapsedTimer timer;

    TProjectTree tree;
    tree.Logging = nullptr;
    ResetPeak();
    timer.start();
    long long cpu = CpuMs();
    FillMBusProject(tree, kConverters, kMeters, kValues);
    const qint64 buildMs = timer.elapsed();
    const long long buildCpu = CpuMs() - cpu;
    const long buildPeak = PeakKiB();

    tree.SetFileName(path);
    const long builtKiB = CurrentKiB();
    ResetPeak();
    timer.restart();
    cpu = CpuMs();
    tree.SaveToFile();
    const qint64 saveMs = timer.elapsed();
    const long long saveCpu = CpuMs() - cpu;
    const long savePeak = PeakKiB();
    const qint64 bytes = QFile(path).size();

    const long beforeLoad = CurrentKiB();
    TProjectTree loaded;
    loaded.Logging = nullptr;
    loaded.SetFileName(path);
    ResetPeak();
    timer.restart();
    cpu = CpuMs();
    const bool ok = loaded.LoadFromFile();
    const qint64 loadMs = timer.elapsed();
    const long long loadCpu = CpuMs() - cpu;
    const long loadPeak = PeakKiB();

    int values = 0;
    for (int i = 0; i < loaded.GetConverterCount(); ++i)
        values += dynamic_cast<TMBusConverter*>(loaded.GetConverter(i))->Meters.CountDatapoints();

    std::printf("project file: %d converters, %d meters, %d values (loaded %s: %d converters, %d values)\n",
                kConverters, kConverters * kMeters, kConverters * kMeters * kValues, ok ? "ok" : "FAILED",
                loaded.GetConverterCount(), values);
    std::printf("file size     %lld bytes\n", static_cast<long long>(bytes));
    std::printf("build         %lld ms, peak RSS %ld KiB (start %ld KiB)\n", static_cast<long long>(buildMs), buildPeak, baseline);
    std::printf("save          %lld ms, peak RSS %ld KiB (+%ld KiB over the built project)\n",
                static_cast<long long>(saveMs), savePeak, savePeak - builtKiB);
    std::printf("load          %lld ms, peak RSS %ld KiB (+%ld KiB over the state before loading)\n",
                static_cast<long long>(loadMs), loadPeak, loadPeak - beforeLoad);
    std::printf("cpu time      build %lld ms, save %lld ms, load %lld ms\n", buildCpu, saveCpu, loadCpu);
    return ok ? 0 : 1;
}
