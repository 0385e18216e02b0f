// The BIG IO register maps without a window: which type code gets which family in each build,
// the size of every map, rows at the edges of the blocks, and checks that hold over every row.

#include "io/Bigiomaps.h"
#include "platform/Edition.h"
#include "platform/Lookup.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>

namespace {

// One expected line per type code. ExpectFamilies looks lines up by Code, and a code with no line
// in a table is expected to have no family at all, so leaving out a line is itself a statement
// about that build.
struct TExpected {
    int Code;
    // The name alone does not settle the map: in the current build codes 39 and 178 are both
    // "4LED", with 61 and 169 rows, so the counts below tell the two apart.
    const char* Family;
    // Rows is the size of the whole expanded map, with blanks and headings included. For code 41
    // that is 368 rows, of which 16 are blanks and 8 are headings, leaving 344 register rows.
    int Rows, Blanks, Headings;
};

// Current build: every family code.
constexpr TExpected Current[] = {
    {37, "16DI8RO", 126, 0, 0},   {38, "16DI8RO", 126, 0, 0},   {39, "4LED", 61, 0, 0},      {40, "4LED", 61, 0, 0},
    {41, "8RTD", 368, 16, 8},     {42, "8RTD", 368, 16, 8},     {43, "32DI", 327, 34, 0},    {44, "32DI", 327, 34, 0},
    {45, "12AIU", 195, 15, 0},    {49, "12AOU", 221, 17, 0},    {53, "14RI", 146, 16, 0},    {54, "14RI", 146, 16, 0},
    {55, "30DO", 195, 15, 0},     {57, "8CO", 38, 4, 0},        {58, "8CO", 38, 4, 0},       {72, "48RI", 488, 50, 0},
    {74, "64DI", 649, 66, 0},     {84, "60DO", 369, 15, 0},     {108, "10SSR", 39, 4, 0},    {115, "S16DI8PO", 278, 31, 0},
    {116, "S8PO", 29, 3, 0},      {135, "14RI", 146, 16, 0},    {136, "48RI", 488, 50, 0},   {138, "32DI", 327, 34, 0},
    {139, "64DI", 649, 66, 0},    {141, "30DO", 195, 15, 0},    {142, "60DO", 369, 15, 0},   {145, "8CO", 38, 4, 0},
    {151, "10SSR", 39, 4, 0},     {152, "10SSR", 39, 4, 0},     {153, "10SSR", 39, 4, 0},    {176, "12AIU", 195, 15, 0},
    {177, "12AOU", 221, 17, 0},   {178, "4LED", 169, 21, 0},    {180, "8RTD", 368, 16, 8},   {181, "8RTD", 368, 16, 8},
    {249, "4LED", 169, 21, 0},    {251, "8RTD", 368, 16, 8},    {252, "8RTD", 368, 16, 8},
};

// Older build: its own families; the 30DO with its older map, the 8CO with the 10SSR rows.
constexpr TExpected Older[] = {
    {37, "16DI8RO", 126, 0, 0}, {38, "16DI8RO", 126, 0, 0}, {39, "4LED", 61, 0, 0},   {40, "4LED", 61, 0, 0},
    {41, "8RTD", 368, 16, 8},   {42, "8RTD", 368, 16, 8},   {43, "32DI", 327, 34, 0}, {44, "32DI", 327, 34, 0},
    {53, "14RI", 146, 16, 0},   {54, "14RI", 146, 16, 0},   {55, "30DO", 158, 12, 0}, {57, "8CO", 39, 4, 0},
    {58, "8CO", 39, 4, 0},      {72, "48RI", 488, 50, 0},   {74, "64DI", 649, 66, 0}, {115, "S16DI8PO", 278, 31, 0},
    {116, "S8PO", 29, 3, 0},
};

// Returns int so that the result compares with the int fields of TExpected without mixing signed
// and unsigned values.
int Count(const std::vector<TMapRow>& rows, TMapRowKind kind)
{
    return int(std::count_if(rows.begin(), rows.end(), [kind](const TMapRow& r) { return r.Kind == kind; }));
}

// Checks the lookup in both directions, for codes that must have a family and codes that must not.
// BigIOFamilyOf is asked under whichever edition the caller has set up, so the TScopedEdition must
// be alive for the whole call and must match the table passed in.
void ExpectFamilies(std::span<const TExpected> expected)
{
    // The range runs past 252, the highest code in either table, and takes in the gaps between
    // codes, so a family given to an unlisted code up to 281 is caught too. A new type code above
    // 281 needs a higher limit here.
    for (int code = 0; code <= 281; ++code) {
        // Adds the type code to every failure message from this pass, since the checks below would
        // otherwise report the same source line for each code.
        SCOPED_TRACE(code);
        const TBigIOFamily* family = BigIOFamilyOf(code);
        const TExpected* row = FindRow(expected, code);
        // An unlisted code must give a null family, and there is then no map to expand, so the
        // loop goes on to the next code.
        if (!row) {
            EXPECT_EQ(family, nullptr);
            continue;
        }
        // The lines below dereference the pointer, so this has to be an ASSERT. On failure it
        // leaves only this function: the remaining codes go unchecked, while the calling test
        // carries on.
        ASSERT_NE(family, nullptr);
        // STREQ compares the characters; a plain equality check on two const char pointers would
        // compare addresses.
        EXPECT_STREQ(family->Name, row->Family);
        const std::vector<TMapRow> rows = ExpandMap(*family);
        EXPECT_EQ(int(rows.size()), row->Rows);
        EXPECT_EQ(Count(rows, TMapRowKind::Blank), row->Blanks);
        EXPECT_EQ(Count(rows, TMapRowKind::Heading), row->Headings);
    }
}

// Every map of both builds, by name.
const std::map<QString, std::span<const TMapItem>>& AllMaps()
{
    using namespace BigIOMaps;
    // The keys belong to this test and are not always family names. The "older" suffix separates
    // maps that share a name, such as the 30DO with 158 rows in one build and 195 in the other.
    // The older 8CO has no entry because it uses the 10SSR rows. A map added here is picked up by
    // the well-formedness test without further work, while one left out is not checked there.
    static const std::map<QString, std::span<const TMapItem>> maps{
        {"14RI", RI14},   {"32DI", DI32},         {"48RI", RI48}, {"64DI", DI64},       {"16DI8RO", DI16RO8},
        {"S16DI8PO", S16DI8PO}, {"S8PO", S8PO},   {"30DO", DO30}, {"60DO", DO60},       {"30DO older", DO30Older},
        {"8CO", CO8},     {"10SSR", SSR10},       {"8RTD", RTD8}, {"12AIU", AIU12},     {"12AOU", AOU12},
        {"4LED older", LED4Older}, {"4LED", LED4},
    };
    return maps;
}

// The analog maps need a channel word when they are expanded straight from their items: the
// expected texts read "AI12" for 12AIU and "AO1" for 12AOU. The other maps get an empty word.
// ExpectFamilies does not need this helper because it passes the whole family to ExpandMap.
const char* ChannelOf(const QString& map) { return map == "12AIU" ? "AI" : map == "12AOU" ? "AO" : ""; }

// Works on the map directly, so the result does not go through a type code lookup. The name must
// be a key of AllMaps, because at() throws for an unknown one.
std::vector<TMapRow> Rows(const QString& map) { return ExpandMap(AllMaps().at(map), ChannelOf(map)); }

// The first register of a caption ("4x00203-4x00204" -> 203).
int FirstRegister(const QString& caption) { return caption.mid(2, 5).toInt(); }

} // namespace

