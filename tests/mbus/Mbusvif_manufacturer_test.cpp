/*
 * Checks how a unit byte is read when the meter's manufacturer code decides its meaning. The
 * lookups are compared row by row for trace line, text and optional exponent. The step functions
 * then apply such a row to the record in a TVifStepBench: they append to VifText, may set
 * Exponent, add trace lines and return the state that takes the next byte. ManufacturerVifeStep
 * comes first and can lead to AbbNumberingStep or AbbMeaningStep, which continue on the same
 * record. Record and trace lines build up over the steps of one bench.
 */
#include "mbus/Mbusmanufacturer.h"

#include "Mbusvif_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One expected table row, with the manufacturer code and the byte that select it.
struct TManufacturerCase {
    const char* Manufacturer;
    // The byte as received, with bit 7 still in it. Rows differ in whether they look at that bit.
    uint8_t Byte;
    const char* Trace;
    const char* Text;
    // nullopt means that the row gives no exponent, which is not the same as 0: a 0 is written to
    // the record, a missing one leaves the record as it was.
    std::optional<int> Exponent;
};

// Compares a looked-up meaning with its row. The scoped trace names manufacturer and byte, since
// the failing line is the same for each row.
void ExpectCase(const TVifMeaning& m, const TManufacturerCase& c)
{
    // The cast to int is needed because a uint8_t would be streamed as a character.
    SCOPED_TRACE(testing::Message() << c.Manufacturer << " byte 0x" << std::hex << int(c.Byte));
    EXPECT_EQ(m.TraceLine, c.Trace);
    EXPECT_EQ(m.Text, c.Text);
    // Checked in both directions, so a row that gives an exponent nobody expects fails as well.
    EXPECT_EQ(m.HasExponent, c.Exponent.has_value());
    if (c.Exponent) {
        EXPECT_EQ(m.Exponent, *c.Exponent);
    }
}

using Lines = std::vector<std::string>;

} // namespace

