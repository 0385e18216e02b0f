// Start-up to a shown main window on the offscreen platform, against an empty Qt main window:
// each round starts a fresh process for each, alternating, and the median of the rounds is
// reported. The goal's measure is the time from the moment the parent asks for the process to
// the window's first painted frame (what a user waits for: loading the program and its libraries
// included); its anchor is an empty main window in a program of its own
// (bench_empty_window, linked only to Qt Widgets). The same empty window shown by this program,
// and the times from the process's own start (before QApplication), are reported beside it: they
// tell loading apart from start-up work. Each child reads the monotonic clock when its main
// window's first frame is complete (bench/Firstframe.h); the parent reads it before it starts the
// child. Brimlet reads the font configuration on a second thread while it starts: run it on two
// cores or more (`taskset -c 0,1`) for the figure a user's machine gives.
//
// The second figure: how the window answers input after its first frame with a large meter
// library in place (2,000 meters in each group's maker file, made by the benchmark). From the
// first frame on, a second thread posts an input to the window's thread every millisecond; the
// longest any input waited to be taken is reported (the goal: <= 100 ms), with the time until
// the libraries' dialogs hold every meter and the serial ports are listed.

#include "Firstframe.h"
#include "app/Main.h"
#include "app/Program.h"
#include "mbus/Mbusparser.h"
#include "mbus/ui/Mbusdatabase.h"
#include "mbus/ui/Mbusdatabase2020.h"
#include "platform/Edition.h"
#include "platform/Programfolder.h"
#include "platform/Xmldocument.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int DefaultRounds = 15;

