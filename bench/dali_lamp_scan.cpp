// The lamp state query and the lamp search over all 64 short addresses of a DALI gateway on the
// fake gateway with a simulated line (Modbus RTU on a pty), over an empty line and over a line
// of 64 lamps (an empty project, so the search takes in and reads all 64): wall time against
// the floor of the fixed waits under it (the second of quiescence, 20 ms before each
// gateway write, 200 ms for each query nobody answers, 100 ms after each address the search
// asked) plus the link's floor for each write request and each read of an answered query.
//
//   bench_dali_lamp_scan                 real time (the empty line takes about ten minutes a run)
//   bench_dali_lamp_scan --skip-waits    the waits skipped: what the program spends besides them
//   ... empty | lamps                    only the runs over that line

#include "comm/Commflags.h"
#include "comm/Devicesession.h"
#include "dali/Daliconverter.h"
#include "dali/Dalilampscan.h"
#include "support/DaliAnswerWait.h"
#include "support/DaliBus.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr int LinkFloorMs = 10; // pty RTU, per request (bench_modbus_transfer)

// Counts the gateway writes and the queries nobody answered: a command write opens a query,
// answer-register reads that all find 0x8000 leave it unanswered.
struct TPollCounter : TFakeDeviceBehaviour {
    int Writes = 0;
    int Unanswered = 0;
    int AnsweredReads = 0; // reads of the queries that were answered
    int Reads = 0;         // of the query now open
    bool Open = false, Answered = false;
    void Close()
    {
        if (Open && Reads > 0 && !Answered)
            ++Unanswered;
        if (Answered)
            AnsweredReads += Reads;
        Open = Answered = false;
        Reads = 0;
    }
    void AfterWrite(TFakeDevice&, int, const std::vector<uint16_t>&) override
    {
        Close();
        ++Writes;
        Open = true;
    }
    void BeforeAnswer(TFakeDevice& device, const TFakeRequest& r) override
    {
        if (!Open || r.Function != 3 || r.Count != 1)
            return;
        ++Reads;
        if (device.Register(r.Address) != DaliNoAnswer)
            Answered = true;
    }
};

struct TRun {
    const char* Line;
    const char* Operation;
    bool Lamps;
    bool Search;
};
constexpr TRun Runs[] = {
    {"empty", "state query", false, false},
    {"empty", "search", false, true},
    {"64 lamps", "state query", true, false},
    {"64 lamps", "search", true, true},
};

// One run on a fresh gateway, its line printed; a failure raises, and the gateway with its pty
// relay goes on the way out.
void Measure(const TRun& run, TFakeClock* clock)
{
    TFakeGateway gateway(TFakeLink::Rtu);
    gateway.Unit().SetModelAddressingItself(127, 0x4000);
    TDaliBus& bus = gateway.Unit().AddBehaviour<TDaliBus>();
    bus.ReplyNoDali2Devices();
    if (run.Lamps)
        for (int a = 0; a < 64; ++a) {
            TDaliBus::TGear& gear = bus.AddGear(uint8_t(a));
            gear.DeviceType = 0;
            for (int b = 0; b < 2; ++b)
                gear.Banks[size_t(b)].assign(size_t(17), 0x10 + a);
        }
    if (clock)
        gateway.Unit().AddBehaviour<TDaliSkipAnswerWait>(clock);
    TPollCounter& counter = gateway.Unit().AddBehaviour<TPollCounter>();
    TDaliConverter converter(127);
    gateway.Attach(converter);
    TDeviceSession session(converter);
    converter.TBaseConverter::Open(true);
    counter.Writes = counter.Unanswered = counter.AnsweredReads = 0;

    QElapsedTimer timer;
    timer.start();
    if (run.Search)
        SearchDaliLamps(converter, {});
    else
        QueryDaliLampStates(converter, {});
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    counter.Close();
    const double pauses = run.Search ? 64.0 * DaliSearchPauseMs : 0.0;
    // The reads of an unanswered query lie inside its 200 ms; those of an answered one add
    // the link's floor each.
    const double floor = 1000.0 + double(counter.Writes) * (20.0 + LinkFloorMs) + 200.0 * counter.Unanswered
                         + double(counter.AnsweredReads) * LinkFloorMs + pauses;
    std::printf("%-9s %-12s %7d %10d %8.0f %10.0f %8.2f\n", run.Line, run.Operation, counter.Writes, counter.Unanswered,
                ms, floor, ms / floor);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool skipWaits = false;
    const char* onlyLine = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--skip-waits") == 0)
            skipWaits = true;
        else
            onlyLine = argv[i];
    }
    QTemporaryDir dir; // the DALI trace goes here
    QDir::setCurrent(dir.path());
    TDaliConverter::OnCatalogueError = [](const QString&) {};
    std::unique_ptr<TFakeClock> clock;
    if (skipWaits)
        clock = std::make_unique<TFakeClock>();

    std::printf("%s\n", skipWaits ? "waits skipped" : "real time");
    std::printf("%-9s %-12s %7s %10s %8s %10s %8s\n", "line", "operation", "writes", "unanswered", "ms", "floor ms",
                "ratio");
    for (const TRun& run : Runs) {
        if (onlyLine && (std::strcmp(onlyLine, "lamps") == 0) != run.Lamps)
            continue;
        // A run that fails says so and ends the benchmark.
        try {
            Measure(run, clock.get());
        } catch (const std::exception& error) {
            std::printf("%-9s %-12s failed: %s\n", run.Line, run.Operation, error.what());
            return 1;
        }
        std::fflush(stdout);
    }
    return 0;
}