// Pins rows of the first manufacturer table, including the fallbacks. A known manufacturer with an
// unknown byte gets a text with its own name, while an unknown manufacturer gets a general trace
// line. The code is compared with its case, so "abb" counts as unknown.
TEST(MbusManufacturerTables, RowsOfEachManufacturer)
{
    // For the ABB angle, frequency and power factor rows the exponent is the low three bits minus
    // 3: 0x48 gives 0 - 3 = -3, and 0xD7 gives 7 - 3 = 4 once bit 7 is dropped. Bit 7 does matter
    // in some EMU rows: 0xE1 is the power factor but 0x61 is unknown, while 0x81 and 0x01 are the
    // same row.
    const TManufacturerCase cases[] = {
        {"EMU", 0x01, "VIF EMU:Phase L1 W,V,mA x 0.01", "Phase L1 W,V,mA x 0.01", -2},
        {"EMU", 0x81, "VIF EMU:Phase L1 W,V,mA x 0.01", "Phase L1 W,V,mA x 0.01", -2},
        {"EMU", 0x03, "VIF EMU:Phase L3 W,V,mA x 0.01", "Phase L3 W,V,mA x 0.01", -2},
        {"EMU", 0x12, "VIF EMU:Current transformer factor", "Current transformer factor", std::nullopt},
        {"EMU", 0xE1, "VIF EMU:Power factor (cos Phi)", "Power factor (cos Phi)", std::nullopt},
        {"EMU", 0x61, "VIF EMU:MANUFACTURER EMU Unknown SubVIF", "EMU Unknown:61", std::nullopt},
        {"EMU", 0xFF, "VIF EMU:Specific]", "Specific", std::nullopt},
        {"EMU", 0x7F, "VIF EMU:MANUFACTURER EMU Unknown SubVIF", "EMU Unknown:7F", std::nullopt},
        {"SEC", 0x00, "VIF SEC:Average current", "Average current", std::nullopt},
        {"SEC", 0x09, "VIF SEC:Export energy value", "Export energy value", std::nullopt},
        {"SEC", 0x0D, "VIF SEC:parital energy value", "parital energy value", std::nullopt},
        {"SEC", 0x0E, "VIF SEC:Input metering reset date&time", "nput metering reset date&time", std::nullopt},
        {"SEC", 0x3A, "VIF SEC:Value at last alarm", "Value at last alarm", std::nullopt},
        {"SEC", 0x31, "MANUFACTURER SEC (SCHNEIDER ELECTRIC) SubVIF", "SEC(SCHNEIDER ELECTRIC) Unknown:31", std::nullopt},
        {"ABB", 0x06, "VIF ABB:L3-L2", "L3-L2", std::nullopt},
        {"ABB", 0x24, "VIF ABB:CO2 conversion factor (kg*10^-3/kWh)", "CO2 conversion factor (kg*10^-3/kWh)", -3},
        {"ABB", 0x43, "VIF ABB:Phase angle voltage (degrees*10^0)", "Phase angle voltage (degrees*10^0)", 0},
        {"ABB", 0x48, "VIF ABB:Phase angle current (degrees*10^-3)", "Phase angle current (degrees*10^-3)", -3},
        {"ABB", 0xD7, "VIF ABB:Phase angle power (degrees*10^4)", "Phase angle power (degrees*10^4)", 4},
        {"ABB", 0x59, "VIF ABB:Frequency (Hz*10^-2)", "Frequency (Hz*10^-2)", -2},
        {"ABB", 0x62, "VIF ABB:Power factor (*10^-1)", "Power factor (*10^-1)", -1},
        {"ABB", 0xF8, "VIF ABB:Next VIFE is numbering", "Next VIFE:Numbering", std::nullopt},
        {"ABB", 0xF9, "VIF ABB:Next VIFE is meaning", "Next VIFE:Meaning", std::nullopt},
        {"ABB", 0xFE, "VIF ABB:Next VIFE is record/error status", "Next VIFE:record/error status", std::nullopt},
        {"ABB", 0x11, "MANUFACTURER ABB (ABB) SubVIF", "ABB(ABB) Unknown:11", std::nullopt},
        {"SON", 0x03, "VIF SEC:Authentification Code", "Authentification Code", std::nullopt},
        {"SON", 0x22, "VIF SEC:Unit/hour", "Unit/hour", std::nullopt},
        {"SON", 0x7F, "MANUFACTURER SON (SONTEX) SubVIF", "SON(SONTEX) Unknown:7F", std::nullopt},
        {"KAM", 0x20, "VIF SEC:Info code", "Info code", std::nullopt},
        {"KAM", 0x05, "MANUFACTURER KAM (KAMSTRUP) SubVIF", "KAM(KAMSTRUP) Unknown:05", std::nullopt},
        {"HAG", 0x52, "VIF SEC:Netfrequency", "Netfrequency", std::nullopt},
        {"HAG", 0x61, "VIF SEC:Power factor cos(phi)", "Power factor cos(phi)", std::nullopt},
        {"HAG", 0x00, "MANUFACTURER HAG (HAGER) SubVIF", "HAG(HAGER) Unknown:00", std::nullopt},
        {"XYZ", 0x05, "VIF:MANUFACTURER SubVIF UNKNWON", "XYZ Unknown:05", std::nullopt},
        {"XYZ", 0x10, "VIF:MANUFACTURER SubVIF UNKNWON", "XYZ Unknown:10", std::nullopt},
        {"abb", 0x00, "VIF:MANUFACTURER SubVIF UNKNWON", "abb Unknown:00", std::nullopt},
        {"", 0x05, "VIF:MANUFACTURER SubVIF UNKNWON", " Unknown:05", std::nullopt},
    };
    for (const TManufacturerCase& c : cases)
        ExpectCase(ManufacturerVifMeaning(c.Byte, c.Manufacturer), c);
}

// This second table applies to the byte that follows 0xF9. The same byte means something else
// here: 0x06 is "L3-L2" in the first table and an event log quantity in this one.
TEST(MbusManufacturerTables, AbbMeaningRows)
{
    // In the CO2 rows the exponent is the low three bits minus 7: 0x42 gives 2 - 7 = -5 and 0xC7
    // gives 7 - 7 = 0. The unknown text shows the byte without bit 7, so 0x99 appears as 19.
    const TManufacturerCase cases[] = {
        {"ABB", 0x06, "VIF ABB:Quantity specification of event log", "Quantity specification of event log", std::nullopt},
        {"ABB", 0x35, "VIF ABB:Event type net quality log", "Event type net quality log", std::nullopt},
        {"ABB", 0x42, "VIF ABB:Energy in CO2 (kg*10^-5)", "Energy in CO2 (kg*10^-5)", -5},
        {"ABB", 0xC7, "VIF ABB:Energy in CO2 (kg*10^0)", "Energy in CO2 (kg*10^0)", 0},
        {"ABB", 0x4A, "VIF ABB:Energy in currency (currency*10-1)", "Energy in currency (currency*10-1)", -1},
        {"ABB", 0x99, "MANUFACTURER ABB SubVIF 0xF9", "ABB(ABB) Unknown 0xF9+:19", std::nullopt},
    };
    for (const TManufacturerCase& c : cases)
        ExpectCase(AbbMeaningMeaning(c.Byte, c.Manufacturer), c);
}