// Each edition lives in its own block, so the first one is destroyed before the second is created
// and the two never overlap.
TEST(BigIOMaps, FamilyOfEveryTypeCodeInBothBuilds)
{
    {
        TScopedEdition edition(Edition2025());
        ExpectFamilies(Current);
        // Codes 56 and 137 are already covered as unlisted codes by the loop in ExpectFamilies.
        // Naming them here gives each its own failing line and keeps on record that these two
        // modules have no family.
        EXPECT_EQ(BigIOFamilyOf(56), nullptr);    // TULK-30DO-ASCII
        EXPECT_EQ(BigIOFamilyOf(137), nullptr);   // TULK-16DI-ETH
    }
    {
        TScopedEdition edition(Edition2020());
        // The tables differ in more than length. Code 45 has a family only in the current build
        // and must give null here, and code 57 is an 8CO in both but has 39 rows here against 38
        // there.
        ExpectFamilies(Older);
    }
}

// Pins single rows by position and exact text, which the row counts cannot do: two swapped blocks
// of equal size would keep every count and still fail here.
TEST(BigIOMaps, RowsAtTheEdgesOfTheBlocks)
{
    struct TSpot {
        // A key of AllMaps, not a family name, so "30DO older" is valid here.
        const char* Map;
        // Zero-based index into the expanded rows. Separator rows take a position but no register
        // number, so the two drift apart: in 30DO position 31 holds 0x00031, while position 62
        // holds 0x00061. Adding or removing a row in a map shifts every later position listed for
        // it.
        int Position;
        const char* Reference;
        const char* Description;
    };
    // Both texts are compared character by character, spelling and caption style included: in
    // 16DI8RO one pair is written "4x00201-202" and the next "4x00203-4x00204". A wording change
    // in a map therefore needs the same change here.
    static const TSpot spots[] = {
        {"16DI8RO", 31, "4x00032", "Counter for falling edges on DI16"},
        {"16DI8RO", 32, "4x00100", "Reset all rising and falling edge counters for DI1..DI16"},
        {"16DI8RO", 36, "4x00201-202", "Current counter for switching states of RO1"},
        {"16DI8RO", 37, "4x00203-4x00204", "Current counter for switching states of RO2"},
        {"16DI8RO", 43, "4x00215-4x00216", "Current counter for switching states of RO8"},
        {"16DI8RO", 44, "4x00221-4x00222", "Current counter for switching states of RO1"},
        {"16DI8RO", 91, "4x20040", "PULSE RO8 mapping (Bit 0=DI1,Bit 1=DI2,...,Bit 15=DI16)"},
        {"16DI8RO", 99, "4x20079-4x20080", "PULSE TIME RO8 time in 1/10s for pulse on RO8"},
        {"16DI8RO", 116, "4x20113-4x20114", "PULSE TIMER RO1 remaining time in 1/10s for pulse on RO1"},
        {"16DI8RO", 125, "4x21002", "CLEAR ALL LOGIC FINCTIONS (write 1: All Logic functions are cleared)"},
        {"S16DI8PO", 16, "", ""},
        {"S16DI8PO", 17, "0x00017", "Current status of RO01 (0=OFF, 1=ON)"},
        {"S16DI8PO", 66, "4x00215-216", "UINT32:Current counter for switching states of RO8"},
        {"S16DI8PO", 89, "", ""},
        {"S16DI8PO", 90, "4x20011", "Counter for rising edges on DI2"},
        {"S16DI8PO", 194, "", ""},
        {"S16DI8PO", 195, "4x50001", "SWITCH RO1 mapping (Bit 0=DI1,1=DI2,...,15=DI16)"},
        {"S16DI8PO", 247, "4x50079-80", "UINT32:PULSE TIME RO8 time in 1/10s for pulse on ROx"},
        {"S16DI8PO", 258, "4x50097-98", "UINT32:PULSE TIMER RO1 remaining time in 1/10s for pulse on ROx"},
        {"S16DI8PO", 259, "4x50099-100", "UINT32:PULSE TIMER RO2 remaining time in 1/10s for pulse on ROx"},
        {"S16DI8PO", 265, "4x50111-112", "UINT32:PULSE TIMER RO8 remaining time in 1/10s for pulse on ROx"},
        {"S16DI8PO", 277, "4x51002", "CLEAR ALL LOGIC FINCTIONS (write 1: All Logic functions are cleared)"},
        {"S8PO", 0, "0x00017", "Current status of RO01 (0=OFF, 1=ON)"},
        {"S8PO", 28, "4x10009", "Current status of DIP switch"},
        {"32DI", 103, "", ""},
        {"32DI", 262, "4x20225", "Counter for long keypress start o3n DI23"},
        {"32DI", 326, "4x20316", "Counter for long keypress end on DI32"},
        {"32DI", 101, "4x10003", "Current status of digital inputs DI17..DI32 (Bit 0=DI17, 1=DI18,...,15=DI32)"},
        {"48RI", 311, "4x20225", "Counter for long keypress start o3n DI23"},
        {"64DI", 63, "0x00064", "Current status of DI64 (0=OFF, 1=ON)"},
        {"64DI", 192, "4x00128", "Counter for falling edges on DI64"},
        {"64DI", 200, "4x10009", "Current status of DIP switch"},
        {"64DI", 360, "4x20225", "Counter for long keypress start o3n DI23"},
        {"64DI", 648, "4x20636", "Counter for long keypress end on DI64"},
        {"14RI", 13, "0x00014", "Current status of DI14 (0=OFF, 1=ON)"},
        {"14RI", 44, "4x10000", "Reset all counters for DI1..DI14"},
        {"14RI", 46, "4x10002",
         "Current status of digital inputs DI1..DI14 (Bit 0=DI1, 1=DI2,...,13=DI14, 14=free, 15=free)"},
        {"14RI", 47, "4x10009", "Current status of DIP switch"},
        {"14RI", 56, "4x20011", "Counter for rising edges on DI2"},
        {"14RI", 145, "4x20136", "Counter for long keypress end on DI14"},
        {"8RTD", 1, "", "TEMPERATURES as SINT16 (value*10)"},
        {"8RTD", 2, "4x00001", "CH1:valid temperature (value*10)"},
        {"8RTD", 28, "4x00025:1",
         "CH1:status bit 1:=1 ADC OUT OF RANGE,ADC absolute input voltage is beyond \u00b11.125*VREF/2,=0 ADC is ok"},
        {"8RTD", 97, "4x00032:7",
         "CH8:status bit 7:=1 SENSOR HARD FAULT, sensor is open or shortened, RTD or RSENSE error,=0 sensor is ok"},
        {"8RTD", 99, "", "CONFIG REGISTERS"},
        {"8RTD", 104, "4x06021:15..12",
         "CH1:SENSOR UNIT:bits 15..12:15,0:\u00b0Celsius [\u00b0C],1:\u00b0Fahrenheit[\u00b0F],2:\u00b0Kelvin[\u00b0K]"},
        {"8RTD", 105, "4x06022-23",
         "CH1:zero adjust[\u00b0C]:SINT32,Offset*10000,word order:0xAABBCCDD -> 0xCCDD 0xAABB"},
        {"8RTD", 108, "4x06041",
         "CH2:CONFIG SENSOR TYPE,bits 3..0:sensor type,7..4:excitation current,11..8:sensor standard"},
        {"8RTD", 137, "4x06102-103",
         "CH5:zero adjust[\u00b0C]:SINT32,Offset*10000,word order:0xAABBCCDD -> 0xCCDD 0xAABB"},
        {"8RTD", 166, "4x00101-102",
         "CH1:valid temperature as SINT32 (value*100000) Word order:0xAABBCCDD -> 0xAABB 0xCCDD"},
        {"8RTD", 190, "4x00149-150",
         "CH1:status as hex Word order:0xAABBCCDD -> 0xAABB 0xCCDD (Details in 4x00007)"},
        {"8RTD", 191, "4x00151-152",
         "CH2:status as hex Word order:0xAABBCCDD -> 0xAABB 0xCCDD (Details in 4x00008)"},
        {"8RTD", 265, "4x00363-364",
         "CH8:status as FLOAT32 Word order:0xAABBCCDD -> 0xAABB 0xCCDD (Details in 4x00008)"},
        {"8RTD", 302, "4x00501-504",
         "CH1:valid temperature (DOUBLE64) Word order:0x1122334455667788 -> 0x1122 0x3344 0x5566 0x7788"},
        {"8RTD", 318, "4x00565-568",
         "CH1:average temperature (DOUBLE64) Word order:0x1122334455667788 -> 0x1122 0x3344 0x5566 0x77882"},
        {"8RTD", 326, "4x00597-600",
         "CH1:status as DOUBLE64 Word order:0x1122334455667788 -> 0x1122 0x3344 0x5566 0x77882"},
        {"8RTD", 327, "4x00601-604",
         "CH2:status as DOUBLE64 Word order:0x1122334455667788 -> 0x1122 0x3344 0x5566 0x7788"},
        {"8RTD", 367, "4x00825-828",
         "CH8:status as DOUBLE64I Word order:0x1122334455667788 -> 0x7788 0x5566 0x3344 0x1122"},
        {"30DO", 31, "0x00031", "Current diagnostic mode of DO1 (0=OFF, 1=ON)"},
        {"30DO", 62, "0x00061", "Current diagnostic status of DO1 (0=NO FAULT, 1=FAULT)"},
        {"30DO", 93, "0x00091", "Current thermal status for DO1..DO7 (0=NO FAULT, 1=FAULT)"},
        {"30DO", 94, "0x00092", "Current thermal status for DO8..DO15 (0=NO FAULT, 1=FAULT)"},
        {"30DO", 98, "0x00095", "Current power supply status for DO1..DO7 (0=NO FAULT, 1=FAULT)"},
        {"30DO", 106, "0x00102", "Current SPI status for DO24..DO30 (0=NO FAULT, 1=FAULT)"},
        {"30DO", 108, "4x00001", "Current status for DO1..DO16 (BIT 0=DO1,1=DO2,...15=DO16)"},
        {"30DO", 109, "4x00002", "Current status for DO17..DO30 (BIT 0=DO17,1=DO18,...13=DO30,14,15=0)"},
        {"30DO", 121, "4x00101", "Current status for DO1..DO16 (BIT 0=DO1,1=DO2,...15=DO16)"},
        {"30DO", 134, "4x00301-302", "UINT32:Pulse timer for DO1 in ms"},
        {"30DO", 165, "4x00361-362", "UINT32R:Pulse timer for DO1 in ms"},
        {"30DO", 194, "4x00419-420", "UINT32R:Pulse timer for DO30 in ms"},
        {"60DO", 183, "0x00181", "Current thermal status for DO1..DO8 (0=NO FAULT, 1=FAULT)"},
        {"60DO", 190, "0x00188", "Current thermal status for DO53..DO60 (0=NO FAULT, 1=FAULT)"},
        {"60DO", 248, "4x00301-302", "UINT32:Pulse timer for DO1 in ms"},
        {"60DO", 307, "4x00419-420", "UINT32:Pulse timer for DO60 in ms"},
        {"60DO", 368, "4x00539-540", "UINT32R:Pulse timer for DO60 in ms"},
        {"30DO older", 31, "0x00031", "Current diagnostic status of DO1 (0=NO FAULT, 1=FAULT)"},
        {"30DO older", 62, "0x00061", "Current thermal status for DO1..DO8 (0=NO FAULT, 1=FAULT)"},
        {"30DO older", 65, "0x00064", "Current thermal status for DO23..DO30 (0=NO FAULT, 1=FAULT)"},
        {"30DO older", 84, "4x00006",
         "Current power supply status for DO1..DO30 (BIT 0=FAULT DO1..DO8,1=FAULT DO9..DO15,2=FAULT=DO16..DO22,"
         "3=FAULT DO23..DO30,4-16=0)"},
        {"30DO older", 97, "4x00301-302", "UINT32:Pulse timer for DO1 in ms"},
        {"30DO older", 157, "4x00419-420", "UINT32R:Pulse timer for DO30 in ms"},
        {"12AOU", 0, "4x00001",
         "Current value of AO1 as value between -32768 and +32767. (-32768 or 0x8000:-10.24V,0 or 0x0000: 0V,+32767 "
         "or 0x7FFF:+10.24V)"},
        {"12AOU", 12, "", ""},
        {"12AOU", 13, "4x00101",
         "Current value of written AO1 as percentage with 2 decimal places (percentage value * 100) between -10000 "
         "and +10000. (-10240:-10.24V,0:0V,+10240:+10.24V)"},
        {"12AOU", 26, "4x00113",
         "Current value of AO1 as percentage with 2 decimal places (percentage value * 100) between -10000 and "
         "+10000. (-10240:-10.24V,0:0V,+10240:+10.24V)"},
        {"12AOU", 65, "4x00301-302",
         "SINT32:Current value of AO1 as percentage with 4 decimal places (percentage value * 10000) between -1000000 "
         "and +1000000. (-1024000:-10.24V,0:0V,+1024000:+10.24V)"},
        {"12AOU", 219, "4x01445-1448",
         "DOUBLE64R:Current value of AO12 voltage value between -10.24V and +10.24V. (-10.24:-10.24V,0:0V,+10.24:+10.24V)"},
        {"12AIU", 11, "4x00012",
         "Current value of AI12 as value between -32768 and +32767. (-32768 or 0x8000:-10.24V,0 or 0x0000: 0V,+32767 "
         "or 0x7FFF:+10.24V)"},
        {"12AIU", 50, "4x00323-324",
         "SINT32:Current value of AI12 as percentage with 4 decimal places (percentage value * 10000) between "
         "-1000000 and +1000000. (-1024000:-10.24V,0:0V,+1024000:+10.24V)"},
        {"12AIU", 130, "4x01001-1002",
         "FLOAT32R:Current value of AI1 voltage value between -10.24V and +10.24V. (-10.24:-10.24V,0:0V,+10.24:+10.24V)"},
        {"12AIU", 154, "4x01145-1148",
         "DOUBLE64:Current value of AI12 as percentage value between -100% and +100%. "
         "(-102.4%:-10.24V,0%:0V,+1024%:+10.24V)"},
        {"4LED", 9, "4x00010", "Setpoint value for LED channel LO10 LED Group #4 A (0..4095=0..100%)"},
        {"4LED", 38, "4x00033",
         "Is LED group 1 ON (Bit 0:=0:LO1=0,=1:LO1>0,Bit 1:=0:LO2=0,=1:LO2>0,Bit 2:=0:LO3=0,=1:LO3>0)"},
        {"4LED", 41, "4x00036",
         "Is LED group 4 ON (Bit 0:=0:LO1=0,=1:LO1>0,Bit 1:=0:LO2=0,=1:LO2>0,Bit 2:=0:LO3=0,=1:LO3>0)"},
        {"4LED", 67, "4x00060", "Actual random output value RLO12 for LED group 4 C in mode RANDOM (0..4095=0..100%)"},
        {"4LED", 90, "4x01012", "LED group 4:LO12:RGB BLUE (0-10000 -> 0-100.00%)"},
        {"4LED", 103, "4x01024", "LED group 4:LO10-12:HSV VALUE (0-10000 -> 0-100.00%)"},
        {"4LED", 116, "4x10011", "LED group 2:LO4-6:HSV EFFECT mode (0:UP,1:DOWN,2:UP-DOWN)"},
        {"4LED", 138, "4x10031", "LED group 4:LO10-12:HSV EFFECT mode (0:UP,1:DOWN,2:UP-DOWN)"},
        {"4LED", 164, "4x11013", "LED group 4:LO10-12:HSV EFFECT actual state"},
        {"4LED", 167, "4x11016", "LED group 4:LO10-12:HSV EFFECT VALUE actual percentage (0-10000 -> 0-100.00%)"},
        {"4LED", 168, "", ""},
        {"4LED older", 9, "4x00010", "Current value for LED channel LO10 LED Group #4 A (0..4095=0..100%)"},
        {"4LED older", 32, "4x00033", "Actual output value CLO1 for LED group 1 A (0..4095=0..100%)"},
        {"4LED older", 56, "4x02001", "Actual state of the DIP switch"},
        {"4LED older", 60, "0x00004", "Is fading active on LED group 4 (0=no fading, 1=fading is active)"},
        {"10SSR", 9, "4x00001", "Current status of all relay outputs RO1..RO8 (0=RO1,1=RO2,...,7=RO8,8-15=0"},
        {"10SSR", 10, "4x00101", "Current status of all relay outputs RO1..RO8 (0=RO1,1=RO2,...,7=RO8,8-15=0"},
        {"10SSR", 11, "4x00103", "Current status of DIP switch"},
        {"10SSR", 13, "4x00201", "Pulse time for relay output RO1 (0..6553,5 seconds"},
        {"8CO", 9, "4x00101", "Current status of all relay outputs RO1..RO8 (0=RO1,1=RO2,...,7=RO8,8-15=0"},
        {"8CO", 10, "4x10001", "Current status of all relay outputs RO1..RO8 (0=RO1,1=RO2,...,7=RO8,8-15=0"},
        {"8CO", 28, "4x00315-316",
         "Pulse timer for relay output RO8 in ms Word order: 0xAABBCCDD -> 0xAABB 0xCCDD"},
        {"8CO", 37, "4x00331-332",
         "Pulse timer for relay output RO8 in ms Word order: 0xAABBCCDD -> 0xCCDD 0xAABB"},
    };
    // Keeps each expanded map, so that a map with many spots is expanded once and not once per
    // spot.
    std::map<QString, std::vector<TMapRow>> expanded;
    for (const TSpot& spot : spots) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(spot.Map).arg(spot.Position).toStdString());
        // try_emplace puts in an empty vector only if the name is new and reports that in added,
        // so one lookup serves both cases and the rows are filled in on the first spot of a map.
        auto [at, added] = expanded.try_emplace(spot.Map);
        if (added)
            at->second = Rows(spot.Map);
        // Has to stop the test, because the next line indexes without a bounds check. The spots
        // after the failing one are then not looked at.
        ASSERT_LT(spot.Position, int(at->second.size()));
        const TMapRow& row = at->second[size_t(spot.Position)];
        // The expected texts are narrow strings holding characters such as the degree sign, so
        // they are decoded explicitly as UTF-8 before the comparison.
        EXPECT_EQ(row.Reference, QString::fromUtf8(spot.Reference));
        EXPECT_EQ(row.Description, QString::fromUtf8(spot.Description));
    }
}

