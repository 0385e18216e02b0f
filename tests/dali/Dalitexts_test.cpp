// Texts of DALI values, instance types, timers, and the catalogue's parameter lookup.

#include <gtest/gtest.h>

#include <QLocale>

#include "dali/Daliconverter.h"

namespace {

// The texts use the user's decimal separator; these cases are written with ".".
class DaliTexts : public ::testing::Test {
protected:
    // The default locale is shared by the whole process, so it is set before each case and put
    // back to the system's afterwards; otherwise the German case below would leave its comma to
    // later tests.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

} // namespace

TEST_F(DaliTexts, ParameterTexts)
{
    struct TCase { int Kind; int32_t Value; int32_t Width; const char* Text; };
    // Fade time 4 is 0.5 * sqrt(2^4) = 2.0 s, fade rate 7 is 506 / sqrt(2^7) = 44.7 steps/s, and
    // the 16-bit level 32768 is 32768 / 65279 = 50.197%. Full level is 254 or 65279, so 255 in 8
    // bits and 65280 in 16 bits are MASK.
    const TCase cases[] = {
        {1, 4, 8, "4,0x4 -> 2.0s"},
        {2, 7, 8, "7,0x7 -> 44.7steps/s"},
        {1, 16, 8, "ERROR"},
        {1, -1, 8, "????"},
        {1, 0, 8, "0,0x0 -> no fade time"},
        {2, 0, 8, "0,0x0 -> no fade rate"},
        {1, 4, 16, "????"},
        {0, 254, 8, "254,0xFE -> 100.00%"},
        {0, 255, 8, "MASK"},
        {0, -1, 8, "????"},
        {0, 32768, 16, "32768,0x8000 -> 50.197%"},
        {0, 65280, 16, "MASK"},
        {0, 10, 12, "????"},
        {3, 1, 8, "????"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDaliLamp::ParameterText(c.Kind, c.Value, c.Width), c.Text) << c.Kind << " " << c.Value;
}

TEST_F(DaliTexts, SceneTexts)
{
    TDaliLamp lamp;
    EXPECT_EQ(lamp.SceneText(0, false), "????"); // width tag 0 until a scene is read
    lamp.SetScene(0, 127, 8);
    lamp.SetScene(1, 65279, 16);
    lamp.SetScene(2, 65280, 16);
    lamp.SetScene(3, -1, 8);
    lamp.SetScene(4, 255, 8);
    EXPECT_EQ(lamp.SceneText(0, true), "127->50.0%");
    EXPECT_EQ(lamp.SceneText(0, false), "127");
    EXPECT_EQ(lamp.SceneText(1, true), "65279->100.00%");
    EXPECT_EQ(lamp.SceneText(2, true), "65280->MASK");
    EXPECT_EQ(lamp.SceneText(2, false), "MASK");
    EXPECT_EQ(lamp.SceneText(3, true), "-1->????");
    EXPECT_EQ(lamp.SceneText(3, false), "????");
    EXPECT_EQ(lamp.SceneText(4, true), "255->MASK");
}

TEST_F(DaliTexts, ColourTexts)
{
    // Colour temperature is stored in mirek and shown as 1000000 / value, so 153 gives 6535.9K.
    // Zero has no quotient; its expected text equals 1000000 / 65535 = 15.3K.
    EXPECT_EQ(TDaliLamp::ColourValueText(2, 0, 16), "0,0x0000 -> 15.3K");
    EXPECT_EQ(TDaliLamp::ColourValueText(2, 153, 16), "153,0x0099 -> 6535.9K");
    // The divisor is 65536: dividing by 65535 would round to 0.50001.
    EXPECT_EQ(TDaliLamp::ColourValueText(0, 32768, 16), "32768,0x8000 -> 0.50000");
    EXPECT_EQ(TDaliLamp::ColourValueText(5, 254, 8), "254,0xFE -> 100.00%");
    EXPECT_EQ(TDaliLamp::ColourValueText(5, 255, 8), "MASK");
    EXPECT_EQ(TDaliLamp::ColourValueText(5, 10, 9), "????");
    TDaliLamp lamp;
    lamp.SetSceneColour(1, 2, 370, 16);
    lamp.SetSceneColour(1, 9, 100, 8);
    EXPECT_EQ(lamp.SceneColourText(1, 2, false), "2703K");
    EXPECT_EQ(lamp.SceneColourText(1, 9, false), "100");
    EXPECT_EQ(lamp.SceneColourText(0, 0, false), "????");
}

TEST_F(DaliTexts, CommaLocaleAndNoGrouping)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The decimal comma follows the locale, but thousands stay ungrouped: 6535,9 and not 6.535,9.
    EXPECT_EQ(TDaliLamp::ColourValueText(2, 153, 16), "153,0x0099 -> 6535,9K");
    EXPECT_EQ(DaliTimerText(1500), "1s 500ms ->1,50s");
}

TEST_F(DaliTexts, DeviceTypeInstanceAndTimerTexts)
{
    TDaliLamp lamp;
    lamp.SetDeviceType(6);
    EXPECT_EQ(DaliDeviceTypeText(lamp), "LED lamp control gear");
    lamp.SetDeviceType(9);
    EXPECT_EQ(DaliDeviceTypeText(lamp), "Unknown device");

    TDaliDevice device;
    device.instance_type[0] = 6;
    device.instance_status[0] = -1;
    device.instance_type[1] = 4;
    device.instance_status[1] = 0;
    device.instance_type[2] = 1;
    device.instance_status[2] = 3;
    device.instance_type[3] = -1;
    // An index past the 32 instances a device can have gives the same text as instance 3, whose
    // type is -1.
    EXPECT_EQ(DaliInstanceTypeText(device, 32), "??:N/A");
    EXPECT_EQ(DaliInstanceTypeText(device, 3), "??:N/A");
    EXPECT_EQ(DaliInstanceTypeText(device, 0), "0x06:Unknown");
    // Status 0 reads as inactive without error; status 3, with both low bits set, reads as active
    // with error.
    EXPECT_EQ(DaliInstanceTypeText(device, 1), "4:Light sensor,Inactive,No error");
    EXPECT_EQ(DaliInstanceTypeText(device, 2), "1:Push button,Active,Error");

    struct TCase { uint32_t Ms; const char* Text; };
    // The unit is chosen before rounding, so 59999 ms stays in seconds and shows 60.00s. 90500 /
    // 60000 = 1.508 rounds to 1.51m, and the largest 32-bit value means no valid time.
    for (const TCase& t : {TCase{0, "0ms"}, TCase{999, "999ms"}, TCase{1000, "1s 0ms ->1.00s"},
                           TCase{59999, "59s 999ms ->60.00s"}, TCase{60000, "1m 0s 0ms ->1.00m"},
                           TCase{90500, "1m 30s 500ms ->1.51m"}, TCase{0xFFFFFFFF, "N/V"}})
        EXPECT_EQ(DaliTimerText(t.Ms), t.Text);
}

TEST_F(DaliTexts, CatalogueParameterLookup)
{
    TDali20DeviceData d;
    d.parameterCount = 3;
    d.parameters[0] = "INR0:4 Lux 0...1000 lx";
    d.parameters[1] = "no parameter";
    d.parameters[2] = "INR 2:0 Level -5... 20 %";
    // The value 9 is in none of the expected results, so an output left unwritten would show.
    int number = 9, lowest = 9, highest = 9;
    EXPECT_TRUE(d.FindParameter(4, 1, &number, &lowest, &highest));
    EXPECT_EQ(number, 0);
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 1000);
    // The second argument counts readable entries from 1, whatever their type, and the first must
    // then match the number after the colon. Entry 1 has type 4, so type 0 fails, and the failure
    // overwrites highest with 0xFFFF.
    EXPECT_FALSE(d.FindParameter(0, 1, &number, &lowest, &highest));
    EXPECT_EQ(highest, 0xFFFF);
    // The second parameter that reads is the third of the list.
    EXPECT_TRUE(d.FindParameter(0, 2, &number, &lowest, &highest));
    EXPECT_EQ(number, 2);
    EXPECT_EQ(lowest, -5);
    EXPECT_EQ(highest, 20);
    EXPECT_FALSE(d.FindParameter(0, 3, &number, &lowest, &highest));
}
