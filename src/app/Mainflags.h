#pragma once

#include <QStringList>

#include "comm/Requestlimits.h"

// Process-wide state of the main window that model code reads without knowing the window (the
// converters must not include widget headers).

// Raised only by releasing ESC in the main window. Every abortable operation lowers it when it
// starts and polls it after each status update or message pump.
extern bool AbortRequested;

// A read request carries at most 125 holding registers.
constexpr int MaxRegistersPerRequest = 125;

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
