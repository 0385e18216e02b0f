#pragma once

// Unanswered DALI queries end their answer poll at once: when the answer register a request
// reads says no backward frame is coming, the test's clock moves past the gateway's poll time.
// Add it to a fake gateway that carries a TDaliBus:
//
//   gateway.Unit().AddBehaviour<TDaliSkipAnswerWait>(&clock);

#include "dali/Daliconverter.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"

#include <cstdint>

struct TDaliSkipAnswerWait : TFakeDeviceBehaviour {
    TFakeClock* Clock;
    explicit TDaliSkipAnswerWait(TFakeClock* clock) : Clock(clock) {}
    void BeforeAnswer(TFakeDevice& device, const TFakeRequest& r) override
    {
        if (r.Function == 3 && r.Count == 1 && device.Register(r.Address) == DaliNoAnswer)
            Clock->Advance(1000);
    }
};
