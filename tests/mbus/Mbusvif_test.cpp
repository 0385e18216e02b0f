/*
 * Checks the tables that turn a unit byte into a trace line, a text and an optional exponent, and
 * the steps that apply them to a record. The primary, FB and FD steps append their text and return
 * the exponent, with 0 standing for none; combinable VIFEs then add further text and leave the
 * exponent alone. Texts build up in VifText, joined by dashes, while the trace gets the table's
 * own line. The last tests cover the helpers for joining, for text stored back to front and for
 * the Windows-1252 encoding.
 */
#include "mbus/Mbusvif.h"

#include "Mbusvif_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One table row as the tables should give it: byte, trace line, appended text, exponent
// (nullopt: the row gives none).
struct TVifCase {
    // May have bit 7 set, to show that a table ignores it.
    uint8_t Byte;
    const char* Trace;
    const char* Text;
    std::optional<int> Exponent;
};

// Compares one meaning with its row and names the byte on failure. It also demands that the row
// adds text, so it does not suit the VIFE "None" row.
void ExpectMeaning(const TVifMeaning& m, const TVifCase& c)
{
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.Byte));
    EXPECT_EQ(m.TraceLine, c.Trace);
    EXPECT_TRUE(m.AppendsText);
    EXPECT_EQ(m.Text, c.Text);
    // The flag is compared before the number, so a row with exponent 0 and a row without any are
    // told apart.
    EXPECT_EQ(m.HasExponent, c.Exponent.has_value());
    if (c.Exponent) {
        EXPECT_EQ(m.Exponent, *c.Exponent);
    }
}

} // namespace

// Pins sample rows from each group of the primary table, with both ends of some ranges, such as
// 0x00 and 0x07 for energy in Wh.
TEST(MbusVifTables, PrimaryVifRows)
{
    // The low bits of a code carry the power of ten, shifted by a base that depends on the unit:
    // 0x13 is a volume, 3 - 6 = -3; 0x1D is a mass, 5 - 3 = 2. Temperatures use two bits, so 0x5A
    // gives 2 - 3 = -1. Times and dates have exponent 0, not a missing one. The literals with "C"
    // are split because C is a hex digit and would otherwise be taken into the escape before it.
    const TVifCase cases[] = {
        {0x00, "VIF ENERGY:10^-3 Wh", "Energy:10^-3 Wh", -3},
        {0x07, "VIF ENERGY:10^4 Wh", "Energy:10^4 Wh", 4},
        {0x0F, "VIF ENERGY:10^7 J", "Energy:10^7 J", 7},
        {0x13, "VIF VOLUME:10^-3 m\xB3", "Volume:10^-3 m\xB3", -3},
        {0x1D, "VIF MASS:10^2 kg", "Mass:10^2 kg", 2},
        {0x20, "VIF ON TIME:SECONDS", "On time:seconds", 0},
        {0x22, "VIF ON TIME:HOURS", "On time:hours", 0},
        {0x25, "VIF OPERATING TIME:MINUTES", "Operating time:minutes", 0},
        {0x27, "VIF OPERATING TIME:DAYS", "Operating time:days", 0},
        {0x2B, "VIF POWER:10^0 W", "Power:10^0 W", 0},
        {0x36, "VIF POWER:10^6 J/h", "Power:10^6 J/h", 6},
        {0x3B, "VIF VOLUME FLOW:10^-3 m\xB3/h", "Volume flow:10^-3 m\xB3/h", -3},
        {0x43, "VIF VOLUME FLOW EXT:10^-4 m\xB3/min", "Volume flow ext:10^-4 m\xB3/min", -4},
        {0x4F, "VIF VOLUME FLOW EXT:10^-2 m\xB3/s", "Volume flow ext:10^-2 m\xB3/s", -2},
        {0x53, "VIF MASS FLOW:10^0 kg/h", "Mass flow:10^0 kg/h", 0},
        {0x5A, "VIF FLOW TEMPERATURE:10^-1 \xB0" "C", "Flow temperature:10^-1 \xB0" "C", -1},
        {0x5F, "VIF RETURN TEMPERATURE:10^0 \xB0" "C", "Return temperature:10^0 \xB0" "C", 0},
        {0x61, "VIF TEMPERATURE DIFFERENCE:10^-2 K", "Temperature difference:10^-2 K", -2},
        {0x66, "VIF EXTERNAL TEMPERATURE:10^-1 \xB0" "C", "External temperature:10^-1 \xB0" "C", -1},
        {0x68, "VIF PRESSURE:10^-3 bar", "Pressure:10^-3 bar", -3},
        {0x6C, "VIF TIME POINT:DATE data type G", "Date data type G", 0},
        {0x6D, "VIF TIME POINT:TIME&DATE data type F", "Time&Date data type F", 0},
        {0x6E, "VIF UNITS FOR H.C.A.", "Units for H.C.A.", 0},
        {0x6F, "VIF ILLEGAL!!!!", "VIF illegal6F", 0},
        {0x71, "VIF AVERAGING DURATION:MINUTES", "Averaging duration:minutes", 0},
        {0x77, "VIF ACTUALITY DURATION:DAYS", "Actuality duration:days", 0},
        {0x78, "VIF FABRICATION NUMBER", "Fabrication number", 0},
        {0x79, "VIF ENHANCED IDENTIFICATION", "Enhanced identification", 0},
        {0x7A, "VIF BUS ADDRESS data type C x=8", "Bus address data type C x=8", 0},
        // The decoder keeps 7Bh..7Fh to itself; should one arrive, it reads as illegal.
        {0x7B, "VIF ILLEGAL!!!!", "VIF illegal7B", std::nullopt},
        {0x7F, "VIF ILLEGAL!!!!", "VIF illegal7F", std::nullopt},
    };
    for (const TVifCase& c : cases)
        ExpectMeaning(PrimaryVifMeaning(c.Byte), c);
}

