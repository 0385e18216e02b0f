// Time of reading the settings of a colour lamp with every colour feature and of reading its 16
// scene colours (15 colour values each) through a DALI gateway on the fake gateway with a
// simulated line, over Modbus TCP and RTU on a pty: frames on the DALI line, time, and the ratio
// to the floor the program's fixed waits put under them (20 ms before each gateway write plus the
// transport's fixed waits per request, as bench_dali_frames counts them).

#include "comm/Devicesession.h"
#include "dali/Daliconverter.h"
#include "Daligateway.h"
#include "Fakelinks.h"
#include "support/DaliBus.h"
#include "support/FakeGateway.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

namespace {

// xy, Tc, six primaries, six RGBWAF channels: all 15 colour indices.
constexpr uint8_t AllFeatures = 0x03 | (6 << 2) | (6 << 5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TDaliConverter::OnCatalogueError = [](const QString&) {};
    std::printf("%-8s %-20s %7s %7s %10s %10s %7s\n", "link", "operation", "frames", "writes", "ms", "floor ms", "ratio");
    for (const TLinkRow& link : Links) {
        TFakeGateway gateway(link.Link);
        gateway.Unit().SetModel(127, 0x5000);
        TDaliBus& bus = gateway.Unit().AddBehaviour<TDaliBus>();
        TDaliBus::TGear& gear = bus.AddGear(1);
        gear.DeviceType = 8;
        gear.ColourTypeFeatures = AllFeatures;
        TDaliConverter converter(127);
        gateway.Attach(converter);
        TDeviceSession session(converter);
        converter.TBaseConverter::Open(true);
        converter.lamps->Add(nullptr, 1);
        struct TRow {
            const char* Name;
            std::function<void()> Op;
        };
        const TRow rows[] = {
            {"ReadLampSettings", [&] { converter.ReadLampSettings(0); }},
            {"ReadDt8SceneColours", [&] { converter.ReadDt8SceneColours(0, false); }},
        };
        for (const TRow& row : rows) {
            bus.ClearFrames();
            const TDaliRun run = TimeOnLine(gateway, bus, row.Op);
            const double floor = 20.0 * run.Writes + double(link.FloorMs) * (run.Writes + run.Reads);
            std::printf("%-8s %-20s %7zu %7d %10.0f %10.0f %7.2f\n", link.Name, row.Name, bus.Frames().size(), run.Writes,
                        run.Ms, floor, run.Ms / floor);
        }
    }
    return 0;
}
