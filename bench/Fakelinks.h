#pragma once

// The links the IO benchmarks drive the fake gateway over, each with the floor of one request
// (its fixed sleeps and idle waits, as the Modbus benchmark finds them).

#include "support/FakeGateway.h"

struct TLinkRow {
    TFakeLink Link;
    const char* Name;
    int FloorMs; // per request, as in the Modbus benchmark
};
inline constexpr TLinkRow Links[] = {{TFakeLink::ModbusTcp, "MB/TCP", 50}, {TFakeLink::Rtu, "pty RTU", 10}};
