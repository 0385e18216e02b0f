// Time of one DALI command, one answered query and one unanswered query through a DALI gateway
// on the fake gateway with a simulated line, over Modbus TCP, raw RTU over TCP and RTU on a pty,
// as a ratio to the floor the program's fixed waits put under them: 20 ms before each write plus the
// transport's fixed waits per request (as bench_modbus_transfer counts them), and 200 ms of
// polling for an unanswered query.

#include "comm/Devicesession.h"
#include "dali/Daliconverter.h"
#include "Fakelinks.h"
#include "support/DaliBus.h"
#include "support/FakeGateway.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

namespace {

constexpr int Rounds = 10;

// The links with the floor of one request each, see bench_modbus_transfer.
constexpr TLinkRow DaliLinks[] = {
    {TFakeLink::ModbusTcp, "MB/TCP", 10 + 10 + 10 + 20},
    {TFakeLink::RtuOverTcp, "TCP/IP", 10 + 10 + 0 + 20},
    {TFakeLink::Rtu, "pty RTU", 0 + 0 + 0 + 10},
};

double MsPerRound(const std::function<void()>& op)
{
    op(); // warm-up
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Rounds; ++i)
        op();
    return double(clock.nsecsElapsed()) / 1e6 / Rounds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TDaliConverter::OnCatalogueError = [](const QString&) {};
    std::printf("%-8s %-18s %10s %10s %7s\n", "link", "operation", "ms", "floor ms", "ratio");
    for (const TLinkRow& link : DaliLinks) {
        TFakeGateway gateway(link.Link);
        gateway.Unit().SetModel(127, 0x5000);
        TDaliBus& bus = gateway.Unit().AddBehaviour<TDaliBus>();
        bus.AddGear(1).ActualLevel = 100;
        TDaliConverter gateway127(127);
        gateway.Attach(gateway127);
        TDeviceSession session(gateway127);
        gateway127.TBaseConverter::Open(true);
        uint8_t value = 0;
        struct TRow {
            const char* Name;
            std::function<void()> Op;
            int FloorMs;
        };
        const TRow rows[] = {
            {"command", [&] { gateway127.WriteCommand(0, 1, 5, 1); }, 20 + link.FloorMs},
            {"answered query", [&] { gateway127.QueryValue(1, 160, &value); }, 20 + 2 * link.FloorMs},
            {"unanswered query", [&] { gateway127.QueryValue(9, 160, &value); }, 20 + link.FloorMs + 200},
        };
        for (const TRow& row : rows) {
            const double ms = MsPerRound(row.Op);
            std::printf("%-8s %-18s %10.1f %10d %7.2f\n", link.Name, row.Name, ms, row.FloorMs, ms / row.FloorMs);
        }
    }
    return 0;
}