struct TRound {
    double OwnMs = -1;     // from the child's own start
    double LaunchMs = -1;  // from the parent's start call
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One round in this process: prints the milliseconds from its start to the shown window and the
// monotonic clock at that moment.
int Once(bool ours, int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (ours)
        BeginProgram(Edition2025());
    QApplication app(argc, argv);
    double shownMs = -1;
    long long shownAt = 0;
    const auto painted = [&](long long at) {
        shownAt = at;
        shownMs = double(clock.nsecsElapsed()) / 1e6;
        app.quit();
    };
    if (ours) {
        MBusParserUnitInit();
        TStartupSteps steps;
        steps.MessageLoop = [&](TwinMain& window) {
            TFirstFrame frame(window, painted);
            return QApplication::exec();
        };
        RunStartup({}, steps);
        MBusParserUnitFinal();
    } else {
        QMainWindow window;
        window.resize(1100, 760);   // the size Brimlet's main window opens with
        TFirstFrame frame(window, painted);
        window.show();
        QApplication::exec();
    }
    std::printf("%.3f %lld\n", shownMs, shownAt);
    return shownMs >= 0 ? 0 : 1;
}

constexpr int LibraryMeters = 2000;
constexpr int ValuesPerMeter = 25;

// A maker's library file of the group with LibraryMeters meters, as the program writes them.
bool WriteLibrary(const QString& path)
{
    QString xml;
    TXmlWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartElement(QStringLiteral("database"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("MBUS METERS"));
    for (int m = 0; m < LibraryMeters; ++m) {
        if (m % 100 == 0) {
            if (m > 0)
                w.writeEndElement();
            w.writeStartElement(QStringLiteral("manufacturer"));
            w.writeAttribute(QStringLiteral("name"), QStringLiteral("Maker %1").arg(m / 100));
        }
        TMBusMeter meter;
        meter.Caption = QStringLiteral("Meter type %1").arg(m);
        meter.Manufacturer = QStringLiteral("KAM");
        meter.SecondaryAddress = 0x07012C2D00000000ULL + uint64_t(m);
        for (int v = 0; v < ValuesPerMeter; ++v) {
            TMBusDatapoint* point = meter.Datapoints.AddDatapoint(int16_t(v));
            point->Caption = QStringLiteral("Energy tariff %1").arg(v);
            point->MBUSDataRecord = v + 1;
            point->MBDatatype = 11;
        }
        w.writeStartElement(QStringLiteral("meter"));
        meter.SaveToXML(w);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") + xml;
    const QByteArray bytes = QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(text);
    return file.write(bytes) == bytes.size();
}

// An input for the window's thread, stamped when it was posted.
class TProbe : public QEvent {
public:
    explicit TProbe(long long postedAt) : QEvent(QEvent::User), PostedAt(postedAt) {}
    long long PostedAt;
};

class TProbeTaker : public QObject {
public:
    long long LongestNs = 0;
    long long FirstAnsweredAt = 0;

protected:
    void customEvent(QEvent* event) override
    {
        const long long now = FirstFrameMonotonicNs();
        if (!FirstAnsweredAt)
            FirstAnsweredAt = now;
        LongestNs = std::max(LongestNs, now - static_cast<TProbe*>(event)->PostedAt);
    }
};

bool LibrariesIn()
{
    for (TwinMBusDatabase* library : {winMBusDatabase, static_cast<TwinMBusDatabase*>(winMBusDatabase2020)})
        if (!library || library->LibraryMeters.Count() < LibraryMeters)
            return false;
    return true;
}

// One round with the library in the folder: prints the first frame (ms from the process's
// start), the first input's answer after it, the longest wait of an input and the time until the
// libraries and the serial ports are in (ms from the first frame).
int OnceWithLibrary(const QString& folder, int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BeginProgram(Edition2025());
    QApplication app(argc, argv);
    const TScopedProgramFolders folders(folder, folder + QStringLiteral("/user"));
    TProbeTaker taker;
    std::atomic<bool> probing{false};
    std::thread prober;
    double shownMs = -1;
    long long shownAt = 0, inAt = 0;
    MBusParserUnitInit();
    TStartupSteps steps;
    steps.MessageLoop = [&](TwinMain& window) {
        TFirstFrame frame(window, [&](long long at) {
            shownAt = at;
            shownMs = double(clock.nsecsElapsed()) / 1e6;
            probing = true;
            prober = std::thread([&] {
                while (probing) {
                    QCoreApplication::postEvent(&taker, new TProbe(FirstFrameMonotonicNs()));
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        });
        QTimer done;
        QObject::connect(&done, &QTimer::timeout, [&] {
            if (shownAt && !inAt && LibrariesIn() && !window.ComPortListPending) {
                inAt = FirstFrameMonotonicNs();
                // A little longer, for what comes right after.
                QTimer::singleShot(200, &app, [&] { app.quit(); });
            }
        });
        done.start(1);
        QTimer::singleShot(60000, &app, [&] { app.quit(); });
        const int result = QApplication::exec();
        probing = false;
        if (prober.joinable())
            prober.join();
        return result;
    };
    RunStartup({}, steps);
    MBusParserUnitFinal();
    if (!inAt)
        return 1;
    std::printf("%.3f %.3f %.3f %.3f\n", shownMs, double(taker.FirstAnsweredAt - shownAt) / 1e6, double(taker.LongestNs) / 1e6,
                double(inAt - shownAt) / 1e6);
    return 0;
}

TRound Round(const QString& program, const QStringList& arguments)
{
    QProcess process;
    const int64_t startedAt = FirstFrameMonotonicNs();
    process.start(program, arguments);
    TRound round;
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return round;
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 2)
        return round;
    round.OwnMs = fields[0].toDouble();
    round.LaunchMs = double(fields[1].toLongLong() - startedAt) / 1e6;
    return round;
}

void Report(const char* what, const std::vector<double>& v)
{
    std::printf("%-46s %8.1f ms (range %.1f..%.1f)\n", what, Median(v), *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--once") == 0)
        return Once(std::strcmp(argv[2], "ours") == 0, argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--once") == 0 && std::strcmp(argv[2], "library") == 0)
        return OnceWithLibrary(QString::fromLocal8Bit(argv[3]), argc, argv);

    QCoreApplication app(argc, argv);
    // An optional first argument sets the number of rounds (a noisy machine wants more).
    const int Rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : DefaultRounds;
    const QString self = QCoreApplication::applicationFilePath();
    const QString anchor = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_empty_window");
    if (!QFileInfo(anchor).isExecutable()) {
        std::fprintf(stderr, "%s is missing: build the target bench_empty_window\n", qPrintable(anchor));
        return 1;
    }
    // Settings, logs and trace files of the rounds stay in a folder of their own.
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    std::vector<double> anchorLaunch, emptyOwn, oursOwn, emptyLaunch, oursLaunch;
    for (int i = 0; i < Rounds; ++i) {
        const TRound a = Round(anchor, {});
        const TRound e = Round(self, {QStringLiteral("--once"), QStringLiteral("empty")});
        const TRound o = Round(self, {QStringLiteral("--once"), QStringLiteral("ours")});
        if (a.LaunchMs < 0 || e.LaunchMs < 0 || o.LaunchMs < 0) {
            std::fprintf(stderr, "a round failed\n");
            return 1;
        }
        anchorLaunch.push_back(a.LaunchMs);
        emptyOwn.push_back(e.OwnMs);
        emptyLaunch.push_back(e.LaunchMs);
        oursOwn.push_back(o.OwnMs);
        oursLaunch.push_back(o.LaunchMs);
    }
    const auto ratio = [](const std::vector<double>& ours, const std::vector<double>& empty) {
        const double e = Median(empty);
        return e > 0 ? Median(ours) / e : 0.0;
    };
    std::printf("start-up to a shown window, offscreen, median of %d rounds (fresh process each), %d core(s)\n", Rounds,
                QThread::idealThreadCount());
    std::printf("from the parent's start call (loading included):\n");
    Report("  empty Qt main window, a program of its own", anchorLaunch);
    Report("  empty Qt main window, shown by this program", emptyLaunch);
    Report("  Brimlet2025", oursLaunch);
    std::printf("  ratio to the empty window's own program      %8.2f   (the goal: <= 2.0)\n", ratio(oursLaunch, anchorLaunch));
    // Each round starts the programs one after the other: the ratio within a round is free of the
    // machine's slower and faster spells, which the medians above mix.
    std::vector<double> roundRatios;
    for (size_t i = 0; i < oursLaunch.size(); ++i)
        roundRatios.push_back(oursLaunch[i] / anchorLaunch[i]);
    std::printf("  the same, median of the rounds' own ratios   %8.2f   (range %.2f..%.2f)\n", Median(roundRatios),
                *std::min_element(roundRatios.begin(), roundRatios.end()),
                *std::max_element(roundRatios.begin(), roundRatios.end()));
    std::printf("  ratio to the empty window of this program    %8.2f\n", ratio(oursLaunch, emptyLaunch));
    std::printf("from the process's own start (before QApplication):\n");
    Report("  empty Qt main window, shown by this program", emptyOwn);
    Report("  Brimlet2025", oursOwn);
    std::printf("  ratio                                        %8.2f\n", ratio(oursOwn, emptyOwn));

    // The window after its first frame, with 2 x 2,000 meters in the libraries.
    const QString library = dir.filePath(QStringLiteral("library"));
    QDir().mkpath(library + QStringLiteral("/user"));
    if (!WriteLibrary(library + QStringLiteral("/mbus_meters.bxl"))
        || !WriteLibrary(library + QStringLiteral("/mbus_meters2020.bxl"))) {
        std::fprintf(stderr, "cannot write the library files\n");
        return 1;
    }
    std::vector<double> frameMs, firstAnswerMs, longestMs, inMs;
    for (int i = 0; i < Rounds; ++i) {
        QProcess process;
        process.start(self, {QStringLiteral("--once"), QStringLiteral("library"), library});
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            std::fprintf(stderr, "a library round failed\n");
            return 1;
        }
        const QList<QByteArray> f = process.readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 4)
            return 1;
        frameMs.push_back(f[0].toDouble());
        firstAnswerMs.push_back(f[1].toDouble());
        longestMs.push_back(f[2].toDouble());
        inMs.push_back(f[3].toDouble());
    }
    std::printf("with %d meters in each of the two libraries, median of %d rounds:\n", LibraryMeters, Rounds);
    Report("  first frame, from the process's own start", frameMs);
    Report("  first input answered, after the first frame", firstAnswerMs);
    Report("  longest wait of an input (goal: <= 100 ms)", longestMs);
    Report("  libraries and serial ports in, after it", inMs);
    return 0;
}