// Walks the codes 0x00 to 0x7A without gaps, so a code that was left out of the table shows up as
// an illegal one.
TEST(MbusVifTables, EveryPrimaryCodeBelow7BHasItsOwnRow)
{
    for (int code = 0; code <= 0x7A; ++code) {
        const TVifMeaning m = PrimaryVifMeaning(uint8_t(code));
        EXPECT_TRUE(m.HasExponent) << code;
        // 0x6F is the one code in this range whose own row says illegal, yet it still gives an
        // exponent.
        if (code != 0x6F) {
            EXPECT_EQ(m.Text.find("VIF illegal"), std::string::npos) << code;
        }
    }
    // The extension bit does not take part in the choice.
    EXPECT_EQ(PrimaryVifMeaning(0x93).Text, PrimaryVifMeaning(0x13).Text);
}

// Covers the table for the byte after an FB extension, where units are larger or American.
TEST(MbusVifTables, FbExtensionRows)
{
    // Ranges of two use the lowest bit: 0x11 is a volume with 1 + 2 = 3, and 0x00 an energy with 0
    // - 1 = -1. For the gallon rows the exponent matches the factor in the text: "0,001" goes with
    // -3 and "1" with 0. Undefined codes give no exponent and show the code without bit 7, so 0xC0
    // appears as 40.
    const TVifCase cases[] = {
        {0x00, "SUB VIF:ENERGY 10^-1 MWh", "Energy 10^-1 MWh", -1},
        {0x01, "SUB VIF:ENERGY 10^0 MWh", "Energy 10^0 MWh", 0},
        {0x81, "SUB VIF:ENERGY 10^0 MWh", "Energy 10^0 MWh", 0},
        {0x09, "SUB VIF:ENERGY 10^0 GJ", "Energy 10^0 GJ", 0},
        {0x11, "SUB VIF:VOLUME 10^3 m\xB3", "Volume 10^3 m\xB3", 3},
        {0x18, "SUB VIF:MASS 10^2 t", "Mass 10^2 t", 2},
        {0x21, "SUB VIF:VOLUME 0,1 feet^3", "Volume 0,1 feet^3", -1},
        {0x22, "SUB VIF:VOLUME 0,1 american gallon", "Volume 0,1 american gallon", -1},
        {0x23, "SUB VIF:VOLUME 1 american gallon", "Volume 1 american gallon", 0},
        {0x24, "SUB VIF:VOLUME 0,001 american gallon/min", "Volume 0,001 american gallon/min", -3},
        {0x26, "SUB VIF:VOLUME 1 american gallon/h", "Volume 1 american gallon/h", 0},
        {0x29, "SUB VIF:POWER 10^0 MW", "Power 10^0 MW", 0},
        {0x30, "SUB VIF:POWER 10^-1 GJ/h", "Power 10^-1 GJ/h", -1},
        {0x5B, "SUB VIF:FLOW TEMPERATURE 10^0 \xB0" "F", "Flow temperature 10^0 \xB0" "F", 0},
        {0x5C, "SUB VIF:RETURN TEMPERATURE 10^-3 \xB0" "F", "Return temperature 10^-3 \xB0" "F", -3},
        {0x62, "SUB VIF:TEMPERATURE DIFFERENCE 10^-1 \xB0" "F", "Temperature difference 10^-1 \xB0" "F", -1},
        {0x65, "SUB VIF:EXTERNAL TEMPERATURE 10^-2 \xB0" "F", "External temperature 10^-2 \xB0" "F", -2},
        {0x71, "SUB VIF:Cold/Warm Temperature Limit 10^-2 \xB0" "F", "Cold/warm temperature limit 10^-2 \xB0" "F", -2},
        {0x74, "SUB VIF:Cold/Warm Temperature Limit 10^-3 \xB0" "C", "Cold/warm temperature limit 10^-3 \xB0" "C", -3},
        {0x7F, "SUB VIF:cumul. count max power 10^4 W", "Cumul. count max power 10^4 W", 4},
        {0x02, "SUB VIF:UNDEFINED", "Unknown FB:02", std::nullopt},
        {0x20, "SUB VIF:UNDEFINED", "Unknown FB:20", std::nullopt},
        {0xC0, "SUB VIF:UNDEFINED", "Unknown FB:40", std::nullopt},
    };
    for (const TVifCase& c : cases)
        ExpectMeaning(FbExtensionMeaning(c.Byte), c);
}

