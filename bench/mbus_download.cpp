// Time of a configuration download of the largest newer (6168 words) and older (1445 words)
// M-Bus image against the gateway model, over Modbus TCP and a pty, and of one live-value poll
// of a type-121 gateway with 64 meters and 1200 value registers, alone and with the test bench's
// grid refresh (layout, poll and view update). The download includes the
// program's fixed waits (mode confirmation one or two seconds, restart two seconds); they are printed
// beside the figures.

#include "mbus/Mbusconverter.h"
#include "mbus/Mbusrecord.h"
#include "comm/ui/Frametestbench.h"
#include "platform/Stringgrid.h"
#include "support/FakeGateway.h"
#include "support/MbusGateway.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

void Fill(TMBusConverter& c, int meters, int points)
{
    for (int m = 0; m < meters; ++m) {
        TMBusMeter* meter = c.Meters.AddMeter(nullptr, uint8_t(m + 1));
        meter->AddressMode = m % 2;
        const int n = points / meters + (m < points % meters ? 1 : 0);
        for (int d = 0; d < n; ++d) {
            TMBusDatapoint* dp = meter->Datapoints.AddDatapoint(int16_t(d));
            dp->MBDatatype = mdtUInt32;
            dp->MBUSDatatype = mbtInt32;
            dp->MBUSDataSize = 4;
            dp->MBUSDataIndex = 2 + 6 * d;
            dp->Datatype = 2;
        }
    }
}

void Run(int typeCode, TFakeLink link, const char* linkName, double waitsMs)
{
    TFakeGateway gateway(link);
    TMBusConverter c(typeCode);
    gateway.Unit().SetModel(typeCode, 0x4108);
    gateway.Unit().AddBehaviour<TMBusGatewayModel>(c.IsNewerGroup(), c.MaxMeters());
    gateway.Attach(c);
    c.Open(true);
    Fill(c, c.MaxMeters(), c.MaxDatapoints());
    QElapsedTimer timer;
    timer.start();
    c.DownloadConfig();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const size_t words = c.ConfigImage().size(); // after the check has set secondary addressing
    std::printf("type %3d %-8s download of %5zu words: %8.1f ms (fixed waits %.0f ms, transfer %.1f ms)\n",
                typeCode, linkName, words, ms, waitsMs, ms - waitsMs);
    if (typeCode == 121) {
        TStringGrid grid;
        grid.SetColCount(8);
        grid.SetRowCount(c.GetRegisterCount() + 1);
        c.SetupValueGrid(grid, true);
        timer.restart();
        c.ReadValues(grid);
        std::printf("type %3d %-8s ReadValues of %d value registers, %d meters: %8.1f ms\n", typeCode, linkName,
                    c.Meters.CountModbusRegisters(), c.Meters.Count(), double(timer.nsecsElapsed()) / 1e6);
        // What test mode does on the page: lay out the frame's grid once, then poll into it.
        TfrmTestBench frame;
        frame.SetConverter(&c);
        timer.restart();
        frame.SetupValueGrid();
        const double layoutMs = double(timer.nsecsElapsed()) / 1e6;
        constexpr int polls = 5;
        timer.restart();
        for (int i = 0; i < polls; ++i)
            frame.Poll();
        const double pollMs = double(timer.nsecsElapsed()) / 1e6 / polls;
        timer.restart();
        for (int i = 0; i < polls; ++i)
            frame.ShowGrid();
        const double showMs = double(timer.nsecsElapsed()) / 1e6 / polls;
        std::printf("type %3d %-8s grid of %d rows: layout %.1f ms, poll with refresh %.1f ms, view refresh alone %.1f ms\n",
                    typeCode, linkName, frame.Grid().RowCount(), layoutMs, pollMs, showMs);
    }
    c.Close();
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Newer: mode poll 1 s + 1 s, restart 2 s; older: mode poll 1 s, restart 2 s.
    for (const auto& [link, name] : {std::pair{TFakeLink::ModbusTcp, "MB/TCP"}, std::pair{TFakeLink::Rtu, "pty"}}) {
        Run(121, link, name, 4000);
        Run(9, link, name, 3000);
    }
    return 0;
}
