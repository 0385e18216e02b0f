// Status texts of the lamp page: device-type 6 and 8 rows and fast fade times.

#include <gtest/gtest.h>

#include "dali/Dalilamptexts.h"

TEST(DaliLampTexts, HeadersAndUnreadValues)
{
    EXPECT_EQ(DaliDt6HeaderText(5), "5,0x05");
    EXPECT_EQ(DaliDt6HeaderText(-1), "????");
    EXPECT_EQ(DaliDt8HeaderText(0xFFFF), "????");
    EXPECT_EQ(DaliDt8HeaderText(0), "0,0x00");
    // Rows is the length of the list for that value. It must be the same whether or not the value
    // has been read.
    const struct { TDaliDt6Value Which; int Rows; } dt6[] = {
        {TDaliDt6Value::GearType, 4}, {TDaliDt6Value::DimmingCurve, 1}, {TDaliDt6Value::PossibleModes, 4},
        {TDaliDt6Value::Features, 8}, {TDaliDt6Value::FailureStatus, 8}, {TDaliDt6Value::OperatingMode, 5},
    };
    for (const auto& c : dt6) {
        EXPECT_EQ(DaliDt6RowTexts(c.Which, -1), QStringList(c.Rows, "????"));
        // Zero is a real reading, so it must still give the full number of rows.
        EXPECT_EQ(DaliDt6RowTexts(c.Which, 0).size(), c.Rows);
    }
    const struct { TDaliDt8Word Which; int Rows; } dt8[] = {
        {TDaliDt8Word::GearFeatures, 3}, {TDaliDt8Word::ColourStatus, 8},
        {TDaliDt8Word::ColourTypeFeatures, 4}, {TDaliDt8Word::RGBWAFControl, 7},
    };
    for (const auto& c : dt8)
        EXPECT_EQ(DaliDt8RowTexts(c.Which, 0xFFFF), QStringList(c.Rows, "????"));
}

TEST(DaliLampTexts, BitRows)
{
    // Row is the index in the returned list, not the bit number: bit 6 of GearFeatures stands in
    // row 2, because bits 0-1 share row 0.
    struct Case { int Row; const char* Text; };
    // Which is a plain int so that both enums fit one table, and Dt8 tells which one to cast it
    // back to. Fields wider than one bit are shifted down before they are shown: (6 << 5) | (3 <<
    // 2) | 2 is 0xCE, which gives 6 channels in bits 5-7, 3 primaries in bits 2-4 and only bit 1
    // set below them.
    const struct { bool Dt8; int Which; int32_t Value; std::vector<Case> Rows; } cases[] = {
        {false, int(TDaliDt6Value::GearType), 0x05,
         {{0, "Bit 0:1:Integrated LED power supply is supported"}, {1, "Bit 1:0:Integrated LED module is not supported"},
          {2, "Bit 2:1:AC power supply is possible"}, {3, "Bit 3:0:DC power supply is not possible"}}},
        {false, int(TDaliDt6Value::DimmingCurve), 1, {{0, "Bit 0:1:Linear dimming curve is used"}}},
        {false, int(TDaliDt6Value::Features), 0x90,
         {{4, "Bit 4:1:Currrent protection device is supported"}, {7, "Bit 7:1:Physical selection is supported"},
          {6, "Bit 6:0:Luminous flux reduction due to thermal overload detection is not supported"}}},
        {false, int(TDaliDt6Value::FailureStatus), 0,
         {{0, "Bit 0:0:No shortcut is detected"}, {7, "Bit 7:0:Reference measurement was ok"}}},
        {false, int(TDaliDt6Value::OperatingMode), 0x10,
         {{4, "Bit 4:1:Linear (non-logarithmic) dimming curve is active"}, {0, "Bit 0:0:PWM mode is not active"}}},
        {true, int(TDaliDt8Word::GearFeatures), 0,
         {{0, "Bits 0-1:0:16-bit data mode enabled+16 bit data mode supported"},
          {1, "Bit 2:0:Auto calibration is not supported"}, {2, "Bit 6:0:Identification is not active"}}},
        {true, int(TDaliDt8Word::GearFeatures), 0x47,
         {{0, "Bits 0-1:3:8-bit data mode enabled+16/8 bit data mode supported"},
          {1, "Bit 2:1:Auto calibration is supported"}, {2, "Bit 6:1:Identification is active"}}},
        {true, int(TDaliDt8Word::ColourStatus), 0x08, {{3, "Bit 3:1:Auto calibration is successful"}}},
        {true, int(TDaliDt8Word::ColourTypeFeatures), (6 << 5) | (3 << 2) | 2,
         {{0, "Bit 0:0:xy-coordinate not capable"}, {1, "Bit 1:1:Colour temperature Tc capable"},
          {2, "Bit 2-4:3:Number of primaries:3"}, {3, "Bit 5-7:6:Number of RGBWAF channels:6->RGBWAF"}}},
        {true, int(TDaliDt8Word::ColourTypeFeatures), 7 << 5, {{3, "Bit 5-7:7:Number of RGBWAF channels:7->RGBWAF1"}}},
        {true, int(TDaliDt8Word::ColourTypeFeatures), 3 << 5, {{3, "Bit 5-7:3:Number of RGBWAF channels:3->RGB"}}},
        {true, int(TDaliDt8Word::ColourTypeFeatures), 0, {{3, "Bit 5-7:0:Number of RGBWAF channels:0"}}},
        {true, int(TDaliDt8Word::RGBWAFControl), 0xC1,
         {{0, "Bit 0:1:Channel 0-RED is active"}, {5, "Bit 5:0:Channel 5-FREECOLOUR is inactive"},
          {6, "Bit 6-7:3:control type:Normalized colour controller"}}},
    };
    for (const auto& c : cases) {
        const QStringList rows = c.Dt8 ? DaliDt8RowTexts(TDaliDt8Word(c.Which), c.Value)
                                       : DaliDt6RowTexts(TDaliDt6Value(c.Which), c.Value);
        // Only the listed rows are compared. value() gives an empty string for an index past the
        // end, so a list that is too short fails the comparison instead of stopping the run.
        for (const Case& row : c.Rows)
            EXPECT_EQ(rows.value(row.Row), row.Text) << c.Which << " value " << c.Value;
    }
}

TEST(DaliLampTexts, FastFade)
{
    const QString fast = QStringLiteral("Fast fade time is ");
    EXPECT_EQ(DaliFastFadeText(fast, 0), "Fast fade time is <25ms");
    EXPECT_EQ(DaliFastFadeText(fast, 1), "Fast fade time is 25ms");
    // Codes count steps of 25 ms, so 27, the highest valid one, gives 27 * 25 = 675.
    EXPECT_EQ(DaliFastFadeText(fast, 27), "Fast fade time is 675ms");
    EXPECT_EQ(DaliFastFadeText(fast, 28), "Fast fade time is invalid!");
    EXPECT_EQ(DaliFastFadeText(QStringLiteral("Minimum fast fade time is "), 2), "Minimum fast fade time is 50ms");
    // An unread value drops the prefix, while the out-of-range code 28 keeps it.
    EXPECT_EQ(DaliFastFadeText(fast, -1), "????");
    const QStringList items = DaliFastFadeItems();
    // Stops here on a wrong size, since front() and back() need a list that is not empty. The 28
    // items are codes 0 to 27, each with its code in front.
    ASSERT_EQ(items.size(), 28);
    EXPECT_EQ(items.front(), "0:<25ms");
    EXPECT_EQ(items[1], "1:25ms");
    EXPECT_EQ(items.back(), "27:675ms");
}
