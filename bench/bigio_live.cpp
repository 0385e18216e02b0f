// One test-mode tick of a 64DI module (the BIG IO page) and of a SLIM IO DMX module against the
// fake gateway, over Modbus TCP and RTU on a pty pair, with the page shown offscreen: the tick's
// time against its floor (its requests, the open's included, times the fixed sleeps and idle
// waits of one request, as the Modbus benchmark finds them), and the share of the tick spent
// formatting value texts and writing them into the shown list.

#include <QApplication>
#include <QElapsedTimer>
#include <array>
#include <cstdio>
#include <memory>

#include "Fakelinks.h"
#include "comm/ui/Registerlist.h"
#include "comm/ui/Useraction.h"
#include "io/Bigioconverter.h"
#include "io/Bigioplans.h"
#include "io/_slimioconverter.h"
#include "io/ui/Bigiopage.h"
#include "io/ui/Iocommandkit.h"
#include "io/ui/Slimiopage.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"

namespace {

constexpr int Rounds = 5;

double Ms(qint64 ns) { return double(ns) / 1e6; }

// A module page on a recording host, its module on the fake gateway, shown and filled.
template <class TModule, class TPage> struct TShownModulePage {
    TShownModulePage(TFakeLink link, int typeCode) : Gateway(link), Module(int16_t(typeCode))
    {
        Gateway.Unit().SetModel(typeCode);
        Gateway.Attach(Module);
        Host.Selected = &Module;
        Page = std::make_unique<TPage>(Host, nullptr);
        Host.Shown = Page.get();
        Page->resize(1100, 700);
        Page->show();
        Page->Fill();
    }

    TFakeGateway Gateway;
    TModule Module;
    TRecordingPageHost Host;
    std::unique_ptr<TPage> Page;
};

// The page's rows with the time spent writing them counted.
TLiveRows Timed(TLiveRows rows, qint64& ns, int& writes)
{
    auto set = rows.Set;
    rows.Set = [set, &ns, &writes](int row, const QString& text) {
        QElapsedTimer clock;
        clock.start();
        set(row, text);
        QApplication::processEvents();
        ns += clock.nsecsElapsed();
        ++writes;
    };
    return rows;
}

// The time to format `count` word values, as the ticks format them.
qint64 FormatNs(int count)
{
    QElapsedTimer clock;
    clock.start();
    qsizetype length = 0;
    for (int i = 0; i < count; ++i)
        length += FormatValue(TValueKind::Word, std::array<uint16_t, 1>{uint16_t(i * 7)}).size();
    const qint64 ns = clock.nsecsElapsed();
    return length > 0 ? ns : 0;
}

template <class TTick>
void Report(const char* link, const char* module, int floorPerRequest, const TFakeGateway& gateway, TTick tick)
{
    qint64 writeNs = 0;
    int writes = 0;
    tick(writeNs, writes); // warm-up: the first connect
    const_cast<TFakeGateway&>(gateway).ClearRequests();
    writeNs = 0;
    writes = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Rounds; ++i)
        tick(writeNs, writes);
    const double ms = Ms(clock.nsecsElapsed()) / Rounds;
    const int requests = int(gateway.RequestCount()) / Rounds;
    const int floor = requests * floorPerRequest;
    const double rowsMs = (Ms(writeNs) + Ms(FormatNs(writes))) / Rounds;
    std::printf("%-8s %-5s %8d %9.1f ms %7d ms %6.2f %9.2f ms %6.2f%%\n", link, module, requests, ms, floor,
                ms / floor, rowsMs, 100.0 * rowsMs / ms);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("%d rounds each; time per tick\n", Rounds);
    std::printf("%-8s %-5s %8s %12s %10s %6s %12s %7s\n", "link", "tick", "requests", "tick", "floor", "ratio",
                "rows", "share");
    for (const TLinkRow& link : Links) {
        {
            TShownModulePage<TBIGIOConverter, TBIGIOPage> bench(link.Link, 74);
            Report(link.Name, "64DI", link.FloorMs, bench.Gateway, [&](qint64& ns, int& writes) {
                RefreshBigIOModule(bench.Module, Timed(LiveRows(bench.Page->List()), ns, writes), [](const QString&) {});
            });
        }
        {
            TShownModulePage<TSLIMIOConverter, TSLIMIOPage> bench(link.Link, 109);
            Report(link.Name, "DMX", link.FloorMs, bench.Gateway, [&](qint64& ns, int& writes) {
                RefreshDMXModule(bench.Module, Timed(LiveRows(bench.Page->List()), ns, writes));
            });
        }
    }
    return 0;
}
