#pragma once

// How a text typed into the lamp page becomes a DALI value. A text with a decimal point is a
// physical quantity (percent, kelvin, coordinate, seconds, steps per second), one without is a
// raw value (decimal, or hexadecimal after "0x"); "MASK" and "NO" are keywords. A value outside
// its range is refused through the refusal sink (title, text); a text that is no number is
// passed over silently. The readers always use "." as decimal point, whatever the locale.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class TDaliLamp;

// Shows one refusal: the box title and its text (the rule's text followed by the value's name).
using TDaliRefusalSink = std::function<void(const QString& title, const QString& text)>;

// A real number at the start of a text holding a "."; characters after it are ignored.
bool ParseRealValue(const QString& text, double& value);
// "0x" and hexadecimal digits, else a decimal number at the start of the text (sign allowed);
// characters after it are ignored. Numbers beyond 32 bits saturate (and fail every range).
bool ParseIntegerValue(const QString& text, int32_t& value);

// The entry rules: false when the text equals the current text (not edited), is refused, is no
// number or the width does not fit the rule; true with the new value in result.
bool ParseLevelEntry(const QString& name, const QString& text, const QString& current, int32_t& result, int width,
                     const TDaliRefusalSink& refuse);
bool ParseParameterLevelEntry(const QString& name, const QString& text, const QString& current, int32_t& result,
                              int width, const TDaliRefusalSink& refuse);
bool ParseKelvinEntry(const QString& name, const QString& text, const QString& current, int32_t& result, int width,
                      const TDaliRefusalSink& refuse);
bool ParseXyEntry(const QString& name, const QString& text, const QString& current, int32_t& result, int width,
                  const TDaliRefusalSink& refuse);
bool ParseFadeTimeEntry(const QString& name, const QString& text, const QString& current, int32_t& result, int width,
                        const TDaliRefusalSink& refuse);
bool ParseFadeRateEntry(const QString& name, const QString& text, const QString& current, int32_t& result, int width,
                        const TDaliRefusalSink& refuse);

// A scene level typed for scene 1..16: true with the level, or -1 when the text is no number
// (the scene is left out); false when refused. No unchanged-text test and no "NO".
bool ParseSceneLevelEntry(int sceneNumber, const QString& text, int32_t& result, int width,
                          const TDaliRefusalSink& refuse);

// The six parameter edits of the lamp page in their order: minimum, maximum, bus fault, power
// up, fade time, fade rate. Each text that passes its rule is stored in the lamp (width tags
// kept); refusals go to the sink one after the other. Nothing is sent.
enum : int { LampEntryMin, LampEntryMax, LampEntryBusFault, LampEntryPowerUp, LampEntryFadeTime, LampEntryFadeRate };
void ApplyLampParameterEntries(TDaliLamp& lamp, const std::array<QString, 6>& texts, const TDaliRefusalSink& refuse);
