// Start-up to a shown main window on the offscreen platform, against an empty Qt main window:
// each round starts a fresh process of this program for either, alternating, and the median of
// the rounds is reported. A round's time runs from the process's own start (before QApplication)
// to the first pass of the event loop after the window is shown.

#include "app/Program.h"
#include "mbus/Mbusparser.h"
#include "platform/Edition.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int Rounds = 9;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One round in this process: prints the milliseconds from the start to the shown window.
int Once(bool ours, int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (ours)
        FixEdition(Edition2025());
    QApplication app(argc, argv);
    double shownMs = -1;
    auto quitWhenShown = [&] {
        QTimer::singleShot(0, &app, [&] {
            shownMs = double(clock.nsecsElapsed()) / 1e6;
            app.quit();
        });
        return QApplication::exec();
    };
    if (ours) {
        MBusParserUnitInit();
        TStartupSteps steps;
        steps.MessageLoop = [&](TwinMain&) { return quitWhenShown(); };
        RunStartup({}, steps);
        MBusParserUnitFinal();
    } else {
        QMainWindow window;
        window.resize(1024, 768);
        window.show();
        quitWhenShown();
    }
    std::printf("%.3f\n", shownMs);
    return shownMs >= 0 ? 0 : 1;
}

double Round(const QString& self, const char* which)
{
    QProcess process;
    process.start(self, {QStringLiteral("--once"), QString::fromLatin1(which)});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    return process.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--once") == 0)
        return Once(std::strcmp(argv[2], "ours") == 0, argc, argv);

    QCoreApplication app(argc, argv);
    // Settings, logs and trace files of the rounds stay in a folder of their own.
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> empty, ours;
    for (int i = 0; i < Rounds; ++i) {
        empty.push_back(Round(self, "empty"));
        ours.push_back(Round(self, "ours"));
    }
    const double e = Median(empty), o = Median(ours);
    std::printf("start-up to a shown window, offscreen, median of %d rounds (fresh process each)\n", Rounds);
    std::printf("empty Qt main window  %8.1f ms (range %.1f..%.1f)\n", e, *std::min_element(empty.begin(), empty.end()),
                *std::max_element(empty.begin(), empty.end()));
    std::printf("Brimlet2025           %8.1f ms (range %.1f..%.1f)\n", o, *std::min_element(ours.begin(), ours.end()),
                *std::max_element(ours.begin(), ours.end()));
    std::printf("ratio                 %8.2f\n", e > 0 ? o / e : 0.0);
    return 0;
}
