#pragma once

// DALI gateways on the fake gateway with a simulated line, as the DALI benchmarks drive them.

#include "comm/Devicesettings.h"
#include "dali/Daliconverter.h"
#include "support/DaliBus.h"
#include "support/FakeGateway.h"

#include <QElapsedTimer>

#include <functional>

// A gateway of type 127 over MB/TCP as the page benchmarks drive it: no DALI-2 devices in any
// slot, the converter addressing the gateway.
struct TBenchDaliGateway {
    TBenchDaliGateway() : Bus(Gateway.Unit().AddBehaviour<TDaliBus>())
    {
        Bus.ReplyNoDali2Devices();
        Gateway.Unit().SetModelAddressingItself(127, 0x5000);
        Gateway.Attach(Dali);
    }

    TFakeGateway Gateway{TFakeLink::ModbusTcp};
    TDaliBus& Bus;
    TDaliConverter Dali{127};
};

// One operation timed on the line: its time and the gateway writes and answer reads it took.
struct TDaliRun {
    double Ms = 0;
    int Writes = 0;
    int Reads = 0;
};
inline TDaliRun TimeOnLine(TFakeGateway& gateway, TDaliBus& bus, const std::function<void()>& op)
{
    gateway.Unit().ClearWrites();
    const int readsBefore = bus.AnswerReads();
    QElapsedTimer clock;
    clock.start();
    op();
    TDaliRun run;
    run.Ms = double(clock.nsecsElapsed()) / 1e6;
    run.Writes = int(gateway.Unit().Writes().size());
    run.Reads = bus.AnswerReads() - readsBefore;
    return run;
}
