#pragma once

// The status texts of the lamp page: the device-type 6 and device-type 8 answers bit by bit, and
// the fast fade times.

#include <QString>
#include <QStringList>
#include <cstdint>

// The device-type 6 answers the page shows, in the lamp's field order.
enum class TDaliDt6Value { GearType, DimmingCurve, PossibleModes, Features, FailureStatus, OperatingMode };
// The device-type 8 status words.
enum class TDaliDt8Word { GearFeatures, ColourStatus, ColourTypeFeatures, RGBWAFControl };

// Header of a status value: "5,0x05", or "????" for a value that was not read (-1; 0xFFFF for
// the device-type 8 words).
QString DaliDt6HeaderText(int32_t value);
QString DaliDt8HeaderText(int32_t value);
// One text per row of the value's group; every row "????" when the value was not read.
QStringList DaliDt6RowTexts(TDaliDt6Value which, int32_t value);
QStringList DaliDt8RowTexts(TDaliDt8Word which, int32_t value);
// "Fast fade time is <25ms", "... is 675ms", "... is invalid!" with the prefix "Fast fade time is "
// or "Minimum fast fade time is "; "????" for -1.
QString DaliFastFadeText(const QString& prefix, int32_t value);
// The 28 items of the fast fade combos: "0:<25ms", "1:25ms" .. "27:675ms".
QStringList DaliFastFadeItems();
