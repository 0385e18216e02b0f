// The start-up benchmark's anchor: an empty Qt main window as a program of its own, linked only
// to Qt Widgets. It prints the monotonic clock at the first pass of the event loop after the
// window is shown, as bench_startup's rounds of Brimlet do.

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 768);
    window.show();
    long long shownAt = 0;
    QTimer::singleShot(0, &app, [&] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        shownAt = static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
        app.quit();
    });
    QApplication::exec();
    std::printf("0 %lld\n", shownAt);
    return 0;
}