// Covers the table for the byte after an FD extension, which holds identification, storage, tariff
// and battery codes besides the electrical units.
TEST(MbusVifTables, FdExtensionRows)
{
    // Voltage and current use the low four bits: 0x4A gives 10 - 9 = 1 for volts, and 0x59 gives 9
    // - 12 = -3 for amperes. Reserved rows have exponent 0, whereas undefined ones such as 0x71
    // have none, so the two kinds must not be merged.
    const TVifCase cases[] = {
        {0x03, "SUB VIF:CREDIT 10^0LOCAL UNITS", "Credit 10^0local units", 0},
        {0x04, "SUB VIF:DEBIT 10^-3LOCAL UNITS", "Debit 10^-3local units", -3},
        {0x08, "SUB VIF:ACCESS NUMBER (TRANSMISSION COUNT)", "Access number (transmission count)", 0},
        {0x0B, "SUB VIF:PARAMETER SET IDENTIFICATION", "Parameter set identification", 0},
        {0x8B, "SUB VIF:PARAMETER SET IDENTIFICATION", "Parameter set identification", 0},
        {0x16, "SUB VIF:PASSWORD", "Password", 0},
        {0x19, "SUB VIF:RESERVED", "Reserved 19", 0},
        {0x1F, "SUB VIF:RESERVED", "Reserved 1F", 0},
        {0x20, "SUB VIF:First storage # for cyclic storage", "First storage # for cyclic storage", 0},
        {0x23, "SUB VIF:Reserved", "Reserved 23", 0},
        {0x29, "SUB VIF:Storage interval year(s)", "Storage interval year(s)", 0},
        {0x2B, "SUB VIF:Reserved", "Reserved 2B", 0},
        {0x2E, "SUB VIF:Duration since last readout hour(s)", "Duration since last readout hour(s)", 0},
        {0x30, "SUB VIF:Start (date/time) of tariff", "Start (date/time) of tariff", 0},
        {0x31, "SUB VIF:Duration of tariff min(s)", "Duration of tariff min(s)", 0},
        {0x34, "SUB VIF:Period of tariff sec(s)", "eriod of tariff sec(s)", 0},
        {0x39, "SUB VIF:Period of tariff year(s)", "Period of tariff year(s)", 0},
        {0x3A, "SUB VIF:dimensionless / no VIF", "dimensionless/no VIF", 0},
        {0x3E, "SUB VIF:Reserved", "Reserved 3E", 0},
        {0x40, "SUB VIF:Voltage 10^-9V", "Voltage 10^-9V", -9},
        {0x4A, "SUB VIF:Voltage 10^1V", "Voltage 10^1V", 1},
        {0x59, "SUB VIF:Current 10^-3A", "Current 10^-3A", -3},
        {0x5F, "SUB VIF:Current 10^3A", "Current 10^3A", 3},
        {0x64, "SUB VIF:Week number", "Week number", 0},
        {0x6A, "SUB VIF:Duration since last cumulation month(s)", "Duration since last cumulation month(s)", 0},
        {0x6F, "SUB VIF:Operating time battery year(s)", "Operating time battery year(s)", 0},
        {0x70, "SUB VIF:Date and time of battery change", "Date&time of battery change", 0},
        {0x74, "SUB VIF:Remaining battery lifetime in days", "Remaining battery lifetime in days", 0},
        {0x71, "SUB VIF:UNDEFINED", "Unknown FD:71", std::nullopt},
        {0x73, "SUB VIF:UNDEFINED", "Unknown FD:73", std::nullopt},
        {0xFF, "SUB VIF:UNDEFINED", "Unknown FD:7F", std::nullopt},
    };
    for (const TVifCase& c : cases)
        ExpectMeaning(FdExtensionMeaning(c.Byte), c);
}

