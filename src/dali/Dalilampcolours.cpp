/*
 * Turns one lamp value into what the user sees: a swatch colour packed into an integer, or text
 * with its decimal and hexadecimal form. A colour request picks its formula from one table by kind
 * and its scale from another by bit width, then packs the scaled channels; a missing row or a mask
 * level gives fuchsia. Mirek values take a longer way, through kelvin and a fitted curve. No state
 * is kept between calls, and the text functions answer with fixed words where a value or width has
 * no number to show.
 */
#include "dali/Dalilampcolours.h"

#include "dali/Daliconverter.h"
#include "dali/Dalilampops.h"
#include "platform/Lookup.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t ClampChannel(float channel)
{
    // NaN compares false both ways and ends as 0.
    if (channel > 255.0f)
        channel = 255.0f;
    if (!(channel > 0.0f))
        channel = 0.0f;
    // Truncates, so 254.9 becomes 254.
    return int32_t(channel);
}

uint32_t MakeColour(uint32_t red, uint32_t green, uint32_t blue) { return red + green * 256 + blue * 65536; }

// How a kind turns the two scaled levels (v: 50..255 for colour channels, d: 0..255 for levels)
// into a colour; the RGB mix and colour temperature kinds are worked out from the lamp.
struct TColourKindRow {
    int Code;
    enum { Red, Green, Blue, Grey, Amber, Mix, Level, Mirek, Yellow } Form;
};
constexpr TColourKindRow ColourKindRows[] = {
    {DaliColourRed, TColourKindRow::Red},      {DaliColourGreen, TColourKindRow::Green},
    {DaliColourBlue, TColourKindRow::Blue},    {DaliColourWhite, TColourKindRow::Grey},
    {DaliColourAmber, TColourKindRow::Amber},  {DaliColourFree, TColourKindRow::Grey},
    {DaliColourRgbMix, TColourKindRow::Mix},   {DaliColourActualLevel, TColourKindRow::Level},
    {DaliColourMirek, TColourKindRow::Mirek},  {100, TColourKindRow::Yellow},
    {101, TColourKindRow::Yellow},             {102, TColourKindRow::Yellow},
    {103, TColourKindRow::Yellow},             {104, TColourKindRow::Yellow},
    {105, TColourKindRow::Yellow},
};

// The two scales of the colour widths: values from Mask up cannot be shown, levels scale
// against Top.
struct TColourScale {
    int Width;
    uint32_t Mask;
    uint32_t Top;
};
// Top is one below Mask, so the largest level that can be shown scales exactly to 255: 254 * 255 /
// 254.
constexpr TColourScale ColourScales[] = {{8, 255, 254}, {16, 0xFF00, 65279}};

// digits is a minimum: longer numbers keep all their digits, so 300 with two digits gives 12C.
QString Hex(uint32_t value, int digits) { return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0')); }

}  // namespace

// Members are initialised in the order of their declaration, and later ones read earlier ones:
// Kelvin must be set before the Calc methods run, and the channels before Colour packs them. 255
// at 50 percent gives 127.
ColourTemperatureToRgb::ColourTemperatureToRgb(uint32_t kelvin, int32_t percent)
    : Kelvin(std::max<uint32_t>(1, std::min<uint32_t>(kelvin, 65500))),
      Percent(std::clamp(percent, 0, 100)),
      Red(CalcRed() * Percent / 100),
      Green(CalcGreen() * Percent / 100),
      Blue(CalcBlue() * Percent / 100),
      Colour(MakeColour(uint32_t(Red), uint32_t(Green), uint32_t(Blue)))
{
}

namespace {
// At least 1, since the logarithm in CalcGreen needs a positive argument.
int32_t HundredsOf(uint32_t kelvin) { return std::max<int32_t>(1, int32_t(kelvin / 100)); }
}  // namespace

int32_t ColourTemperatureToRgb::CalcRed() const
{
    const int32_t t = HundredsOf(Kelvin);
    if (t <= 66)
        return 255;
    // t is 67 or more here, so the base of the power is positive.
    return ClampChannel(329.698727466f * powf(float(t - 60), -0.1332047592f));
}

int32_t ColourTemperatureToRgb::CalcGreen() const
{
    const int32_t t = HundredsOf(Kelvin);
    // The curve passes 255 slightly at 66 and is negative for small t, so the clamp matters at
    // both ends.
    if (t <= 66)
        return ClampChannel(99.4708025861f * logf(float(t)) - 161.1195681661f);
    return ClampChannel(288.1221695283f * powf(float(t - 60), -0.0755148492f));
}

