// The start-up benchmark's anchor: an empty Qt main window as a program of its own, linked only
// to Qt Widgets. It prints the monotonic clock when the window has painted its first frame, as
// bench_startup's rounds of Brimlet do.

#include "../Firstframe.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1100, 760);   // the size Brimlet's main window opens with
    long long shownAt = 0;
    TFirstFrame frame(window, [&](long long at) {
        shownAt = at;
        app.quit();
    });
    window.show();
    QApplication::exec();
    std::printf("0 %lld\n", shownAt);
    return shownAt > 0 ? 0 : 1;
}
