#pragma once

// What the lamp page shows beside a lamp value: a swatch colour and the value's decimal and
// hexadecimal text. Display colours are integers with red in bits 0-7, green in 8-15 and blue in
// 16-23 until a widget takes them.

#include <QString>
#include <cstdint>

class TDaliLamp;

// Marks MASK and every value that cannot be shown.
inline constexpr uint32_t DaliColourFuchsia = 0xFF00FF;

// The colour of a black body at a temperature, dimmed to a percentage (curve fit by Tanner
// Helland with our constants; single precision and truncation, so the channels match the
// values users compare against).
struct ColourTemperatureToRgb {
    uint32_t Kelvin;   // 1 .. 65500
    int32_t Percent;   // 0 .. 100
    int32_t Red;
    int32_t Green;
    int32_t Blue;
    uint32_t Colour;

    ColourTemperatureToRgb(uint32_t kelvin, int32_t percent);

private:
    int32_t CalcRed() const;
    int32_t CalcGreen() const;
    int32_t CalcBlue() const;
};

// Kinds of lamp value for LampValueColour.
enum : int {
    DaliColourRed = 0, DaliColourGreen = 1, DaliColourBlue = 2, DaliColourWhite = 3, DaliColourAmber = 4,
    DaliColourFree = 5, DaliColourRgbMix = 6, DaliColourActualLevel = 7, DaliColourMirek = 8,
    DaliColourPrimary0 = 100,   // 100 .. 105
};

// The swatch of a lamp value of the kind, on the scale of the lamp's DT8_DataMode (the actual
// level always on the 8-bit scale: it is read as an 8-bit level whatever the colour width).
uint32_t LampValueColour(const TDaliLamp& lamp, uint32_t value, int kind);
// Kelvin of a mirek value (8-bit values count in steps of 256 mirek); 0 outside the valid range.
double MirekToKelvin(double value, int width);
// "5,0x05", "254,0xFE", "255,0xFF->MASK", "4096,0x1000", "65535,0xFFFF->MASK"; "????" for no
// value, "ERROR" for a width other than 8 and 16.
QString LampValueText(uint32_t value, int width);
// An actual x or y coordinate: the raw value and its fraction ("32768,0x8000->0.50001"). The
// divisor is 65535 here (8-bit: 254), unlike the lamp's colour value text.
QString DaliCoordinateText(int32_t value, int width);
// "128,0x0080" for a read level (always four digits), "????" for -1.
QString DaliLevelHexText(int32_t value, int digits);
