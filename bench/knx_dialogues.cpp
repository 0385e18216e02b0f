// Time of a full-table configuration download and upload of the ASCII-configured gateways
// against the simulated gateway, over Modbus TCP (the 60000 tunnel) and a pty: the KNX gateway
// with 150 entries, the KNX Modbus master with 128 mapping and 128 poll entries, the EnOcean
// gateway with 100 entries as type 113 and as type 14. The dialogues wait fixed times between
// a line and its reply; the floor those waits give is printed beside each figure, with the ratio.

#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"
#include "support/FakeAsciiGateway.h"
#include "support/FakeGateway.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

namespace {

struct TCase {
    const char* Name;
    int16_t TypeCode;
    TAsciiFamily Family;
    const char* Version;
    double DownloadFloorMs; // the fixed waits the program keeps in a full download
    double UploadFloorMs;
};

// KNX 111: VER 100, SMBADR/SMBBAUD 1000 each, SMBPAR/SMBSTOP 100 each, SKNXADR 300, CC 1000,
// 50 before the records, RST 5000; upload 7 settings reads of 100, 50, 150 records of 100.
// Modbus master: two breaks 1 + 2, 6 settings reads and 256 records of 100, two pauses of 50,
// RST 5000, MBPOLLSTART 100; upload 5 + 1 settings reads, 256 records of 100, two pauses of 50.
// EnOcean 113: VER 100, 5 settings of 1000, 50, 100 records of 400, RST 5000; upload 6 reads,
// 50, 100 records of 100. EnOcean 14 (firmware 1.0.3): 5 reads of 100, 50, 100 records of 100,
// RST 5000; upload 4 reads, 50, 100 records of 100.
const TCase Cases[] = {
    {"KNX 150", 111, TAsciiFamily::Knx, "1.0.2", 8650, 15750},
    {"KNX MB master 128+128", 18, TAsciiFamily::KnxMbMaster, "1.0.2", 31403, 26300},
    {"EnOcean 100 (113)", 113, TAsciiFamily::EnOcean, "1.0.3", 50150, 10650},
    {"EnOcean 100 (14)", 14, TAsciiFamily::EnOcean, "1.0.3", 15550, 10450},
};

void Fill(TBaseConverter& converter)
{
    if (auto* knx = dynamic_cast<TKNXConverter*>(&converter))
        for (int i = 0; i < knx->MaxEntries(); ++i)
            knx->InitEntry(i);
    if (auto* master = dynamic_cast<TKNXMBMASTERConverter*>(&converter))
        for (int i = 0; i < master->MaxKnxEntries(); ++i) {
            master->InitKnxEntry(i);
            master->InitPollEntry(i);
        }
    if (auto* enocean = dynamic_cast<TENOCEANConverter*>(&converter))
        for (int i = 0; i < enocean->MaxEntries(); ++i)
            enocean->InitEntry(i);
}

std::unique_ptr<TBaseConverter> Make(const TCase& c)
{
    switch (c.Family) {
    case TAsciiFamily::Knx: return std::make_unique<TKNXConverter>(c.TypeCode);
    case TAsciiFamily::KnxMbMaster: return std::make_unique<TKNXMBMASTERConverter>(c.TypeCode);
    case TAsciiFamily::EnOcean: return std::make_unique<TENOCEANConverter>(c.TypeCode);
    }
    return nullptr;
}

double TimeMs(const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

void Run(const TCase& c, TFakeLink link, const char* linkName)
{
    TFakeGateway gateway(link);
    TFakeAsciiGateway& sim = gateway.Unit().AddBehaviour<TFakeAsciiGateway>(c.Family);
    sim.Data().Version = c.Version;
    gateway.Unit().SetModel(c.TypeCode);
    auto converter = Make(c);
    gateway.Attach(*converter);
    // The gateway keeps its address (the converters' own Modbus address is 255 otherwise).
    converter->SetMasterAddress(1);
    if (auto* knx = dynamic_cast<TKNXConverter*>(converter.get()))
        knx->ModbusAddress = 1;
    if (auto* enocean = dynamic_cast<TENOCEANConverter*>(converter.get()))
        enocean->ModbusAddress = 1;
    Fill(*converter);
    if (!converter->Open(false)) {
        std::printf("%-22s %-7s could not open\n", c.Name, linkName);
        return;
    }
    try {
        const double down = TimeMs([&] { converter->DownloadConfig(); });
        const double up = TimeMs([&] { converter->UploadConfig(); });
        std::printf("%-22s %-7s download %8.0f ms (waits %6.0f ms, ratio %.3f)  upload %8.0f ms (waits %6.0f ms, ratio %.3f)\n",
                    c.Name, linkName, down, c.DownloadFloorMs, down / c.DownloadFloorMs, up, c.UploadFloorMs,
                    up / c.UploadFloorMs);
    } catch (const std::exception& e) {
        std::printf("%-22s %-7s failed: %s\n", c.Name, linkName, e.what());
    }
    converter->Close();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const auto& [link, name] : {std::pair{TFakeLink::ModbusTcp, "MB/TCP"}, std::pair{TFakeLink::Rtu, "pty"}})
        for (const TCase& c : Cases)
            Run(c, link, name);
    return 0;
}
