// The DMX commands against the fake gateway over Modbus TCP and RTU on a pty pair, each set
// against its floor:
// - the DMX gateway's "Write DMX Values" and "Read DMX Values": 16 blocks with their fixed waits
//   (150 ms a written block, 200 ms a read block), plus the open;
// - the SLIM IO DMX module's "&Write DMX registers" and "&Read DMX registers": the requests they
//   send (six opens with their settings reads included) times the Modbus benchmark's floor of
//   one request.

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "Fakelinks.h"
#include "comm/ui/Registerlist.h"
#include "io/Dmxconverter.h"
#include "io/Dmxgatewaycommands.h"
#include "io/Slimiocommands.h"
#include "io/_slimioconverter.h"
#include "support/DmxGateway.h"
#include "support/FakeGateway.h"

namespace {

constexpr int GatewayRounds = 2;
constexpr int ModuleRounds = 3;
constexpr int WriteBlockWaitMs = 150;
constexpr int ReadBlockWaitMs = 200;
constexpr int Blocks = 16;

double Ms(const QElapsedTimer& clock, int rounds) { return double(clock.nsecsElapsed()) / 1e6 / rounds; }

void Row(const char* link, const char* command, int requests, double ms, int floor, bool ok)
{
    std::printf("%-8s %-28s %8d %9.1f ms %7d ms %7.2f%s\n", link, command, requests, ms, floor, ms / floor,
                ok ? "" : "  (failed)");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("%-8s %-28s %8s %12s %10s %7s\n", "link", "command", "requests", "time", "floor", "ratio");
    for (const TLinkRow& link : Links) {
        // The DMX gateway on its ASCII channel.
        TFakeGateway gateway(link.Link, 3);
        gateway.Unit(3).AddBehaviour<TFakeDmxGateway>();
        gateway.Unit(3).SetModel(7);
        TDMXConverter dmx(7);
        gateway.Attach(dmx);
        std::vector<QString> values(DMXChannels, QStringLiteral("128,0x80"));
        const TDMXChannelRows rows{[&](int row) { return values[size_t(row)]; },
                                   [&](int row, const QString& text) { values[size_t(row)] = text; }};
        struct TGatewayRow {
            TDMXGatewayCommand Command;
            const char* Name;
            int BlockWaitMs;
        };
        const TGatewayRow gatewayRows[] = {{TDMXGatewayCommand::WriteValues, "gateway Write DMX Values", WriteBlockWaitMs},
                                           {TDMXGatewayCommand::ReadValues, "gateway Read DMX Values", ReadBlockWaitMs}};
        for (const TGatewayRow& row : gatewayRows) {
            int length = 512;
            bool ok = true;
            gateway.ClearRequests();
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < GatewayRounds; ++i)
                ok = RunDMXGatewayCommand(dmx, row.Command, length, rows) && ok;
            const int requests = int(gateway.RequestCount()) / GatewayRounds;
            // The blocks' waits, and the open's requests at the link's floor.
            const int floor = Blocks * row.BlockWaitMs + (requests - Blocks) * link.FloorMs;
            Row(link.Name, row.Name, requests, Ms(clock, GatewayRounds), floor, ok);
        }

        // The SLIM IO DMX module: six register transfers, each with its own open.
        TFakeGateway modules(link.Link);
        modules.Unit().SetModel(110);
        TSLIMIOConverter module(110);
        modules.Attach(module);
        bool failed = false;
        module.OnStatus = [&](TBaseConverter*, const QString&, int progress) { failed = failed || progress == 1000; };
        struct TModuleRow {
            const char* Name;
            bool Write;
        };
        for (const TModuleRow& row : {TModuleRow{"SLIM IO Write DMX registers", true},
                                      TModuleRow{"SLIM IO Read DMX registers", false}}) {
            failed = false;
            modules.ClearRequests();
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < ModuleRounds; ++i) {
                if (row.Write)
                    WriteDMXRegisters(module);
                else
                    ReadDMXRegisters(module, [](int, const QString&) {});
            }
            const int requests = int(modules.RequestCount()) / ModuleRounds;
            Row(link.Name, row.Name, requests, Ms(clock, ModuleRounds), requests * link.FloorMs, !failed);
        }
    }
    return 0;
}