// Covers the VIFEs that qualify a unit already chosen. The rows have no exponent column, because
// each of them must come without one.
TEST(MbusVifTables, CombinableVifeRows)
{
    struct TCase {
        uint8_t Byte;
        // Makes a difference for code 0x12 in these rows: "DME" gets a named text, while "ABB" and
        // the lower-case "dme" get the reserved one.
        const char* Manufacturer;
        const char* Trace;
        const char* Text;
    };
    // Reserved codes show their number in the text but not in the trace line. Bit 7 is ignored, so
    // 0xA2 reads like 0x22. The byte 0xB4 is the acute accent in Windows-1252.
    const TCase cases[] = {
        {0x01, "", "VIFE:Too many DIFE\xB4s", "Too many DIFE\xB4s"},
        {0x0B, "", "VIFE:Too many VIFE\xB4s", "Too many VIFE\xB4s"},
        {0x1C, "", "VIFE:Premature end of record", "Premature end of record"},
        {0x22, "", "VIFE:per hour", "per hour"},
        {0xA2, "", "VIFE:per hour", "per hour"},
        {0x27, "", "VIFE:per revolution/measurement", "per revolution/measurement"},
        {0x2B, "", "VIFE:increment per output pulse on input channel #1", "increment per output pulse on input channel #1"},
        {0x2D, "", "VIFE:per m\xB3", "per m\xB3"},
        {0x38, "", "VIFE:multiplied by sek/Ampere", "multiplied by sek/Ampere"},
        {0x3B, "", "VIFE:Accumulation only if positive contributions", "Accumulation only if positive contributions"},
        {0x3C, "", "VIFE:Accumulation of abs value only if negative contributions", "Accumulation of abs value only if negative contributions"},
        {0x08, "", "VIFE:Reserved", "Reserved 08"},
        {0x13, "", "VIFE:Reserved", "Reserved 13"},
        {0x3D, "", "VIFE:Reserved", "Reserved 3D"},
        {0x75, "", "VIFE:Reserved", "Reserved 75"},
        {0x7E, "", "VIFE:Reserved", "Reserved 7E"},
        {0x12, "ABB", "VIFE:Reserved", "Reserved 12"},
        {0x12, "DME", "VIFE:DIEHL:Average flowrate", "DIEHL:Average flowrate"},
        {0x92, "DME", "VIFE:DIEHL:Average flowrate", "DIEHL:Average flowrate"},
        {0x12, "dme", "VIFE:Reserved", "Reserved 12"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.Byte) << " " << c.Manufacturer);
        const TVifMeaning m = CombinableVifeMeaning(c.Byte, c.Manufacturer);
        EXPECT_EQ(m.TraceLine, c.Trace);
        EXPECT_EQ(m.Text, c.Text);
        EXPECT_TRUE(m.AppendsText);
        EXPECT_FALSE(m.HasExponent);
    }
    // Kept out of the table because it is the opposite case: code 0x00 has a trace line but must
    // not add text.
    const TVifMeaning none = CombinableVifeMeaning(0x00, "");
    EXPECT_EQ(none.TraceLine, "VIFE:None");
    EXPECT_FALSE(none.AppendsText);
}

// If a qualifier such as "per hour" brought an exponent, it would replace the one of the unit
// before it. "DME" is used so that its special row for 0x12 is covered too.
TEST(MbusVifTables, NoCombinableVifeGivesAnExponent)
{
    for (int e = 0; e < 256; ++e)
        EXPECT_FALSE(CombinableVifeMeaning(uint8_t(e), "DME").HasExponent) << e;
}

// A step does three things with one lookup: it traces the row, appends its text and returns its
// exponent.
TEST(MbusVifSteps, PrimaryStepTracesAppendsAndReturnsTheExponent)
{
    TVifStepBench bench;
    // Stands for text that was already in the record, so the unit must follow it after a dash.
    bench.Record.VifText = "Max";
    EXPECT_EQ(PrimaryVifStep(bench.Ctx(), 0x13), -3);
    EXPECT_EQ(bench.Record.VifText, "Max-Volume:10^-3 m\xB3");
    EXPECT_EQ(bench.Lines, std::vector<std::string>{"VIF VOLUME:10^-3 m\xB3"});
}