// Follows one byte through the whole step: record fields, return value and trace.
TEST(MbusManufacturerSteps, EmuPhaseSetsVifExponentAndTraces)
{
    TVifStepBench bench("EMU");
    // The record starts as if a manufacturer-specific VIF had just been read. The step replaces
    // VIF with the new code but must leave VifKind alone.
    bench.Record.VifKind = vkManufacturerVif;
    bench.Record.VIF = 0x7F;
    EXPECT_EQ(ManufacturerVifeStep(bench.Ctx(3), 0x01), TMBusManufacturerNext::Data);
    EXPECT_EQ(bench.Record.VIF, 0x01);
    EXPECT_EQ(bench.Record.VifKind, vkManufacturerVif);
    EXPECT_EQ(bench.Record.Exponent, -2);
    EXPECT_EQ(bench.Record.VifText, "Phase L1 W,V,mA x 0.01");
    // Four lines in a fixed order: the raw byte with the index given to Ctx, bit 7, the lower
    // seven bits, and last the table row.
    EXPECT_EQ(bench.Lines, (Lines{
        "MBUS:VARIABLE DATA:[3]VIFE:01:MANUFACTURER SPECIFIC:EMU",
        "MBUS:VARIABLE DATA:VIFE:BIT 7:EXTENSION BIT:0:MANUFACTURER SPECIFIC:EMU",
        "MBUS:VARIABLE DATA:VIFE:BIT 6-0:UNIT+MULTIPLIER:01:MANUFACTURER SPECIFIC:EMU",
        "VIF EMU:Phase L1 W,V,mA x 0.01"}));
}

// With bit 7 clear the data follows, whatever the code. With it set another VIFE follows, except
// that two ABB codes lead to states of their own.
TEST(MbusManufacturerSteps, ExtensionBitChoosesTheNextState)
{
    struct TCase {
        const char* Manufacturer;
        uint8_t Byte;
        TMBusManufacturerNext Next;
    };
    // The pairs show that both conditions are needed: 0xF8 and 0xF9 with another manufacturer lead
    // to a plain VIFE, and ABB 0x78 and 0x79 without bit 7 lead to the data.
    const TCase cases[] = {
        {"EMU", 0xE1, TMBusManufacturerNext::Vife},
        {"EMU", 0x61, TMBusManufacturerNext::Data},
        {"EMU", 0xF8, TMBusManufacturerNext::Vife},
        {"ABB", 0xF8, TMBusManufacturerNext::AbbNumbering},
        {"ABB", 0xF9, TMBusManufacturerNext::AbbMeaning},
        {"ABB", 0x78, TMBusManufacturerNext::Data},
        {"ABB", 0x79, TMBusManufacturerNext::Data},
        {"ABB", 0xFE, TMBusManufacturerNext::Vife},
        {"ABB", 0x81, TMBusManufacturerNext::Vife},
        {"XYZ", 0xF9, TMBusManufacturerNext::Vife},
        {"XYZ", 0x10, TMBusManufacturerNext::Data},
    };
    for (const TCase& c : cases) {
        TVifStepBench bench(c.Manufacturer);
        EXPECT_EQ(ManufacturerVifeStep(bench.Ctx(), c.Byte), c.Next) << c.Manufacturer << " " << int(c.Byte);
    }
}

