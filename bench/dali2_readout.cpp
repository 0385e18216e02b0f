// Time of the whole readout of a DALI-2 control device with four memory banks of 255 bytes and
// 32 push-button instances, through a DALI gateway on the fake gateway with a simulated line,
// over Modbus TCP and RTU on a pty, as a ratio to the floor the program's fixed waits put under it
// (the per-request floors of bench_dali_frames: 20 ms before each write plus the transport's
// fixed waits per request; a query is a write and one answer read, a DTR write a write).

#include "comm/Devicesession.h"
#include "dali/Daliconverter.h"
#include "support/DaliBus.h"
#include "support/FakeGateway.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

struct TLinkInfo {
    TFakeLink Link;
    const char* Name;
    int RequestFloorMs; // per Modbus request, as in bench_dali_frames
};

constexpr TLinkInfo Links[] = {
    {TFakeLink::ModbusTcp, "MB/TCP", 10 + 10 + 10 + 20},
    {TFakeLink::Rtu, "pty RTU", 0 + 0 + 0 + 10},
};

constexpr int WritePauseMs = 20;

bool IsDtrWrite(uint32_t frame)
{
    const uint32_t address = frame >> 16;
    return address == 0xC1 || address == 0xC7 || address == 0xC9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TDaliConverter::OnCatalogueError = [](const QString&) {};
    std::printf("%-8s %8s %8s %10s %10s %7s\n", "link", "queries", "DTR", "ms", "floor ms", "ratio");
    for (const TLinkInfo& link : Links) {
        TFakeGateway gateway(link.Link);
        gateway.Unit().SetModel(127, 0x4000);
        TDaliBus& bus = gateway.Unit().AddBehaviour<TDaliBus>();
        TDaliBus::TControlDevice& device = bus.AddDevice(5);
        device.Capabilities = 3;
        for (uint8_t b = 0; b < 4; ++b)
            device.SetBank(b, 255, uint8_t(b * 16));
        for (int n = 0; n < 32; ++n)
            device.AddInstance(1);
        TDaliConverter converter(127);
        gateway.Attach(converter);
        converter.devices->Add(nullptr, 5);
        TDeviceSession session(converter);
        converter.TBaseConverter::Open(true);
        bus.ClearFrames();

        QElapsedTimer clock;
        clock.start();
        converter.ReadDali2Device(0);
        const double ms = double(clock.nsecsElapsed()) / 1e6;

        int queries = 0, dtrs = 0;
        for (const auto& frame : bus.Frames())
            ++(IsDtrWrite(frame.Value) ? dtrs : queries);
        const int floor = queries * (WritePauseMs + 2 * link.RequestFloorMs) + dtrs * (WritePauseMs + link.RequestFloorMs);
        std::printf("%-8s %8d %8d %10.0f %10d %7.2f\n", link.Name, queries, dtrs, ms, floor, ms / floor);
        if (converter.devices->GetDevice(0)->memory_bank[3][255] != uint8_t(48 + 254))
            std::printf("  (readout incomplete)\n");
    }
    return 0;
}
