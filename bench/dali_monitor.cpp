// One bus-monitor poll that brings 100 new frames into a list already holding 5000 rows, shown
// in a table view (offscreen): the whole call, the floor of its 100 record reads alone, and the
// time per new row beyond that floor, over Modbus TCP and a pty.

#include "dali/Daliconverter.h"
#include "dali/Dalimonitorlist.h"
#include "support/DaliMonitorSource.h"
#include "support/FakeGateway.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Run(TFakeLink link, const char* linkName)
{
    TFakeGateway gateway(link);
    TDaliMonitorSource& source = gateway.Unit().AddBehaviour<TDaliMonitorSource>();
    TDaliConverter dali(127);
    gateway.Unit().SetModel(127, 0x5000);
    gateway.Attach(dali);
    dali.TBaseConverter::Open(true);

    TDaliMonitorList list;
    QTableView view;
    view.setModel(&list);
    view.resize(1100, 500);
    view.show();
    for (int i = 0; i < 5000; ++i)
        list.InsertTop(dali.DecodeMonitorFrame(1, 16, 0xFE00 + uint32_t(i % 255)));
    QApplication::processEvents();

    constexpr int Rounds = 9;
    std::vector<double> calls, floors;
    const uint32_t frames[] = {0xFF05, 0x0BA0, 0xC108, 0xFFE0, 0x01FE00, 0xFEF1C5, 0x060220};
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 100; ++i)
            dali.ReadHoldingRegisters(DaliMonitorRegister, 7);
        floors.push_back(double(timer.nsecsElapsed()) / 1e6);

        for (int i = 0; i < 100; ++i) {
            const uint32_t v = frames[i % std::size(frames)];
            source.Push(i % 2 ? 2 : 1, v > 0xFFFFFF ? 25 : v > 0xFFFF ? 24 : 16, v, uint32_t(i));
        }
        timer.restart();
        dali.PollMonitor(list);
        QApplication::processEvents(); // the view takes in the batch
        calls.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // The rows alone: decode, insert at the top with the trim, and the view's update.
    std::vector<double> rowsOnly;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        {
            TMonitorBatch batch(list);
            batch.Begin();
            for (int i = 0; i < 100; ++i) {
                while (list.Count() > 5000)
                    list.DeleteLast();
                const uint32_t v = frames[i % std::size(frames)];
                TMonitorRow row = dali.DecodeMonitorFrame(1, v > 0xFFFFFF ? 25 : v > 0xFFFF ? 24 : 16, v);
                row.Texts[TMonitorRow::Gap] = MonitorGapText(uint32_t(i) * 37);
                list.InsertTop(std::move(row));
            }
        }
        QApplication::processEvents();
        rowsOnly.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("%-7s rows alone: %.3f ms for 100 (%.4f ms per row)\n", linkName, Median(rowsOnly),
                Median(rowsOnly) / 100.0);
    const double call = Median(calls), floor = Median(floors);
    std::printf("%-7s 100 new rows into 5000: call %7.2f ms, floor of 100 reads %7.2f ms, "
                "%.3f ms per new row beyond the floor (list %d rows)\n",
                linkName, call, floor, (call - floor) / 100.0, list.Count());
    dali.TBaseConverter::Close();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Run(TFakeLink::ModbusTcp, "MB/TCP");
    Run(TFakeLink::Rtu, "pty");
    return 0;
}
