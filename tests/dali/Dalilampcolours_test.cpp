// Swatch colours and value texts of the lamp page.

#include <gtest/gtest.h>

#include <QLocale>

#include "dali/Daliconverter.h"
#include "dali/Dalilampcolours.h"

namespace {

// The expected texts hold a decimal point, so each test starts with the C locale as Qt's default.
// TearDown goes back to the system locale, also after a test that switched to German.
class DaliLampColours : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// Packs red into the lowest byte, then green, then blue, so pure red is 255.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r + g * 256 + b * 65536); }

}  // namespace

// The second Kelvin and Percent pair is what the object must hold after clamping: 1 to 65500 K and
// 0 to 100 %. Brightness scales each channel and drops the fraction, so 255, 166, 87 at 50 %
// become 127, 83, 43.
TEST_F(DaliLampColours, ColourTemperatureToRgb)
{
    struct Case { uint32_t Kelvin; int32_t Percent; uint32_t K; int32_t P; int R, G, B; };
    const Case cases[] = {
        {0, 100, 1, 100, 255, 0, 0},
        {2700, 100, 2700, 100, 255, 166, 87},
        {2700, 50, 2700, 50, 127, 83, 43},
        {2700, 150, 2700, 100, 255, 166, 87},
        {2700, -5, 2700, 0, 0, 0, 0},
        {6500, 100, 6500, 100, 255, 254, 255},
        {6600, 100, 6600, 100, 255, 255, 255},
        {10000, 100, 10000, 100, 201, 218, 255},
        {100000, 100, 65500, 100, 140, 177, 255},
        {65500, 100, 65500, 100, 140, 177, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Kelvin << "K " << c.Percent << "%");
        const ColourTemperatureToRgb rgb(c.Kelvin, c.Percent);
        EXPECT_EQ(rgb.Kelvin, c.K);
        EXPECT_EQ(rgb.Percent, c.P);
        EXPECT_EQ(rgb.Red, c.R);
        EXPECT_EQ(rgb.Green, c.G);
        EXPECT_EQ(rgb.Blue, c.B);
        EXPECT_EQ(rgb.Colour, Rgb(c.R, c.G, c.B));
    }
    EXPECT_EQ(ColourTemperatureToRgb(0, 100).Colour, 255u);
}

// Kinds 0 to 3 and 5 start at 50, so level 0 stays visible: 127 of 254 gives 50 + 205 / 2 = 152.
// Kinds 7 and 105 have no such floor, and 127 gives 127. The highest valid level is 254 or 65279;
// anything above it, an unknown kind or another width gives fuchsia. Kind 8 goes through Kelvin,
// where 0 has no colour either.
TEST_F(DaliLampColours, LampValueColourByWidthAndKind)
{
    TDaliLamp lamp;
    struct Case { int Width; uint32_t Value; int Kind; uint32_t Colour; };
    const Case cases[] = {
        {8, 0, 0, Rgb(50, 0, 0)},
        {8, 254, 0, Rgb(255, 0, 0)},
        {8, 255, 0, DaliColourFuchsia},
        {8, 0xFFFFFFFF, 3, DaliColourFuchsia},
        {8, 254, 1, Rgb(0, 255, 0)},
        {8, 254, 2, Rgb(0, 0, 255)},
        {8, 127, 3, Rgb(152, 152, 152)},
        {8, 127, 5, Rgb(152, 152, 152)},
        {8, 254, 4, Rgb(255, 194, 0)},
        {8, 127, 7, Rgb(127, 127, 127)},
        {8, 254, 100, Rgb(255, 255, 0)},
        {8, 127, 105, Rgb(127, 127, 0)},
        {8, 0, 8, DaliColourFuchsia},
        {8, 255, 8, DaliColourFuchsia},
        {8, 1, 8, ColourTemperatureToRgb(3906, 100).Colour},
        {8, 10, 9, DaliColourFuchsia},
        {8, 10, 106, DaliColourFuchsia},
        {16, 65279, 0, Rgb(255, 0, 0)},
        {16, 65280, 0, DaliColourFuchsia},
        {16, 0, 2, Rgb(0, 0, 50)},
        {16, 370, 8, ColourTemperatureToRgb(2702, 100).Colour},
        {16, 0, 8, DaliColourFuchsia},
        {16, 65279, 101, Rgb(255, 255, 0)},
        // The actual level is an 8-bit level in either colour width: full level is white.
        {16, 254, 7, Rgb(255, 255, 255)},
        {16, 255, 7, DaliColourFuchsia},
        {12, 10, 0, DaliColourFuchsia},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.Width << " value " << c.Value << " kind " << c.Kind);
        lamp.DT8_DataMode = c.Width;
        EXPECT_EQ(LampValueColour(lamp, c.Value, c.Kind), c.Colour);
    }
}

