#pragma once

#include "comm/Commflags.h"

#include <QStringList>

// The window's own switches: the test-mode poll period and the command line that sets it and the
// registers per request (comm/Commflags).

constexpr int TestBenchIntervalMs = 5000;
constexpr int FastTestBenchIntervalMs = 1000;

struct TCommandLine {
    int TestBenchInterval = TestBenchIntervalMs;
    int EthRegs = DefaultEthRegsPerRequest;
};

// The switches of the command line (arguments without the program name), compared in upper case;
// the last occurrence wins and unknown arguments are ignored. "FAST": 1000 ms test-mode interval.
// "ETH_REGS" <n> (only where the build has the switch): n registers per request; a missing value,
// one that is not a decimal number, or one outside 1..125 keeps 64. The value is skipped either way.
TCommandLine ParseCommandLine(const QStringList& arguments, bool ethRegsSwitch);
