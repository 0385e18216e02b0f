// One test-mode tick of the DALI gateway page per tab over Modbus TCP: the whole tick (open with
// read-back, the tab's reads, the list rebuilt, close) against the floor of the same requests
// made directly, without the page.

#include "Daligateway.h"
#include "comm/Devicesession.h"
#include "dali/Daliconverter.h"
#include "dali/Dalitestpage.h"
#include "dali/ui/Dalipage.h"
#include "support/DaliBus.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Time(const std::function<void()>& work)
{
    std::vector<double> runs;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return Median(runs);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir; // the DALI trace goes here
    QDir::setCurrent(dir.path());

    TBenchDaliGateway line;
    TDaliConverter& dali = line.Dali;

    TRecordingPageHost host;
    host.Selected = &dali;
    TDaliPage page(host, nullptr);
    host.Shown = &page;
    page.Fill();

    struct TTab {
        const char* Name;
        QWidget* Tab;
        std::function<void()> Floor;
    };
    const TTab tabs[] = {
        {"General", page.tabDALIGeneral, [&] { TDeviceSession s(dali); dali.Open(false); }},
        {"Lamp status", page.TabDALILampStatus, [&] { TDeviceSession s(dali); dali.Open(false); ReadDaliLampStates(dali); }},
        {"DALI 2.0 instances", page.TabDALI20AFStatus,
         [&] { TDeviceSession s(dali); dali.Open(false); ReadDaliInstanceWords(dali); }},
    };
    for (const TTab& tab : tabs) {
        page.PageDALITest->setCurrentWidget(tab.Tab);
        const double tick = Time([&] { page.ShowDali2DeviceState(); });
        const double floor = Time(tab.Floor);
        std::printf("MB/TCP %-20s tick %7.2f ms, floor of its requests %7.2f ms, page's share %6.2f ms\n", tab.Name,
                    tick, floor, tick - floor);
    }
    return 0;
}