// The return value alone cannot tell a missing exponent from a real 0; FB code 0x01 would return 0
// as well. The text is what shows that the code was unknown.
TEST(MbusVifSteps, ExtensionStepsReturnZeroWhereTheRowGivesNone)
{
    TVifStepBench bench;
    EXPECT_EQ(FbExtensionStep(bench.Ctx(), 0x02), 0);
    EXPECT_EQ(FdExtensionStep(bench.Ctx(), 0x71), 0);
    EXPECT_EQ(FdExtensionStep(bench.Ctx(), 0x59), -3);
    // All three texts are there in calling order, so an undefined code does not wipe out or skip
    // anything.
    EXPECT_EQ(bench.Record.VifText, "Unknown FB:02-Unknown FD:71-Current 10^-3A");
    EXPECT_EQ(bench.Lines, (std::vector<std::string>{"SUB VIF:UNDEFINED", "SUB VIF:UNDEFINED",
                                                     "SUB VIF:Current 10^-3A"}));
}

// Takes a record through a whole chain: one primary VIF and then three qualifiers, the last of
// them reserved.
TEST(MbusVifSteps, CombinableStepsKeepTheExponent)
{
    TVifStepBench bench;
    // 0x93 is the volume code 0x13 with bit 7 set. The bit is masked off here, and the returned
    // exponent is stored by the caller.
    bench.Record.Exponent = PrimaryVifStep(bench.Ctx(), 0x93 & 0x7F);
    CombinableVifeStep(bench.Ctx(), 0xA2);
    CombinableVifeStep(bench.Ctx(), 0x3B);
    CombinableVifeStep(bench.Ctx(), 0x75);
    // Still the -3 of the volume; none of the three qualifiers has touched it.
    EXPECT_EQ(bench.Record.Exponent, -3);
    EXPECT_EQ(bench.Record.VifText,
              "Volume:10^-3 m\xB3-per hour-Accumulation only if positive contributions-Reserved 75");
    EXPECT_EQ(bench.Lines, (std::vector<std::string>{"VIF VOLUME:10^-3 m\xB3", "VIFE:per hour",
                                                     "VIFE:Accumulation only if positive contributions",
                                                     "VIFE:Reserved"}));
}

// Code 0x00 leaves the text as it is. Appending an empty string instead would leave a dash at the
// end, as AppendVifText does for empty text.
TEST(MbusVifSteps, VifeNoneAppendsNothingNotEvenTheJoiner)
{
    TVifStepBench bench;
    bench.Record.VifText = "Energy:10^-3 Wh";
    CombinableVifeStep(bench.Ctx(), 0x00);
    EXPECT_EQ(bench.Record.VifText, "Energy:10^-3 Wh");
    EXPECT_EQ(bench.Lines, std::vector<std::string>{"VIFE:None"});
}

// The manufacturer reaches the table through the step context, so the same byte gives different
// texts on two benches.
TEST(MbusVifSteps, DmeCode12ThroughTheCombinableStep)
{
    TVifStepBench dme("DME");
    CombinableVifeStep(dme.Ctx(), 0x12);
    EXPECT_EQ(dme.Record.VifText, "DIEHL:Average flowrate");
    EXPECT_EQ(dme.Lines, std::vector<std::string>{"VIFE:DIEHL:Average flowrate"});

    TVifStepBench abb("ABB");
    CombinableVifeStep(abb.Ctx(), 0x12);
    EXPECT_EQ(abb.Record.VifText, "Reserved 12");
    EXPECT_EQ(abb.Lines, std::vector<std::string>{"VIFE:Reserved"});
}

// Silent passes an empty trace. Decoding must not depend on it: the texts and the return value (4
// - 3 = 1 for code 0x04) are the same as with one.
TEST(MbusVifSteps, WithoutTraceTheTextsStillArrive)
{
    TVifStepBench bench;
    EXPECT_EQ(PrimaryVifStep(bench.Silent(), 0x04), 1);
    CombinableVifeStep(bench.Silent(), 0x12);
    EXPECT_EQ(bench.Record.VifText, "Energy:10^1 Wh-Reserved 12");
    EXPECT_TRUE(bench.Lines.empty());
}