// A row without exponent must not reset the one that the VIF has already set, or the value would
// be scaled wrongly by the factor lost.
TEST(MbusManufacturerSteps, RowWithoutExponentKeepsTheVifExponent)
{
    // SEC meter: VIF 84h (Energy 10^1 Wh), VIFE FFh, then code 09h.
    TVifStepBench bench("SEC");
    // Sets by hand what decoding VIF 84h leaves behind: the text, exponent 1 and the code without
    // bit 7, 0x84 & 0x7F = 0x04.
    bench.Record.VifText = "Energy:10^1 Wh";
    bench.Record.Exponent = 1;
    bench.Record.VIF = 0x04;
    EXPECT_EQ(ManufacturerVifeStep(bench.Ctx(), 0x09), TMBusManufacturerNext::Data);
    EXPECT_EQ(bench.Record.VIF, 0x09);
    EXPECT_EQ(bench.Record.VifKind, vkPrimary);
    EXPECT_EQ(bench.Record.Exponent, 1);
    EXPECT_EQ(bench.Record.VifText, "Energy:10^1 Wh-Export energy value");

    // The same holds for an unknown manufacturer. Its text stands without a dash, because VifText
    // was empty before.
    TVifStepBench other("XYZ");
    other.Record.Exponent = -3;
    ManufacturerVifeStep(other.Ctx(), 0x10);
    EXPECT_EQ(other.Record.Exponent, -3);
    EXPECT_EQ(other.Record.VifText, "XYZ Unknown:10");
}

// An exponent of 0 is a real value and must replace the earlier 5. Testing the number for
// non-zero, instead of asking whether the row has one, would keep the 5.
TEST(MbusManufacturerSteps, AbbRowWithExponentZeroSetsIt)
{
    TVifStepBench bench("ABB");
    bench.Record.Exponent = 5;
    ManufacturerVifeStep(bench.Ctx(), 0x43);
    EXPECT_EQ(bench.Record.Exponent, 0);
    EXPECT_EQ(bench.Record.VifText, "Phase angle voltage (degrees*10^0)");
}

// After 0xF8 the next byte is a plain number: it is added to the text but changes neither VIF nor
// the exponent.
TEST(MbusManufacturerSteps, AbbNumbering)
{
    TVifStepBench bench("ABB");
    bench.Record.Exponent = 2;
    ASSERT_EQ(ManufacturerVifeStep(bench.Ctx(4), 0xF8), TMBusManufacturerNext::AbbNumbering);
    // Drops the four lines of the first step, so that the comparison below sees the numbering step
    // alone.
    bench.Lines.clear();
    EXPECT_EQ(AbbNumberingStep(bench.Ctx(5), 0x03), TMBusManufacturerNext::Data);
    EXPECT_EQ(bench.Record.VifText, "Next VIFE:Numbering-Nr:3");
    // Still the code of the byte before, 0xF8 & 0x7F = 0x78, and not the number 3.
    EXPECT_EQ(bench.Record.VIF, 0x78);
    EXPECT_EQ(bench.Record.Exponent, 2);
    EXPECT_EQ(bench.Lines, (Lines{"MBUS:VARIABLE DATA:ABB:[5]VIF:03",
                                  "MBUS:VARIABLE DATA:ABB:VIF:BIT 7:EXTENSION BIT:0",
                                  "VIF:ABB:Numbering"}));
    // The number is the byte without bit 7, written in decimal: 0x8C & 0x7F = 12. The set bit 7
    // leads back to the VIFE state.
    EXPECT_EQ(AbbNumberingStep(bench.Ctx(6), 0x8C), TMBusManufacturerNext::Vife);
    EXPECT_EQ(bench.Record.VifText, "Next VIFE:Numbering-Nr:3-Nr:12");
}

// After 0xF9 the next byte is looked up in the second ABB table. Unlike a number it can set the
// exponent, but VIF again keeps the code of the byte before.
TEST(MbusManufacturerSteps, AbbMeaning)
{
    TVifStepBench bench("ABB");
    ASSERT_EQ(ManufacturerVifeStep(bench.Ctx(), 0xF9), TMBusManufacturerNext::AbbMeaning);
    bench.Lines.clear();
    // The byte without bit 7 ends the chain, and its row brings the exponent: 2 - 7 = -5.
    EXPECT_EQ(AbbMeaningStep(bench.Ctx(7), 0x42), TMBusManufacturerNext::Data);
    EXPECT_EQ(bench.Record.VifText, "Next VIFE:Meaning-Energy in CO2 (kg*10^-5)");
    EXPECT_EQ(bench.Record.Exponent, -5);
    EXPECT_EQ(bench.Record.VIF, 0x79);
    EXPECT_EQ(bench.Lines, (Lines{"MBUS:VARIABLE DATA:ABB:[7]VIF:42",
                                  "MBUS:VARIABLE DATA:ABB:VIF:BIT 7:EXTENSION BIT:0",
                                  "VIF ABB:Energy in CO2 (kg*10^-5)"}));

    // A meaning without exponent leaves it; the extension bit leads on to a VIFE.
    EXPECT_EQ(AbbMeaningStep(bench.Ctx(8), 0x86), TMBusManufacturerNext::Vife);
    EXPECT_EQ(bench.Record.Exponent, -5);
}

