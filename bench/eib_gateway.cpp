// EIB gateway: a download of 1024 groups (a 5122-word image: 52 blank-check reads, 81 write
// frames) and one value read of a full value area (32767 registers, 328 reads) against the fake
// gateway, over Modbus TCP and RTU on a pty; with the floor that the master's fixed sleeps put
// under every request (as in bench_modbus_transfer) times the requests the operation makes, plus
// the restart's 2 s wait in the download.

#include "comm/Devicesession.h"
#include "knx/Eibconverter.h"
#include "platform/Stringgrid.h"
#include "support/EibDevice.h"
#include "support/FakeGateway.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

namespace {

struct TLinkInfo {
    TFakeLink Link;
    const char* Name;
    int FloorMs; // per request, as bench_modbus_transfer counts it
};

constexpr TLinkInfo Links[] = {
    {TFakeLink::ModbusTcp, "MB/TCP", 10 + 10 + 10 + 20},
    {TFakeLink::Rtu, "pty RTU", 0 + 0 + 0 + 10},
};

double TimeMs(const std::function<void()>& op)
{
    QElapsedTimer clock;
    clock.start();
    op();
    return double(clock.nsecsElapsed()) / 1e6;
}

// extraMs: fixed waits of the operation itself (the restart's 2 s).
void Row(const char* link, const char* op, double ms, size_t requests, int floorMs, int extraMs = 0)
{
    const double floor = double(requests) * floorMs + extraMs;
    std::printf("%-8s %-34s %10.1f ms %6zu req %10.1f ms %7.2fx\n", link, op, ms, requests, floor,
                floor > 0 ? ms / floor : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("%-8s %-34s %13s %10s %13s %8s\n", "link", "operation", "time", "requests", "floor",
                "ratio");
    for (const TLinkInfo& info : Links) {
        TFakeGateway gateway(info.Link);
        AddEibDevice(gateway.Unit());

        TEibConverter download(5);
        gateway.Attach(download);
        for (int g = 0; g < TEibConverter::MaxGroups; ++g) {
            TEibGroup* group = download.Groups.AddGroup(nullptr);
            group->Datatype = 1;
            group->SetCount(8);
        }
        double ms = -1;
        size_t requests = 0;
        try {
            TDeviceSession session(download);
            session.Open(true);
            const size_t before = gateway.Requests().size();
            ms = TimeMs([&] { download.DownloadConfig(); });
            requests = gateway.Requests().size() - before;
        } catch (const std::exception& e) {
            std::printf("%-8s download failed: %s\n", info.Name, e.what());
        }
        Row(info.Name, "download 1024 groups (5122 words)", ms, requests, info.FloorMs, 2000);

        // A full value area: 16383 addresses of two registers (datatype 12) and one of one.
        TEibConverter values(5);
        gateway.Attach(values);
        for (int g = 0; g < 128; ++g) {
            TEibGroup* group = values.Groups.AddGroup(nullptr);
            group->Datatype = 12;
            group->SetCount(g == 127 ? 127 : 128);
        }
        values.Groups.AddGroup(nullptr)->SetCount(1);
        values.Groups.Get(128)->Datatype = 4;
        TStringGrid grid;
        values.SetupValueGrid(grid, true);
        grid.SetRowCount(values.GetRegisterCount() + 1);
        ms = -1;
        try {
            TDeviceSession session(values);
            session.Open(true);
            const size_t before = gateway.Requests().size();
            ms = TimeMs([&] { values.ReadValues(grid); });
            requests = gateway.Requests().size() - before;
        } catch (const std::exception& e) {
            std::printf("%-8s value read failed: %s\n", info.Name, e.what());
        }
        std::printf("%-8s (%d value registers, first cell \"%s\")\n", info.Name, values.Groups.RegisterTotal,
                    qPrintable(grid.Cell(4, 1)));
        Row(info.Name, "read values (full area)", ms, requests, info.FloorMs);
    }
    return 0;
}
