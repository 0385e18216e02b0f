// The maps of the measuring and driving modules: 8RTD, 12AIU and 12AOU, and both 4LED variants.

#include "io/Bigiomaps.h"

namespace {

using enum TBlockBlanks;
using enum TRefStyle;

// ---- 8RTD ----

constexpr TRowTemplate StatusBits[] = {
    Hr(25, "CH{n}:status as hex"),
    HrBits(25, ":0", "CH{n}:status bit 0:=1 value is valid,=0 value is invalid"),
    HrBits(25, ":1",
           "CH{n}:status bit 1:=1 ADC OUT OF RANGE,ADC absolute input voltage is beyond \u00b11.125*VREF/2,=0 ADC is ok"),
    HrBits(25, ":2", "CH{n}:status bit 2:=1 SENSOR UNDER RANGE,T<low temp limit,=0 sensor is ok"),
    HrBits(25, ":3", "CH{n}:status bit 3:=1 SENSOR OVER RANGE,T<high temp limit,=0 sensor is ok"),
    HrBits(25, ":4", "CH{n}:status bit 4:don't care"),
    HrBits(25, ":5", "CH{n}:status bit 5:don't care"),
    HrBits(25, ":6",
           "CH{n}:status bit 6:=1 ADC OUT OF RANGE,bad ADC reading (could be large external noise event),=0 sensor is ok"),
    HrBits(25, ":7",
           "CH{n}:status bit 7:=1 SENSOR HARD FAULT, sensor is open or shortened, RTD or RSENSE error,=0 sensor is ok"),
};

// A channel's configuration registers, the blank row included (channel n from 6021 + 20(n - 1)).
constexpr TRowTemplate ChannelConfig[] = {
    Hr(6021, "CH{n}:CONFIG SENSOR TYPE,bits 3..0:sensor type,7..4:excitation current,11..8:sensor standard"),
    HrBits(6021, ":3..0",
           "CH{n}:SENSOR TYPE:bits 3..0:15,0:PT100,1:PT1000,2:PT1000,alpha=0.00375,3:PT10,4:PT50,5:PT200,6:PT500,"
           "7:NI120,8:NI1000-DIN43760,9:R"),
    HrBits(6021, ":7..4",
           "CH{n}:EXCITATION CURRENT:bits 7..4:15,0:500\u00b5A,1:1mA,2:5\u00b5A,3:10\u00b5A,4:25\u00b5A,5:50\u00b5A,"
           "6:100\u00b5A,7:250\u00b5A"),
    HrBits(6021, ":11..8", "CH{n}:SENSOR STANDARD:bits 11..8:15,0:Europe,1:America,2:Japan,3:ITS-90,4:DON'T CARE"),
    HrBits(6021, ":15..12",
           "CH{n}:SENSOR UNIT:bits 15..12:15,0:\u00b0Celsius [\u00b0C],1:\u00b0Fahrenheit[\u00b0F],2:\u00b0Kelvin[\u00b0K]"),
    HrSpan(6022, 2, ShortSpan,
           "CH{n}:zero adjust[\u00b0C]:SINT32,Offset*10000,word order:0xAABBCCDD -> 0xCCDD 0xAABB"),
    HrSpan(6024, 2, ShortSpan, "CH{n}:AVG interval[s]:UINT32,word order:0xAABBCCDD -> 0xCCDD 0xAABB"),
    BlankTemplate,
};

// A value section: valid, real and average temperatures and the status words, eight channels
// each, every block continuing the registers of the one before.
#define SECTION(first, width, valid, real, average, status)                                                            \
    Block(HrSpan(first, width, Span, valid), 1, 8, width),                                                             \
        Block(HrSpan(first + 8 * width, width, Span, real), 1, 8, width),                                              \
        Block(HrSpan(first + 16 * width, width, Span, average), 1, 8, width),                                          \
        Block(HrSpan(first + 24 * width, width, Span, status), 1, 8, width)

// The leading space matters: the macro is glued straight onto the preceding literal at compile
// time. It marks the sections at 101 and 301, where the high word sits in the lower register.
#define WORDS_AB " Word order:0xAABBCCDD -> 0xAABB 0xCCDD"
// Low word first, used by the sections at 201 and 401 and the reverse of WORDS_AB. A SINT32I value
// of 100500 (1.005 degrees) is 0x00018894, so its first register holds 0x8894 and its second
// 0x0001.
#define WORDS_BA " Word order:0xAABBCCDD -> 0xCCDD 0xAABB"
// For the four-register values at 501, highest word first. A reader joins the registers in
// ascending order to get the 64-bit pattern.
#define WORDS_1234 " Word order:0x1122334455667788 -> 0x1122 0x3344 0x5566 0x7788"
// For the four-register values at 701. The order of the words is reversed but the two bytes inside
// a word are not: 0x7788 comes first, not 0x8877.
#define WORDS_4321 " Word order:0x1122334455667788 -> 0x7788 0x5566 0x3344 0x1122"
// The status words of the 32-bit sections point to the status registers of their channel pair.
#define DETAILS " (Details in 4x0000{7|8})"

// Items appear in display order, not in address order: the configuration at 6021 stands between
// the registers from 1 and those from 101. With a step of 1, the nine StatusBits rows of channel n
// share register 24 + n, while the step of 20 puts channel 8's configuration at 6161. A SECTION
// takes 32 * width registers, so the one at 101 ends at 164 and the one at 501 ends at 628, before
// the next begins at 701. A new section must keep clear of these ranges.
constexpr TMapItem Map8RTD[] = {
    SectionBlank,
    Heading("TEMPERATURES as SINT16 (value*10)"),
    Block(Hr(1, "CH{n}:valid temperature (value*10)"), 1, 8, 1),
    Block(Hr(9, "CH{n}:real temperature (value*10)"), 1, 8, 1),
    Block(Hr(17, "CH{n}:average temperature (value*10)"), 1, 8, 1),
    Block(StatusBits, 1, 8, 1),
    SectionBlank,
    Heading("CONFIG REGISTERS"),
    Block(ChannelConfig, 1, 8, 20),
    SectionBlank,
    Heading("TEMPERATURES as SINT32 (value*100000) 0xAABBCCDD -> 0xAABB 0xCCDD"),
    SECTION(101, 2, "CH{n}:valid temperature as SINT32 (value*100000)" WORDS_AB,
            "CH{n}:real temperature as SINT32 (value*100000)" WORDS_AB,
            "CH{n}:average temperature as SINT32 (value*100000)" WORDS_AB, "CH{n}:status as hex" WORDS_AB DETAILS),
    SectionBlank,
    Heading("TEMPERATURES as SINT32I (value*100000) 0xAABBCCDD -> 0xCCDD 0xAABB"),
    SECTION(201, 2, "CH{n}:valid temperature as SINT32I (value*100000)" WORDS_BA,
            "CH{n}:real temperature as SINT32I (value*100000)" WORDS_BA,
            "CH{n}:average temperature as SINT32I (value*100000)" WORDS_BA, "CH{n}:status as hex" WORDS_BA DETAILS),
    SectionBlank,
    Heading("TEMPERATURES as FLOAT32 0xAABBCCDD -> 0xAABB 0xCCDD"),
    SECTION(301, 2, "CH{n}:valid temperature (FLOAT32)" WORDS_AB, "CH{n}:real temperature (FLOAT32)" WORDS_AB,
            "CH{n}:average temperature (FLOAT32)" WORDS_AB, "CH{n}:status as FLOAT32" WORDS_AB DETAILS),
    SectionBlank,
    Heading("TEMPERATURES as FLOAT32I 0xAABBCCDD -> 0xCCDD 0xAABB"),
    SECTION(401, 2, "CH{n}:valid temperature (FLOAT32I)" WORDS_BA, "CH{n}:real temperature (FLOAT32I)" WORDS_BA,
            "CH{n}:average temperature (FLOAT32I)" WORDS_BA, "CH{n}:status as FLOAT32I" WORDS_BA DETAILS),
    SectionBlank,
    Heading("TEMPERATURES as DOUBLE64 0x1122334455667788 -> 0x1122 0x3344 0x5566 0x7788"),
    // The modules' texts of the odd channels' average and status words end "0x77882".
    SECTION(501, 4, "CH{n}:valid temperature (DOUBLE64)" WORDS_1234, "CH{n}:real temperature (DOUBLE64)" WORDS_1234,
            "CH{n}:average temperature (DOUBLE64)" WORDS_1234 "{2|}", "CH{n}:status as DOUBLE64" WORDS_1234 "{2|}"),
    SectionBlank,
    Heading("TEMPERATURES as DOUBLE64I 0x1122334455667788 -> 0x7788 0x5566 0x3344 0x1122"),
    SECTION(701, 4, "CH{n}:valid temperature (DOUBLE64I)" WORDS_4321, "CH{n}:real temperature (DOUBLE64I)" WORDS_4321,
            "CH{n}:average temperature (DOUBLE64I)" WORDS_4321, "CH{n}:status as DOUBLE64I" WORDS_4321),
};

// ---- 12AIU, 12AOU ----

#define PERCENT2 " as percentage with 2 decimal places (percentage value * 100) between -10000 and +10000. (-10240:-10.24V,0:0V,+10240:+10.24V)"
// A macro like PERCENT2, because T3 and T9 append it by joining adjacent literals, which a
// constexpr pointer would not allow. One count is one millivolt, so 5 V reads 5000.
#define VOLT3 " as voltage value with 3 decimal places (voltage value * 1000) between -10240mV and +10240mV. (-10240:-10.24V,0:0V,+10240:+10.24V)"

// {ch} is left open here because the 12AIU and 12AOU maps share this text; a wording that fits one
// module alone would be wrong in the other. Full scale is 10.24 V over 32768 counts, so 16384
// stands for 5.12 V and -16384 for -5.12 V.
constexpr const char* T1 = "Current value of {ch}{n} as value between -32768 and +32767. (-32768 or 0x8000:-10.24V,0 or "
                           "0x0000: 0V,+32767 or 0x7FFF:+10.24V)";
// Shared by both maps at different places: registers 101..112 in the 12AIU map, 113..124 in the
// 12AOU map. At 100 counts per percent, 50% reads 5000.
constexpr const char* T2 = "Current value of {ch}{n}" PERCENT2;
// Also shared, at 201..212 for 12AIU and 213..224 for 12AOU.
constexpr const char* T3 = "Current value of {ch}{n}" VOLT3;
// Text of the SINT32 blocks at 300 and 400. 50% becomes 500000, which no longer fits 16 bits,
// hence the two registers per channel.
constexpr const char* T4 = "Current value of {ch}{n} as percentage with 4 decimal places (percentage value * 10000) "
                           "between -1000000 and +1000000. (-1024000:-10.24V,0:0V,+1024000:+10.24V)";
// Also two registers per channel, in the blocks at 500 and 600: 5 V becomes 500000, the same
// number T4 gives for 50%, so the two forms can be told apart by their address and text but not by
// their value.
constexpr const char* T5 = "Current value of {ch}{n} voltage value with 5 decimal places (voltage value * 100000) "
                           "between -1024000 and +1024000. (-1024000:-10.24V,0:0V,+1024000:+10.24V)";
// Serves the floating-point blocks at 700 and 800 and, at double width, 1100 and 1200. The
// percentage is stored without a scale factor, so 5 V reads 50.0.
constexpr const char* T6 = "Current value of {ch}{n} as percentage value between -100% and +100%. "
                           "(-102.4%:-10.24V,0%:0V,+1024%:+10.24V)";
// The volt counterpart of T6, for the blocks at 900, 1000, 1300 and 1400; 5 V reads 5.0.
constexpr const char* T7 = "Current value of {ch}{n} voltage value between -10.24V and +10.24V. "
                           "(-10.24:-10.24V,0:0V,+10.24:+10.24V)";
// 12AOU alone uses this, at registers 101..112, where the 12AIU map has T2. The word "written" is
// what separates these rows from the T2 rows that follow at 113..124.
constexpr const char* T8 = "Current value of written {ch}{n}" PERCENT2;
// The millivolt counterpart of T8, at 201..212, followed by the T3 rows at 213..224.
constexpr const char* T9 = "Current value of written {ch}{n}" VOLT3;

// Twelve channels from base register B (the channel's value in B + w(n - 1) + 1 ..), then a blank.
constexpr TMapItem Channels(int base, int width, const char* text, const char* prefix = "")
{
    // The base is one below the first register, so a block's base reads as a round number. With
    // base 1100 and width 4, channel 1 takes 1101..1104 and channel 12 takes 1145..1148.
    // One-register values use the Plain reference style, wider ones the Span style, since they
    // cover a range.
    return Block(HrSpan(base + 1, width, width == 1 ? Plain : Span, text, prefix), 1, 12, width, AfterBlock);
}

// Expands to twelve array elements without a trailing comma, so the map that uses it adds its own.
// Bases lie 100 apart and the widest block takes 12 * 4 = 48 registers, so the blocks cannot run
// into one another. Both analog maps take these forms from here, so a change reaches both modules.
#define MULTI_REGISTER_FORMS                                                                                           \
    Channels(300, 2, T4, "SINT32:"), Channels(400, 2, T4, "SINT32R:"), Channels(500, 2, T5, "SINT32:"),                 \
        Channels(600, 2, T5, "SINT32R:"), Channels(700, 2, T6, "FLOAT32:"), Channels(800, 2, T6, "FLOAT32R:"),          \
        Channels(900, 2, T7, "FLOAT32:"), Channels(1000, 2, T7, "FLOAT32R:"), Channels(1100, 4, T6, "DOUBLE64:"),       \
        Channels(1200, 4, T6, "DOUBLE64R:"), Channels(1300, 4, T7, "DOUBLE64:"), Channels(1400, 4, T7, "DOUBLE64R:")

// The three one-register forms occupy 1..12, 101..112 and 201..212; the wider forms start at 301.
// The same channel therefore appears once per representation, for example channel 3 at 3, 103, 203
// and 305..306.
constexpr TMapItem Map12AIU[] = {
    Channels(0, 1, T1),
    Channels(100, 1, T2),
    Channels(200, 1, T3),
    MULTI_REGISTER_FORMS,
};

// The percent and millivolt registers hold the value last written before the output's value.
constexpr TMapItem Map12AOU[] = {
    Channels(0, 1, T1),
    Channels(100, 1, T8),
    Channels(112, 1, T2),
    Channels(200, 1, T9),
    Channels(212, 1, T3),
    MULTI_REGISTER_FORMS,
};

// ---- 4LED ----

// The twelve outputs as four groups of A, B and C (output k = 3(g - 1) + letter).
#define OUTPUTS(first, before, after)                                                                                  \
    {                                                                                                                  \
        Hr(first, before "LO{3n-2}" after " A (0..4095=0..100%)"),                                                     \
            Hr(first + 1, before "LO{3n-1}" after " B (0..4095=0..100%)"),                                             \
            Hr(first + 2, before "LO{3n}" after " C (0..4095=0..100%)")                                                \
    }

// Used with a step of 3, matching the three rows: group 2 covers registers 4..6 and the
// placeholders give LO4, LO5 and LO6. Group 4 ends at register 12, just before the mode registers
// at 13.
constexpr TRowTemplate Setpoints[] = OUTPUTS(1, "Current value for LED channel ", " LED Group #{n}");
// The first text runs directly into the output name, so the rows of group 2 read CLO4 to CLO6, at
// registers 36..38. The newer map reuses these rows with a shift of four, which moves the block
// from 33..44 to 37..48.
constexpr TRowTemplate OutputValues[] = OUTPUTS(33, "Actual output value C", " for LED group {n}");
// Follows the output values without a gap: 45..56 in the older map, 49..60 with the newer map's
// shift. Both blocks must be shifted by the same amount, or they would overlap.
constexpr TRowTemplate RandomValuesMode[] = {
    Hr(45, "Actual random output value RLO{3n-2} for LED group {n} A in mode RANDOM (0..4095=0..100%)"),
    Hr(46, "Actual random output value RLO{3n-1} for LED group {n} B in mode RANDOM (0..4095=0..100%)"),
    Hr(47, "Actual random output value RLO{3n} for LED group {n} C in mode RANDOM (0..4095=0..100%)"),
};
// Same registers 1..12 as Setpoints; the wording alone differs, so these rows need no shift.
constexpr TRowTemplate NewerSetpoints[] = OUTPUTS(1, "Setpoint value for LED channel ", " LED Group #{n}");
// The newer modules keep the output and random values four registers further on.
constexpr int NewerValueShift = 4;

// Both 4LED maps use this row at 17..20, group n at 16 + n, because the two layouts agree up to
// register 32.
constexpr TRowTemplate FadeSpeed = Hr(17, "Current fade speed for FADE,RANDOM for LED group {n} in steps per 1/100s");
// The unit depends on the group's mode: a value of 20 means 2 seconds in FLASH or SEQUENCE but 20
// seconds in RANDOM.
constexpr TRowTemplate MinimumTime = Hr(21, "Current minimum time for LED group {n} (FLASH,SEQUENCE:in 1/10s, RANDOM:in s)");
// Takes 25..28, directly after the minimum times at 21..24, and changes unit with the mode in the
// same way.
constexpr TRowTemplate MaximumTime = Hr(25, "Current maximum time for LED group {n} (FLASH,SEQUENCE:in 1/10s, RANDOM:in s)");
// Ends at register 32. The older map continues with output values at 33, whereas the newer one
// puts its group ON words at 33..36, which is where the shift of four comes from.
constexpr TRowTemplate Fading = Hr(29, "Is fading active on LED group {n} (0=no fading, 1=fading is active)");
// The same state as the register row, offered as coils 1..4. Coils are numbered apart from holding
// registers, so coil 1 does not clash with the setpoint in register 1.
constexpr TRowTemplate FadingCoil = Coil(1, "Is fading active on LED group {n} (0=no fading, 1=fading is active)");

// Registers 1..56 are covered without a gap, and the map has no blank rows. The DIP switch at 2001
// and the fading coils come last.
constexpr TMapItem Map4LEDOlder[] = {
    Block(Setpoints, 1, 4, 3),
    Block(Hr(13, "Current mode for LED group {n} (0=OFF,1=ON,2=FLASH,3=FADE,4=RANDOM,5=SEQUENCE)"), 1, 4, 1),
    Block(FadeSpeed, 1, 4, 1),
    Block(MinimumTime, 1, 4, 1),
    Block(MaximumTime, 1, 4, 1),
    Block(Fading, 1, 4, 1),
    Block(OutputValues, 1, 4, 3),
    Block(RandomValuesMode, 1, 4, 3),
    Single(Hr(2001, "Actual state of the DIP switch")),
    Block(FadingCoil, 1, 4, 1),
};

// A macro so that it can be joined to the row texts below. For group 3 it reads "LED group
// 3:LO7-9:", naming the whole group because a hue, saturation or value does not belong to one
// output.
#define GROUP_LABEL "LED group {n}:LO{3n-2}-{3n}:"

// Three registers per group: group 1 has 1001..1003 and group 4 ends at 1012, right before the HSV
// rows. Here a colour does belong to one output, so the rows name it singly instead of using
// GROUP_LABEL.
constexpr TRowTemplate Rgb[] = {
    Hr(1001, "LED group {n}:LO{3n-2}:RGB RED (0-10000 -> 0-100.00%)"),
    Hr(1002, "LED group {n}:LO{3n-1}:RGB GREEN (0-10000 -> 0-100.00%)"),
    Hr(1003, "LED group {n}:LO{3n}:RGB BLUE (0-10000 -> 0-100.00%)"),
};
// Registers 1013..1024, three per group. The hue has a different range from its neighbours: 12000
// is 120.00 degrees, while 10000 is already the full 100.00% for saturation and value.
constexpr TRowTemplate Hsv[] = {
    Hr(1013, GROUP_LABEL "HSV HUE (0-36000 -> 0-360.00\u00b0)"),
    Hr(1014, GROUP_LABEL "HSV SATURATION (0-10000 -> 0-100.00%)"),
    Hr(1015, GROUP_LABEL "HSV VALUE (0-10000 -> 0-100.00%)"),
};
// The ten rows fill the step of 10 exactly, so group 2 starts at 10011 and an eleventh row would
// collide with it. Steps have three decimals and angles or percentages two: 1000 is a 1.000 degree
// increment but a 10.00 degree start angle.
constexpr TRowTemplate HsvEffectSettings[] = {
    Hr(10001, GROUP_LABEL "HSV EFFECT mode (0:UP,1:DOWN,2:UP-DOWN)"),
    Hr(10002, GROUP_LABEL "HSV EFFECT HUE start angle (0-36000 -> 0-360.00\u00b0)"),
    Hr(10003, GROUP_LABEL "HSV EFFECT HUE end angle (0-36000 -> 0-360.00\u00b0)"),
    Hr(10004, GROUP_LABEL "HSV EFFECT HUE increment-decrement angle (0-65535 -> 0-65.535\u00b0)"),
    Hr(10005, GROUP_LABEL "HSV EFFECT SATURATION start percentage (0-10000 -> 0-100.00%)"),
    Hr(10006, GROUP_LABEL "HSV EFFECT SATURATION end percentage (0-10000 -> 0-100.00%)"),
    Hr(10007, GROUP_LABEL "HSV EFFECT SATURATION increment-decrement percentage (0-65535 -> 0-65.535%)"),
    Hr(10008, GROUP_LABEL "HSV EFFECT VALUE start percentage (0-10000 -> 0-100.00%)"),
    Hr(10009, GROUP_LABEL "HSV EFFECT VALUE end percentage (0-10000 -> 0-100.00%)"),
    Hr(10010, GROUP_LABEL "HSV EFFECT VALUE increment-decrement percentage (0-65535 -> 0-65.535%)"),
};
// Four rows with a step of 4, so group 4 ends at 11016. The actual values use the two-decimal
// scale of the start and end settings.
constexpr TRowTemplate HsvEffectStates[] = {
    Hr(11001, GROUP_LABEL "HSV EFFECT actual state"),
    Hr(11002, GROUP_LABEL "HSV EFFECT HUE actual angle (0-36000 -> 0-360.00\u00b0)"),
    Hr(11003, GROUP_LABEL "HSV EFFECT SATURATION actual percentage (0-10000 -> 0-100.00%)"),
    Hr(11004, GROUP_LABEL "HSV EFFECT VALUE actual percentage (0-10000 -> 0-100.00%)"),
};

// Blank rows are separate items here, except after the two effect blocks, whose AfterEach supplies
// them. The ON words take registers 33..36, so the shared output and random rows must carry
// NewerValueShift; without it, the output values would land on the ON words. The ON state also
// exists as coils 5..8, after the fading coils 1..4.
constexpr TMapItem Map4LED[] = {
    Block(NewerSetpoints, 1, 4, 3),
    Blank,
    Block(Hr(13, "Current mode for LED group {n} (0=OFF,1=ON,2=FLASH,3=FADE,4=RANDOM,5=SEQUENCE,6=HSV EFFECTS)"), 1, 4,
          1),
    Blank,
    Block(FadeSpeed, 1, 4, 1),
    Blank,
    Block(MinimumTime, 1, 4, 1),
    Blank,
    Block(MaximumTime, 1, 4, 1),
    Blank,
    Block(Fading, 1, 4, 1),
    Blank,
    // Every group's word names LO1 to LO3.
    Block(Hr(33, "Is LED group {n} ON (Bit 0:=0:LO1=0,=1:LO1>0,Bit 1:=0:LO2=0,=1:LO2>0,Bit 2:=0:LO3=0,=1:LO3>0)"), 1, 4,
          1),
    Blank,
    Block(OutputValues, 1, 4, 3, None, NewerValueShift),
    Blank,
    Block(RandomValuesMode, 1, 4, 3, None, NewerValueShift),
    Blank,
    Block(FadingCoil, 1, 4, 1),
    Blank,
    Block(Coil(5, "Is LED group {n} ON (0=All 3 LOs=0, 1=At least 1 LOx>0)"), 1, 4, 1),
    Blank,
    Block(Rgb, 1, 4, 3),
    Blank,
    Block(Hsv, 1, 4, 3),
    Blank,
    Block(HsvEffectSettings, 1, 4, 10, AfterEach),
    Block(HsvEffectStates, 1, 4, 4, AfterEach),
};

} // namespace

namespace BigIOMaps {
// A span holds a pointer and a length and owns nothing; the array behind it has static storage, so
// the view stays valid for the whole run. The length comes from the array type, so adding an item
// to the map needs no change here.
const std::span<const TMapItem> RTD8{Map8RTD};
const std::span<const TMapItem> AIU12{Map12AIU};
// The arrays have internal linkage through the unnamed namespace, so other source files reach a
// map through its span, not by the array's name.
const std::span<const TMapItem> AOU12{Map12AOU};
const std::span<const TMapItem> LED4Older{Map4LEDOlder};
// The two 4LED variants have separate spans, and their register numbers differ from 33 on, so a
// caller must choose the one that fits the module.
const std::span<const TMapItem> LED4{Map4LED};
} // namespace BigIOMaps