int32_t ColourTemperatureToRgb::CalcBlue() const
{
    const int32_t t = HundredsOf(Kelvin);
    if (t >= 65)
        return 255;
    // Also keeps t - 10 positive for the logarithm below, which starts at t = 20 with 13.
    if (t <= 19)
        return 0;
    return ClampChannel(138.5177312231f * logf(float(t - 10)) - 305.0447927307f);
}

uint32_t LampValueColour(const TDaliLamp& lamp, uint32_t value, int kind)
{
    const TColourKindRow* form = FindRow(ColourKindRows, kind);
    const bool level = form && form->Form == TColourKindRow::Level;
    // Either lookup can find nothing, for an unknown kind or width, so the guard below tests both
    // before they are used.
    const TColourScale* scale = FindRow(ColourScales, level ? 8 : lamp.DT8_DataMode, &TColourScale::Width);
    if (!form || !scale || value == 0xFFFFFFFFu || value >= scale->Mask)
        return DaliColourFuchsia;
    // Level 0 still gives a dark tint: on the 8-bit scale 0 becomes 50, 127 becomes 152 and 254
    // becomes 255.
    const uint32_t v = value * 205 / scale->Top + 50;
    const uint32_t d = value * 255 / scale->Top;
    switch (form->Form) {
    case TColourKindRow::Red: return MakeColour(v, 0, 0);
    case TColourKindRow::Green: return MakeColour(0, v, 0);
    case TColourKindRow::Blue: return MakeColour(0, 0, v);
    case TColourKindRow::Grey: return MakeColour(v, v, v);
    case TColourKindRow::Amber: return MakeColour(v, v * 194 / 255, 0);
    case TColourKindRow::Level: return MakeColour(d, d, d);
    case TColourKindRow::Yellow: return MakeColour(d, d, 0);
    // The lamp's own three channels make the colour; value only has to pass the guard above. One
    // channel at the mask level turns the whole mix fuchsia.
    case TColourKindRow::Mix: {
        const auto& c = lamp.DT8_ActualColour;
        const uint32_t r = uint32_t(c[9]), g = uint32_t(c[10]), b = uint32_t(c[11]);
        if (r >= scale->Mask || g >= scale->Mask || b >= scale->Mask)
            return DaliColourFuchsia;
        return MakeColour(r * 255 / scale->Top, g * 255 / scale->Top, b * 255 / scale->Top);
    }
    case TColourKindRow::Mirek: {
        // Zero passes the guard above but would be the divisor below.
        if (value == 0)
            return DaliColourFuchsia;
        // An 8-bit 1 is 256 mirek and gives 3906 kelvin. A 16-bit 1 gives 1000000 kelvin, which
        // the constructor limits to 65500.
        const uint32_t mirek = scale->Width == 16 ? value : value * 256;
        return ColourTemperatureToRgb(1000000 / mirek, 100).Colour;
    }
    }
    return DaliColourFuchsia;
}

double MirekToKelvin(double value, int width)
{
    if (width == 16)
        return value == 0 || value > 65279 ? 0.0 : 1000000.0 / value;
    // Every width except 16 ends here and counts as 8-bit.
    return value == 0 || value > 254 ? 0.0 : 1000000.0 / (value * 256);
}

QString LampValueText(uint32_t value, int width)
{
    if (value == 0xFFFFFFFFu)
        return QStringLiteral("????");
    if (width == 16)
        return QString::number(value) + QStringLiteral(",0x") + Hex(value, 4)
            + (value >= 65535 ? QStringLiteral("->MASK") : QString());
    if (width == 8)
        return value == 255 ? QStringLiteral("255,0xFF->MASK") : QString::number(value) + QStringLiteral(",0x") + Hex(value, 2);
    return QStringLiteral("ERROR");
}

QString DaliCoordinateText(int32_t value, int width)
{
    if (value == -1)
        return QStringLiteral("????");
    // -1 must be sorted out before this cast, which would make it 4294967295.
    const uint32_t raw = uint32_t(value);
    if (width == 16)
        return QString::number(raw) + QStringLiteral(",0x") + Hex(raw, 4)
            + (raw >= 0xFFFF ? QStringLiteral("->MASK") : QStringLiteral("->") + DaliFixText(raw / 65535.0, 5));
    if (width == 8)
        return raw == 255 ? QStringLiteral("255,0xFF->MASK")
                          : QString::number(raw) + QStringLiteral(",0x") + Hex(raw, 2) + QStringLiteral("->") + DaliFixText(raw / 254.0, 5);
    return QStringLiteral("ERROR");
}

QString DaliLevelHexText(int32_t value, int digits)
{
    if (value == -1)
        return QStringLiteral("????");
    return QString::number(value) + QStringLiteral(",0x") + Hex(uint32_t(value), digits);
}
