// BIG IO register map page: rebuilding the 64DI page (649 rows) with the page shown on the
// offscreen platform, and switching between a 64DI and an 8RTD module (368 rows, the channel
// group filled), each rebuild followed by a synchronous repaint of the page.

#include "comm/ui/Registerlist.h"
#include "io/Bigioconverter.h"
#include "io/ui/Bigiopage.h"
#include "support/RecordingPageHost.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Median and best of a number of runs, in ms.
void Measure(const char* what, int runs, const std::function<void()>& op)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        op();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-40s %5d runs  median %8.2f ms  best %8.2f ms\n", what, runs, times[times.size() / 2], times.front());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TRecordingPageHost host;
    TBIGIOConverter inputs(74);
    TBIGIOConverter temperatures(41);
    TBIGIOPage page(host, nullptr);
    host.Shown = &page;
    page.resize(1280, 860);
    page.show();

    host.Selected = &inputs;
    page.Fill();
    app.processEvents();
    Measure("rebuild 64DI (649 rows) + repaint", 50, [&] {
        page.Fill();
        page.repaint();
    });
    std::printf("rows: %d\n", page.List().RowCount());

    bool toRtd = true;
    Measure("switch 64DI <-> 8RTD + repaint", 50, [&] {
        host.Selected = toRtd ? &temperatures : &inputs;
        toRtd = !toRtd;
        page.Fill();
        page.repaint();
    });
    return 0;
}
