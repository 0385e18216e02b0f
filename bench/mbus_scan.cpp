// Time of the two meter scans against the gateway model over Modbus TCP, per gateway group (types
// 9 and 121, models that take ten meters): a primary scan of 1..251 over an empty bus and a
// secondary search over ten meters (one per first digit of the identification number). Each runs
// twice: on the real clock for the wall time, and on the fake clock, whose skipped sleeps (the
// Modbus request pauses and the M-Bus waits) are the floor the program's fixed waits set. The mode
// change and restart around a scan are not part of the figures.

#include "mbus/Mbuscommands.h"
#include "mbus/Mbusconverter.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/MbusGateway.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

const std::vector<std::vector<uint8_t>> OneTelegram{{0x04, 0x13, 0x01, 0x00, 0x00, 0x00},
                                                    {0x04, 0x06, 0x11, 0x00, 0x00, 0x00}};

struct TFigures {
    double WallMs = 0;
    double FloorMs = 0;
    int Meters = 0;
};

enum class TScan { Primary, Secondary };

double RunOnce(int typeCode, TScan scan, int& meters)
{
    TFakeGateway gateway(TFakeLink::ModbusTcp);
    TMBusConverter c(typeCode);
    gateway.Unit().SetModel(typeCode, 0x4108);
    auto& model = gateway.Unit().AddBehaviour<TMBusGatewayModel>(c.IsNewerGroup(), c.MaxMeters());
    gateway.Attach(c);
    c.Open(true);
    c.MBusBaudCode = 7;
    if (scan == TScan::Secondary)
        for (uint32_t d = 0; d < 10; ++d)
            model.AddMeter(TSimMeter::Make(0, 0x07012C2D00000000ull | (d << 28) | 0x0012345u, OneTelegram));
    TMBusScanFeedback feedback{[](const QString&, int) {}, [] { return false; }, [] {}};
    QElapsedTimer timer;
    timer.start();
    try {
        if (scan == TScan::Primary)
            ScanPrimaryAddresses(c, {1, 251}, feedback);
        else
            RunSecondarySearch(c, feedback);
    } catch (const std::exception& e) {
        std::printf("failed after %d meters: %s\n", c.Meters.Count(), e.what());
        for (int i = 0; i < c.Meters.Count() && i < 12; ++i)
            std::printf("  %s\n", qPrintable(c.Meters.GetMeter(i)->Caption));
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    meters = c.Meters.Count();
    c.Close();
    return ms;
}

TFigures Measure(int typeCode, TScan scan)
{
    TFigures f;
    {
        TFakeClock clock;
        int meters = 0;
        RunOnce(typeCode, scan, meters);
        f.FloorMs = double(clock.SleptMs());
    }
    f.WallMs = RunOnce(typeCode, scan, f.Meters);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The trace file goes to a directory of its own.
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    struct TCase {
        int TypeCode;
        const char* Group;
    };
    for (const TCase& g : {TCase{9, "older"}, TCase{121, "newer"}}) {
        const TFigures primary = Measure(g.TypeCode, TScan::Primary);
        std::printf("type %3d (%s) primary scan 1..251, empty bus: %8.1f ms wall, fixed waits %8.1f ms, ratio %.2f\n",
                    g.TypeCode, g.Group, primary.WallMs, primary.FloorMs,
                    primary.FloorMs > 0 ? primary.WallMs / primary.FloorMs : 0.0);
        const TFigures secondary = Measure(g.TypeCode, TScan::Secondary);
        std::printf("type %3d (%s) secondary search, %d meters found: %8.1f ms wall, fixed waits %8.1f ms, ratio %.2f\n",
                    g.TypeCode, g.Group, secondary.Meters, secondary.WallMs, secondary.FloorMs,
                    secondary.FloorMs > 0 ? secondary.WallMs / secondary.FloorMs : 0.0);
    }
    return 0;
}
