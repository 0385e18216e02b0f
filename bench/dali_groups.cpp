// The group editor's "Read groups from all lamps" and "Write groups to all lamps" over 64
// simulated lamps on Modbus TCP: the time of each against the floor of the sleeps the program
// itself asks for (the gateway's pause before each command write), which the clock counts.

#include "Daligateway.h"
#include "comm/ui/Pagehost.h"
#include "dali/Daliconverter.h"
#include "dali/ui/Editdaligroups.h"
#include "platform/Clock.h"
#include "platform/Edition.h"
#include "support/DaliBus.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// The real clock that adds up what the program asked to sleep.
class TCountingClock : public TClock {
public:
    long double Seconds() override
    {
        return std::chrono::duration<long double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void Sleep(unsigned milliseconds) override
    {
        SleptMs += milliseconds;
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    uint64_t SleptMs = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir; // the DALI trace goes here
    QDir::setCurrent(dir.path());

    TBenchDaliGateway line;
    for (int a = 0; a < 64; ++a)
        line.Bus.AddGear(uint8_t(a)).Groups = uint16_t(a * 1021);
    TDaliConverter& dali = line.Dali;

    TRecordingPageHost host;
    TwinEditDaliGroups dialog(host);
    dialog.SetConverter(&dali);
    dialog.show();
    dialog.Timer1->stop(); // the group test pulse is not part of the measurement
    for (int a = 0; a < 64; ++a)
        dialog.Row(a)->setText(TwinEditDaliGroups::ColumnDesired, QStringLiteral("1,3-5,16"));

    TCountingClock clock;
    TScopedClock installed(clock);
    const auto measure = [&](const char* name, void (TwinEditDaliGroups::*command)()) {
        clock.SleptMs = 0;
        QElapsedTimer timer;
        timer.start();
        (dialog.*command)();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        std::printf("MB/TCP %-22s %9.1f ms, floor of its sleeps %8llu ms, ratio %.2f\n", name, ms,
                    static_cast<unsigned long long>(clock.SleptMs), clock.SleptMs ? ms / double(clock.SleptMs) : 0.0);
    };
    measure("read groups, all lamps", &TwinEditDaliGroups::ReadAllClick);
    measure("write groups, all lamps", &TwinEditDaliGroups::WriteAllClick);
    dialog.hide();
    return 0;
}
