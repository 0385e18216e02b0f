// The older build's lamp settings read and write through a DALI gateway on the fake gateway with
// a simulated line, over Modbus TCP and RTU on a pty: requests, time, and the ratio to the floor
// under them (the transport's fixed waits per request, as bench_modbus_transfer finds them, plus
// the 100 ms answer poll of each query the lamp leaves silent; the older gateway writes without
// a pause).

#include "comm/Devicesession.h"
#include "dali/Daliconverter.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "Daligateway.h"
#include "Fakelinks.h"
#include "support/DaliBus.h"
#include "support/FakeGateway.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

namespace {

constexpr int SilentPollMs = 100;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FixEdition(Edition2020());
    std::printf("%-8s %-26s %7s %7s %7s %10s %10s %7s\n", "link", "operation", "writes", "reads", "silent", "ms",
                "floor ms", "ratio");
    for (const TLinkRow& link : Links) {
        TFakeGateway gateway(link.Link);
        gateway.Unit().SetModel(2, 0x4000);
        TDaliBus& bus = gateway.Unit().AddBehaviour<TDaliBus>();
        bus.AddGear(1);
        bus.AddGear(2).Unanswered = {165}; // silent from the fade query on
        TDaliConverter converter(2);
        gateway.Attach(converter);
        TDeviceSession session(converter);
        converter.Open();
        converter.lamps->Add(nullptr, 1);
        converter.lamps->Add(nullptr, 2);
        struct TRow {
            const char* Name;
            int Silent;
            std::function<void()> Op;
        };
        const TRow rows[] = {
            {"ReadLampSettings", 0, [&] { converter.ReadLampSettings(0); }},
            {"ReadLampSettings silent", 1,
             [&] {
                 try {
                     converter.ReadLampSettings(1);
                 } catch (const Exception&) {
                 }
             }},
            {"WriteLampSettings", 0, [&] { converter.WriteLampSettings(0); }},
        };
        for (const TRow& row : rows) {
            const TDaliRun run = TimeOnLine(gateway, bus, row.Op);
            // The answer poll of a silent query reads as often as it can in its 100 ms: those
            // reads are under the poll's floor; every answered query is one write and one read.
            const int counted = row.Silent ? 2 * run.Writes - row.Silent : run.Writes + run.Reads;
            const double floor = double(link.FloorMs) * counted + double(SilentPollMs) * row.Silent;
            std::printf("%-8s %-26s %7d %7d %7d %10.0f %10.0f %7.2f\n", link.Name, row.Name, run.Writes, run.Reads,
                        row.Silent, run.Ms, floor, run.Ms / floor);
        }
    }
    return 0;
}