// The same call on the same text adds the return flow note for ACW and does nothing for another
// manufacturer.
TEST(MbusManufacturerSteps, AcwReturnFlowOnVife7F)
{
    TVifStepBench acw("ACW");
    // 0xB3 is the raised three in Windows-1252; record texts are kept in that one-byte encoding.
    acw.Record.VifText = "Volume:10^-3 m\xB3";
    ManufacturerVifeTextStep(acw.Ctx());
    EXPECT_EQ(acw.Record.VifText, "Volume:10^-3 m\xB3-Return flow volume");
    EXPECT_EQ(acw.Lines, Lines{"VIFE ACW:Return flow volume"});

    // Without a row for the manufacturer the step must leave no sign at all, neither a dash in the
    // text nor a trace line.
    TVifStepBench other("KAM");
    other.Record.VifText = "Volume:10^-3 m\xB3";
    ManufacturerVifeTextStep(other.Ctx());
    EXPECT_EQ(other.Record.VifText, "Volume:10^-3 m\xB3");
    EXPECT_TRUE(other.Lines.empty());
}

// The two manufacturers treat bit 7 differently: for DME both 0x12 and 0x92 have a row, for ACW
// 0x7F has one and 0xFF has none. Each code belongs to its own manufacturer.
TEST(MbusManufacturerSteps, ManufacturerVifeTextRows)
{
    EXPECT_TRUE(ManufacturerVifeText(0x7F, "ACW").HasRow);
    EXPECT_FALSE(ManufacturerVifeText(0xFF, "ACW").HasRow);  // with extension bit: the manufacturer state
    EXPECT_FALSE(ManufacturerVifeText(0x12, "ACW").HasRow);
    EXPECT_TRUE(ManufacturerVifeText(0x12, "DME").HasRow);
    EXPECT_TRUE(ManufacturerVifeText(0x92, "DME").HasRow);
    EXPECT_FALSE(ManufacturerVifeText(0x7F, "DME").HasRow);
}

// Runs all 256 bytes through the three steps for known, unknown and empty manufacturer codes. The
// steps follow each other without regard to the returned state, so each one must cope with any
// byte.
TEST(MbusManufacturerSteps, EveryByteForEveryManufacturerHasARow)
{
    for (const char* m : {"EMU", "SEC", "ABB", "SON", "KAM", "HAG", "ACW", "DME", "XYZ", ""}) {
        // An int counter, because a uint8_t wraps from 255 to 0 and the loop would not end.
        for (int b = 0; b < 256; ++b) {
            TVifStepBench bench(m);
            ManufacturerVifeStep(bench.Ctx(), uint8_t(b));
            AbbNumberingStep(bench.Ctx(), uint8_t(b));
            AbbMeaningStep(bench.Ctx(), uint8_t(b));
            // Checked after all three steps, so it also proves that the two ABB steps leave VIF as
            // the first step set it.
            EXPECT_EQ(bench.Record.VIF, b & 0x7F);
            // Four lines from the manufacturer step and three from each ABB step. A byte that fell
            // through a table without a row would make the sum smaller.
            EXPECT_EQ(bench.Lines.size(), 4u + 3u + 3u) << m << " " << b;
            EXPECT_FALSE(bench.Record.VifText.empty());
        }
    }
}

// The trace must stay printable, so a control byte of the manufacturer code is written out as a
// backslash, "x7F". The record text keeps the raw byte.
TEST(MbusManufacturerSteps, ManufacturerCodeWithControlBytesIsEscapedInTheTrace)
{
    // Manufacturer word FFFFh gives three DEL characters.
    TVifStepBench bench("\x7F\x7F\x7F");
    ManufacturerVifeStep(bench.Ctx(2), 0x05);
    // Asserted, because Lines[0] is read next.
    ASSERT_EQ(bench.Lines.size(), 4u);
    EXPECT_EQ(bench.Lines[0], "MBUS:VARIABLE DATA:[2]VIFE:05:MANUFACTURER SPECIFIC:\\x7F\\x7F\\x7F");
    // The code could enter any of the four lines, so each is searched for the raw byte.
    for (const std::string& line : bench.Lines)
        EXPECT_EQ(line.find('\x7F'), std::string::npos) << line;
    EXPECT_EQ(bench.Record.VifText, "\x7F\x7F\x7F Unknown:05");
}
