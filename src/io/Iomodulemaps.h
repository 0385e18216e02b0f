#pragma once

// What the pages of the 2RI, 4DI, 1RO and 1LED modules know of the modules: their register maps
// (one row per list row, blanks included), the read plans that fill them, and the 1LED module's
// command tables.

#include "io/Readplan.h"

#include <span>

// One row of a register list: Modbus reference and description; both null on a blank row.
struct TRegisterRow {
    const char* Reference;
    const char* Description;
    constexpr bool IsBlank() const { return Reference == nullptr; }
};
inline constexpr TRegisterRow BlankRow{nullptr, nullptr};

// A module page's map, its refresh plan and the status text of a failed transfer.
struct TIOModuleMap {
    std::span<const TRegisterRow> Rows;
    std::span<const TPlanStep> Plan;
    const char* ErrorText;
};

extern const TIOModuleMap Map2RI;
extern const TIOModuleMap Map4DI;
extern const TIOModuleMap Map1RO;
extern const TIOModuleMap Map1LED;

// ---- 1LED commands ----

inline constexpr int LedModeRegister = 3;

// An entry of a command menu: caption, object name (its tag) and the value written.
struct TMenuValue {
    const char* Caption;
    const char* Name;
    int Value;
};

// The mode menu: value to register 3.
extern const std::span<const TMenuValue> LedModes;

// A value asked for in an input box and written to one register when it lies in range.
struct TValueInput {
    const char* Caption;
    const char* Prompt;
    int Minimum;
    int Maximum;
    int Register;
};
// O1, O2, O3 (the channel menus' "Set On to xx%"), fade speed, minimum time, maximum time.
extern const std::span<const TValueInput> LedValueInputs;
enum TLedInput { LedInputO1, LedInputO2, LedInputO3, LedInputFade, LedInputMinTime, LedInputMaxTime };

// The fixed levels of a channel menu (the last item asks, LedValueInputs[channel]).
struct TLedLevel {
    int Value;
    const char* Percent;
};
extern const std::span<const TLedLevel> LedLevels;

// A demo preset: seven values to registers 0..6 in one write.
struct T1LedDemo {
    const char* Caption;
    const char* Name;
    int Values[7]; // O1, O2, O3, mode, fade speed, minimum time, maximum time
};
extern const std::span<const T1LedDemo> LedDemos;