// Holds for every row what the spot list checks for a few: the shape of each kind of row, the
// alternating mark and the even spacing of registers inside a block.
TEST(BigIOMaps, EveryRowIsWellFormedAndMarkedByItsPosition)
{
    // Accepts a five-digit register starting with 0x or 4x, then optionally the end of a range,
    // short or in full, then optionally a bit or a span of bits. Examples are "4x00201-202",
    // "4x00203-4x00204", "4x00025:1" and "4x06021:15..12". The short range end has at most four
    // digits, as in "4x01145-1148".
    static const QRegularExpression caption(
        QStringLiteral(R"(^[04]x\d{5}(-(\d{1,4}|4x\d{5}))?(:\d{1,2}(\.\.\d{1,2})?)?$)"));
    // The blanks that open the 8RTD sections carry no mark.
    const std::vector<int> unmarked8RTD{0, 98, 164, 198, 232, 266, 300, 334};
    for (const auto& [name, map] : AllMaps()) {
        SCOPED_TRACE(name.toStdString());
        const std::vector<TMapRow> rows = Rows(name);
        for (size_t p = 0; p < rows.size(); ++p) {
            SCOPED_TRACE(p);
            const TMapRow& row = rows[p];
            switch (row.Kind) {
            case TMapRowKind::Register:
                EXPECT_TRUE(caption.match(row.Reference).hasMatch()) << row.Reference.toStdString();
                EXPECT_FALSE(row.Description.isEmpty());
                // The pattern above already keeps braces out of the reference, so only the
                // description needs this check.
                EXPECT_FALSE(row.Description.contains(u'{') || row.Description.contains(u'}'));
                break;
            case TMapRowKind::Blank:
                EXPECT_TRUE(row.Reference.isEmpty() && row.Description.isEmpty());
                break;
            // A heading carries its text in the description and names no register, as "CONFIG
            // REGISTERS" in 8RTD does.
            case TMapRowKind::Heading:
                EXPECT_TRUE(row.Reference.isEmpty());
                EXPECT_FALSE(row.Description.isEmpty());
                break;
            }
            // All the listed positions are even, so without this exception the parity rule below
            // would expect a mark on them. Position 98 is one: it must be unmarked, and the
            // heading after it at 99 is unmarked anyway because it is odd. A row inserted into
            // 8RTD moves the later entries of the list.
            const bool sectionBlank = name == "8RTD" && std::ranges::count(unmarked8RTD, int(p)) > 0;
            // The mark follows the position in the whole map and does not start afresh with each
            // block; blanks and headings count as well. One extra row therefore flips the mark of
            // every row after it.
            EXPECT_EQ(row.Marked, p % 2 == 0 && !sectionBlank);
        }
        // Only these three maps may end on something other than a register row; the last 4LED row,
        // at position 168, is a blank. For the others a closing blank would be a stray separator.
        // back() needs at least one row, so no map may be empty.
        if (name != "12AIU" && name != "12AOU" && name != "4LED") {
            EXPECT_EQ(rows.back().Kind, TMapRowKind::Register);
        }
        // Within a block every instance's registers lie one stride above the instance before.
        for (const TMapItem& item : map) {
            // The spacing rule compares an instance with the one before it, so an item of another
            // kind, or a block whose First and Last are equal, has nothing to compare.
            if (item.Kind != TMapItemKind::Rows || item.Last == item.First)
                continue;
            // Expands this one item as a map of its own, so that rows of neighbouring blocks,
            // which may follow another stride, cannot enter the comparison.
            const std::vector<TMapRow> block = ExpandMap(std::span(&item, 1), ChannelOf(name));
            // With these two settings a blank separates one instance from the next and has to
            // count towards the distance between them. Between leaves none after the last
            // instance, which does not matter, since only distances from one instance to the next
            // are used.
            const bool blankEach = item.Blanks == TBlockBlanks::AfterEach || item.Blanks == TBlockBlanks::Between;
            // The number of rows from a row to the same row of the next instance. An item with an
            // empty Rows list counts as one row per instance, and three rows with a blank after
            // each instance give 4.
            const size_t perInstance = (item.Rows.empty() ? 1 : item.Rows.size()) + (blankEach ? 1 : 0);
            for (size_t r = perInstance; r < block.size(); ++r) {
                // Blanks and headings have no register number, so a pair is compared only if both
                // rows are registers.
                if (block[r].Kind == TMapRowKind::Register && block[r - perInstance].Kind == TMapRowKind::Register) {
                    // FirstRegister drops the prefix, the range end and any bit suffix, so
                    // "4x50097-98" gives 50097. The 8RTD spots show the pattern: 4x06022-23 for
                    // CH1 stands at position 105 and 4x06102-103 for CH5 at 137, which is 32 rows
                    // and 80 registers over four channels, or 8 rows and 20 registers for each.
                    EXPECT_EQ(FirstRegister(block[r].Reference) - FirstRegister(block[r - perInstance].Reference),
                              item.Stride)
                        << block[r].Reference.toStdString();
                }
            }
        }
    }
}

// Ties the two maps together, so a description changed in one and not in the other fails. It works
// in one direction only: S16DI8PO may hold registers that S8PO lacks.
TEST(BigIOMaps, EveryS8PORowIsTheS16DI8PORowOfItsRegister)
{
    const std::vector<TMapRow> big = Rows("S16DI8PO");
    for (const TMapRow& row : Rows("S8PO")) {
        // Blank rows have no reference to look up. Positions are not compared either, since the
        // same register sits elsewhere in each map: 0x00017 is at position 0 in S8PO and at 17 in
        // S16DI8PO.
        if (row.Kind != TMapRowKind::Register)
            continue;
        // Matches on the caption text, so both maps must write a register range in the same style
        // to be found.
        const auto same = std::ranges::find_if(big, [&](const TMapRow& r) { return r.Reference == row.Reference; });
        // Stops the test before the iterator is dereferenced, because the end iterator points at
        // no row.
        ASSERT_NE(same, big.end()) << row.Reference.toStdString();
        EXPECT_EQ(same->Description, row.Description);
    }
}
