// Wall time of the DALI-2 device search over an empty line and of the device-type slot write,
// through a DALI-2 gateway on the fake gateway over Modbus TCP and RTU on a pty, as a ratio to
// the floor of the fixed waits the program keeps in them.
//
// Search: per address 100 ms after it, and three queries of 20 ms before the write and 200 ms
// for an answer that never comes. Slot write: the opening's eight slot reads and the command's
// ten exchanges, 100 ms each.

#include "comm/Devicesession.h"
#include "dali/Dali2devicecommands.h"
#include "dali/Dali2slots.h"
#include "dali/Daliconverter.h"
#include "support/DaliBus.h"
#include "support/FakeGateway.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct TLinkInfo {
    TFakeLink Link;
    const char* Name;
};
constexpr TLinkInfo Links[] = {{TFakeLink::ModbusTcp, "MB/TCP"}, {TFakeLink::Rtu, "pty RTU"}};

constexpr int SearchFloorMs = 64 * (100 + 3 * (20 + 200));
constexpr int SlotWriteFloorMs = (8 + 10) * 100;

struct TSetup {
    TFakeGateway Gateway;
    TDaliBus& Bus;
    TDaliConverter Converter;
    explicit TSetup(TFakeLink link) : Gateway(link), Bus(Gateway.Unit().AddBehaviour<TDaliBus>()), Converter(127)
    {
        Gateway.Unit().SetModelAddressingItself(127, 0x5000);
        Gateway.Attach(Converter);
        Bus.ClearDeviceTypeTable();
    }
};

double Ms(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TDaliConverter::OnCatalogueError = [](const QString&) {};
    QTemporaryDir dir;   // the trace files
    QDir::setCurrent(dir.path());
    std::printf("%-8s %-12s %10s %10s %7s\n", "link", "command", "ms", "floor ms", "ratio");
    for (const TLinkInfo& link : Links) {
        {
            TSetup setup(link.Link);
            TDeviceSession session(setup.Converter);
            setup.Converter.OpenDali(false, true);
            QElapsedTimer timer;
            timer.start();
            SearchDali2Devices(setup.Converter, {});
            const double ms = Ms(timer);
            std::printf("%-8s %-12s %10.0f %10d %7.2f\n", link.Name, "search", ms, SearchFloorMs, ms / SearchFloorMs);
        }
        {
            TSetup setup(link.Link);
            TDali2SlotIndexes unknown{};
            QElapsedTimer timer;
            timer.start();
            WriteDali2Slots(setup.Converter, unknown);
            const double ms = Ms(timer);
            std::printf("%-8s %-12s %10.0f %10d %7.2f\n", link.Name, "slot write", ms, SlotWriteFloorMs,
                        ms / SlotWriteFloorMs);
            if (setup.Bus.DeviceTypeTable().size() != 8)
                std::printf("  (slot write incomplete)\n");
        }
    }
    return 0;
}
