#pragma once

// The live values of the BIG IO modules in test mode: per family the read plan that fills the
// rows of its register map (io/Bigiomaps.h) by position, and the runs of one tick for a BIG IO
// module and for a SLIM IO DMX module. Widget-free: the rows are reached through TLiveRows.

#include "io/Readplan.h"

#include <QString>
#include <functional>
#include <span>

class TBaseConverter;
class TSLIMIOConverter;

// A family's plan: its steps and the list row the first value goes to.
struct TBigIOPlan {
    std::span<const TPlanStep> Steps;
    int FirstRow = 0;
};

namespace BigIOPlans {
extern const TBigIOPlan LED4Older, LED4, S16DI8PO, S8PO, DI16RO8;
extern const TBigIOPlan RI14, RI48, DI32, DI64;
extern const TBigIOPlan CO8, SSR10, DO30, DO60, DO30Older;
extern const TBigIOPlan RTD8, AIU12, AOU12;
} // namespace BigIOPlans

// The plan of a type code in the edition in force, or null.
const TBigIOPlan* BigIOPlanOf(int typeCode);

// The DMX module's plan: 512 channels, then the control registers (rows 513..522).
std::span<const TPlanStep> DMXPlan();

// A page's value column as a refresh sees it. Writes past Count() are never made.
struct TLiveRows {
    std::function<int()> Count;
    std::function<void(int row, const QString& text)> Set;
    // The failure path: every non-empty value text back to unread.
    std::function<void()> ResetToUnread;
};

// One tick of a BIG IO module: open (identification), the family's plan, the FRAM unit register
// (shown through showFram), close. Any failure resets the rows, shows the refresh's error text at
// progress 1000 and closes; nothing is raised. True when every read succeeded.
bool RefreshBigIOModule(TBaseConverter& module, const TLiveRows& rows,
                        const std::function<void(const QString&)>& showFram);

// One tick of a SLIM IO DMX module: the channels into rows 0..511 and into the converter's DMX
// value table, the control registers into their rows. Failure as above; the table keeps what was
// read before it.
bool RefreshDMXModule(TSLIMIOConverter& module, const TLiveRows& rows);

// The status texts of a failed tick.
QString BigIORefreshErrorText(const TBaseConverter& module);
QString DMXRefreshErrorText();