// No byte may pass through any of the four tables without a trace line.
TEST(MbusVifSteps, EveryByteOfEveryTableDecodesToSomeText)
{
    for (int b = 0; b < 256; ++b) {
        TVifStepBench bench("XYZ");
        PrimaryVifStep(bench.Ctx(), uint8_t(b));
        FbExtensionStep(bench.Ctx(), uint8_t(b));
        FdExtensionStep(bench.Ctx(), uint8_t(b));
        CombinableVifeStep(bench.Ctx(), uint8_t(b));
        // At least one line for each of the four steps. The bench is new for each byte, so lines
        // of earlier bytes do not help to reach the number.
        EXPECT_GE(bench.Lines.size(), 4u) << b;
        for (const std::string& line : bench.Lines)
            EXPECT_FALSE(line.empty()) << b;
    }
}

// Tests all 256 bytes against the range 0x12 to 0x16, with bit 7 ignored. Ten bytes must count as
// secret, 0x12-0x16 and 0x92-0x96; a neighbour such as 0x11 or 0x17 must not. The password row of
// the FD table is 0x16.
TEST(MbusVifSecrets, AccessCodesAndPasswordAreSecret)
{
    for (int e = 0; e < 256; ++e) {
        const int code = e & 0x7F;
        EXPECT_EQ(IsSecretFdCode(uint8_t(e)), code >= 0x12 && code <= 0x16) << e;
    }
}

// The dash depends on the text already in the record and not on the new one: it is added when
// VifText is not empty.
TEST(MbusVifTexts, AppendJoinsWithDash)
{
    TVariableDataBlock record;
    AppendVifText(record, "per hour");
    EXPECT_EQ(record.VifText, "per hour");

    record.VifText = "Volume:10^-3 m\xB3";
    AppendVifText(record, "per hour");
    EXPECT_EQ(record.VifText, "Volume:10^-3 m\xB3-per hour");

    // The empty function word of an instantaneous value leaves the quantity first ...
    record.VifText.clear();
    AppendVifText(record, "");
    AppendVifText(record, "Energy:10^-3 Wh");
    EXPECT_EQ(record.VifText, "Energy:10^-3 Wh");
    // ... while an empty text after a non-empty one still adds the dash.
    AppendVifText(record, "");
    EXPECT_EQ(record.VifText, "Energy:10^-3 Wh-");
}

// Text arrives with its last character first, so the bytes 43h 42h 41h read "ABC".
TEST(MbusVifTexts, ReversedTextReadsLastByteFirst)
{
    const uint8_t abc[] = {0x43, 0x42, 0x41};
    EXPECT_EQ(ReverseMeterText(abc, 3), "ABC");
    // The length counts from the start of the buffer: one byte gives "C", the first byte stored,
    // and not the first letter of the text.
    EXPECT_EQ(ReverseMeterText(abc, 1), "C");
    EXPECT_EQ(ReverseMeterText(abc, 0), "");
    // A negative length and, below, a null pointer give an empty text, just as length 0 does.
    EXPECT_EQ(ReverseMeterText(abc, -5), "");
    EXPECT_EQ(ReverseMeterText(nullptr, 3), "");
    const uint8_t withZero[] = {0x00, 0x41};
    // A zero byte does not end the text. The expected string needs its length spelled out, because
    // a plain literal would stop at the zero and compare as "A".
    EXPECT_EQ(ReverseMeterText(withZero, 2), std::string("A\0", 2));
}

// Record texts are Windows-1252 bytes and must survive the way to QString and back.
TEST(MbusVifTexts, Windows1252RoundTrip)
{
    EXPECT_EQ(Win1252ToQString("m\xB3"), QString::fromUtf8("m\u00B3"));
    EXPECT_EQ(Win1252ToQString("\xB0" "C"), QString::fromUtf8("\u00B0C"));
    // 0x80 tells Windows-1252 from Latin-1: here it is the euro sign, there a control character.
    EXPECT_EQ(Win1252ToQString("\x80"), QString::fromUtf8("\u20AC"));
    EXPECT_EQ(QStringToWin1252(QString::fromUtf8("\u20AC \u00B4")), "\x80 \xB4");
    // A character outside the code page becomes a question mark, so this direction can lose text.
    EXPECT_EQ(QStringToWin1252(QString::fromUtf8("\u6F22")), "?");
    // Holds each byte value once, including 0x00 and the five that Windows-1252 leaves unassigned,
    // such as 0x81. They too must come back unchanged.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(QStringToWin1252(Win1252ToQString(all)), all);
}