TEST_F(DaliLampColours, RgbMixUsesTheLampsChannels)
{
    TDaliLamp lamp;
    // Elements 9, 10 and 11 supply red, green and blue, scaled without the floor of 50. One
    // channel that is masked or negative turns the whole swatch fuchsia.
    lamp.DT8_ActualColour[9] = 254;
    lamp.DT8_ActualColour[10] = 127;
    lamp.DT8_ActualColour[11] = 0;
    EXPECT_EQ(LampValueColour(lamp, 0, DaliColourRgbMix), Rgb(255, 127, 0));
    lamp.DT8_ActualColour[11] = 255;
    EXPECT_EQ(LampValueColour(lamp, 0, DaliColourRgbMix), DaliColourFuchsia);
    lamp.DT8_ActualColour[11] = -1;
    EXPECT_EQ(LampValueColour(lamp, 0, DaliColourRgbMix), DaliColourFuchsia);
    lamp.DT8_DataMode = 16;
    // Clears the -1 left in element 11, which would give fuchsia by itself and hide what 65280
    // does.
    lamp.DT8_ActualColour = {};
    lamp.DT8_ActualColour[9] = 65279;
    lamp.DT8_ActualColour[10] = 65280;
    EXPECT_EQ(LampValueColour(lamp, 0, DaliColourRgbMix), DaliColourFuchsia);
    lamp.DT8_ActualColour[10] = 0;
    EXPECT_EQ(LampValueColour(lamp, 0, DaliColourRgbMix), Rgb(255, 0, 0));
}

// Kelvin is 1000000 / mirek. An 8-bit step stands for 256 mirek, so 1 gives 3906.25. Zero and
// masked values return 0.0 instead of dividing.
TEST_F(DaliLampColours, MirekToKelvin)
{
    EXPECT_NEAR(MirekToKelvin(370, 16), 2702.7, 0.05);
    EXPECT_DOUBLE_EQ(MirekToKelvin(1, 8), 3906.25);
    EXPECT_EQ(MirekToKelvin(255, 8), 0.0);
    EXPECT_EQ(MirekToKelvin(0, 16), 0.0);
    EXPECT_EQ(MirekToKelvin(65280, 16), 0.0);
    EXPECT_DOUBLE_EQ(MirekToKelvin(65279, 16), 1000000.0 / 65279);
}

TEST_F(DaliLampColours, ValueAndCoordinateTexts)
{
    struct Case { uint32_t Value; int Width; const char* Text; };
    const Case values[] = {
        {5, 8, "5,0x05"}, {254, 8, "254,0xFE"}, {255, 8, "255,0xFF->MASK"}, {4096, 16, "4096,0x1000"},
        {65535, 16, "65535,0xFFFF->MASK"}, {70000, 16, "70000,0x11170->MASK"}, {7, 12, "ERROR"},
        {0xFFFFFFFF, 8, "????"}, {0xFFFFFFFF, 16, "????"}, {0xFFFFFFFF, 12, "????"},
    };
    for (const Case& c : values)
        EXPECT_EQ(LampValueText(c.Value, c.Width), c.Text) << c.Value << "/" << c.Width;

    struct Coord { int32_t Value; int Width; const char* Text; };
    // A 16-bit coordinate is divided by 65535, so 32768 shows 0.50001, while an 8-bit one is
    // divided by 254, so 127 shows exactly 0.50000.
    const Coord coords[] = {
        {32768, 16, "32768,0x8000->0.50001"}, {0xFFFF, 16, "65535,0xFFFF->MASK"}, {127, 8, "127,0x7F->0.50000"},
        {255, 8, "255,0xFF->MASK"}, {-1, 8, "????"}, {-1, 16, "????"}, {5, 12, "ERROR"}, {0, 16, "0,0x0000->0.00000"},
    };
    for (const Coord& c : coords)
        EXPECT_EQ(DaliCoordinateText(c.Value, c.Width), c.Text) << c.Value << "/" << c.Width;

    // The second argument is the number of hex digits, padded with zeros.
    EXPECT_EQ(DaliLevelHexText(128, 4), "128,0x0080");
    EXPECT_EQ(DaliLevelHexText(-1, 4), "????");
    EXPECT_EQ(DaliLevelHexText(5, 2), "5,0x05");

    // The fraction follows Qt's default locale; the comma after the raw value is fixed.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DaliCoordinateText(32768, 16), "32768,0x8000->0,50001");
}
