#pragma once

// The two runs over the 64 short addresses of a gateway's DALI line: the lamp state query (one
// row per lamp that answers) and the lamp search (every lamp that answers at an address no lamp
// of the project uses is taken into the project). Both hold the line in quiescent mode for the
// whole run, show their progress through the status seam and stop after the address at which
// the user pressed ESC.

#include "dali/Dalilampops.h"

#include <functional>

class TDaliConverter;

// Where a run reports; unbound members do nothing.
struct TDaliScanReport {
    std::function<void(const QString& text)> Log;
    std::function<void(const QString& tag, int number)> LogInt;
    // A row of the state query, as soon as its lamp answered.
    std::function<void(const TDaliLampStateRow& row)> AddRow;
};

// How a run ended: after all 64 addresses, or stopped by the user at Address (0..63).
struct TDaliScanEnd {
    bool Aborted = false;
    int Address = 64;
};

// The gateway is open; the caller closes it. Quiescence ends on every way out; a failed
// transfer raises (rows and lamps found so far are kept), as does a full lamp list.
TDaliScanEnd QueryDaliLampStates(TDaliConverter& gateway, const TDaliScanReport& report);
// Each lamp taken in is added below the gateway's lamp folder (the gateway's own node for the
// older gateways) and its settings are read.
TDaliScanEnd SearchDaliLamps(TDaliConverter& gateway, const TDaliScanReport& report);

// The wait after each address the search asks a lamp at.
inline constexpr int DaliSearchPauseMs = 100;
