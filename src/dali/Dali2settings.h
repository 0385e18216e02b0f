#pragma once

// The settings a DALI-2 gateway keeps in its holding registers: the automatic functions with
// their polling pauses and the bus-error watchdog with its four fallback actions.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class QLocale;
class TDaliConverter;

constexpr int DaliDali10PauseRegister = 40096;
constexpr int DaliDali20PauseRegister = 40097;
constexpr int DaliAutoFunctionsRunRegister = 40098;
constexpr int DaliAutoFunctionsRegister = 40099;
constexpr int DaliWatchdogBlockSize = 9;   // time, then word A and word B of actions 1..4

// A polling pause in hundredths of a second: a whole number 0..65535, else none.
std::optional<uint16_t> DaliPollingPause(const QString& text);
// The watchdog time entry in seconds (the locale's decimal separator, or a point) in tenths:
// 0.0..6553.4, rounded to the nearest tenth; none for anything else.
std::optional<uint16_t> DaliWatchdogTenths(const QString& text, const QLocale& locale);

// One register of the gateway: opens it (settings read back), writes the value (function 6) and
// closes it. A connection fault or a refused write gives the communication-error status and
// false.
bool WriteDaliGatewayRegister(TDaliConverter& gateway, int reg, uint16_t value);

// The watchdog actions as the three lists give them: target, action and level item indexes
// (-1: a list without a selection).
struct TDaliWatchdogAction {
    int Target = 0, Action = 0, Level = 0;
};
using TDaliWatchdogActions = std::array<TDaliWatchdogAction, 4>;

// Opens the gateway, checks the time entry and writes the watchdog block (nine registers from
// 40080 in one request); the converter takes the new values only once the gateway has them.
// A value the converter's setters refuse (the -1 of a list without selection) keeps the field's
// value. Statuses as it goes; any failure ends in the communication-error status and false.
// Closes the gateway in every case.
bool WriteDaliWatchdog(TDaliConverter& gateway, const QString& timeText, const QLocale& locale,
                       const TDaliWatchdogActions& actions);
