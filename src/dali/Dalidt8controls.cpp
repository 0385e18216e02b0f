/*
 * Turns DT8 lamp controls into table rows, and turns a button name, slider positions or typed
 * texts into converter calls or changed lamp values. A button name leads to a row through one of
 * the Find functions, and the row then steers the work. RunDt8Operation passes an operation row to
 * TDaliConverter, while the two Apply functions check typed texts with the row's own rule and
 * store the accepted ones in TDaliLamp without calling the converter. Slider texts and swatches
 * are computed from a row's kind and the position. The tables are constant, so the lasting changes
 * are in the lamp and converter passed in.
 */
#include "dali/Dalidt8controls.h"

#include "comm/Devicesession.h"
#include "dali/Daliconverter.h"
#include "dali/Dalilampcolours.h"
#include "dali/Dalilampops.h"
#include "platform/Exception.h"
#include "platform/Lookup.h"

#include <cstring>

namespace {

using enum TDt8SliderKind;

// The six colour channels and the six primaries: one name pattern each.
#define CHANNEL_SLIDER(n, name, NAME)                                                                                  \
    {"stDT8sliderCH" #n #name, "stDT8newCH" #n #name "Value", "stDT8newCH" #n #name "RGB", 255, Channel, n,             \
     "SET NEW CH" #n " " #NAME, "Enter a new value to set the CH" #n " " #name " value between 0 and 254,255=MASK"}
// The range runs to 65535 although positions from PrimaryMask upwards are displayed as MASK. The
// stringised number builds the names, so PRIMARY_SLIDER(2) yields stDT8sliderPNCH2,
// stDT8newPNCH2Value and stDT8newPNCH2RGB.
#define PRIMARY_SLIDER(n)                                                                                              \
    {"stDT8sliderPNCH" #n, "stDT8newPNCH" #n "Value", "stDT8newPNCH" #n "RGB", 65535, Primary, n,                      \
     "SET NEW PRIMARY N CH" #n, "Enter a new value to set the primary N CH" #n " value between 0 and 65535"}

// Rows are initialised by position: slider, value label, swatch, maximum, kind, channel, title and
// prompt. The channel picks the swatch colour for the Channel kind. The two coordinates have no
// swatch and carry nullptr there, so code that looks up the swatch by name has to test for it.
constexpr TDt8SliderRow SliderRows[] = {
    {"stDT8sliderTc", "stDT8newTcValue", "stDT8newTcRGB", 100000, Tc, 0, "SET NEW COLOR TEMPERATURE Tc",
     "Enter a new value to set the colour temperature between 1 and 100000 Kelvin"},
    CHANNEL_SLIDER(0, red, RED),
    CHANNEL_SLIDER(1, green, GREEN),
    CHANNEL_SLIDER(2, blue, BLUE),
    CHANNEL_SLIDER(3, white, WHITE),
    CHANNEL_SLIDER(4, amber, AMBER),
    CHANNEL_SLIDER(5, freecolour, FREECOLOUR),
    PRIMARY_SLIDER(0),
    PRIMARY_SLIDER(1),
    PRIMARY_SLIDER(2),
    PRIMARY_SLIDER(3),
    PRIMARY_SLIDER(4),
    PRIMARY_SLIDER(5),
    {"stDT8sliderX", "stDT8newXValue", nullptr, 65535, Coordinate, 0, "SET NEW X-COORDINATE",
     "Enter a new value to set the X coordinate between 0 and 65534,65535=MASK"},
    {"stDT8sliderY", "stDT8newYValue", nullptr, 65535, Coordinate, 1, "SET NEW Y-COORDINATE",
     "Enter a new value to set the Y coordinate between 0 and 65534,65535=MASK"},
    {"stDALIsliderBrightness", "stDALInewBrightness", "stDALInewBrightnessRGB", 254, Brightness, 0,
     "SET NEW BRIGHTNESS", "Enter a new value to set the brightness between 0 (0%) and 254 (100%)"},
};
#undef CHANNEL_SLIDER
#undef PRIMARY_SLIDER
// Ties the table to the position array: a slider added to one and not the other stops the build.
// It compares sizes only, so a wrong order of rows would still compile.
static_assert(std::size(SliderRows) == std::tuple_size_v<TDt8SliderPositions>);

// Red sits in the low byte and blue in bits 16 to 23, so Rgb(0, 0, 1) is 0x10000. Nothing is
// masked: an argument above 255 would spill into the next colour.
constexpr uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue) { return red + (green << 8) + (blue << 16); }

// The swatch of an 8-bit colour channel below MASK: red, green, blue, white (grey), amber, free
// colour (yellow).
constexpr uint32_t ChannelColour(int channel, uint32_t p)
{
    // Amber lowers green in proportion to red: at p = 254 green is 254 * 194 / 255 = 193 in
    // integer arithmetic.
    const uint32_t colours[] = {Rgb(p, 0, 0), Rgb(0, p, 0), Rgb(0, 0, p), Rgb(p, p, p), Rgb(p, p * 194 / 255, 0),
                                Rgb(p, p, 0)};
    // The channel is used as an index without a check, so it must be 0 to 5, as in the
    // CHANNEL_SLIDER rows.
    return colours[channel];
}

// One exact value, compared with ==. The level below it, 254, is the one displayed as 100 percent.
constexpr int ChannelMask = 255;
// A threshold and not a single value: 65280 is 255 * 256, so every 16-bit level whose high byte is
// 255 counts as MASK. Compare with >=.
constexpr int PrimaryMask = 65280;
// Only the top value is MASK here, unlike the primaries, so 65534 is still displayed as a
// coordinate.
constexpr int CoordinateMask = 65535;
// Upper limit of the displayed mirek value. At 16 K the quotient is 62500 and is kept; at 15 K it
// would be 66666 and is cut to this limit. It also stands in for the undefined quotient at 0 K.
constexpr int WarmestMirek = 65534;

using enum TDt8Operation;
using enum TDt8Area;

// These texts are shared by the 8-bit and 16-bit rows of an operation, which differ in their
// titles. Changing one changes the message for both widths.
constexpr char ReadColourRunning[] = "Reading Dali lamp colour settings...";
constexpr char ReadColourSuccess[] = "Finished reading of Dali lamp colour settings!";
constexpr char ReadColourError[] = "Error while reading Dali lamp colour settings!";
constexpr char TcRunning[] = "Setting Dali lamp colour temperature...";
constexpr char TcSuccess[] = "Setting of Dali lamp colour temperature was successful!";
constexpr char TcError[] = "Error while setting Dali lamp colour temperature!";
constexpr char ScenesReadRunning[] = "Reading Dali lamp scene settings...";
constexpr char ScenesReadSuccess[] = "Finished reading of Dali lamp scene settings!";
constexpr char ScenesReadError[] = "Error while reading Dali lamp scene settings!";
constexpr char ScenesWriteRunning[] = "Writing Dali lamp scene settings...";
constexpr char ScenesWriteSuccess[] = "Finished writing of Dali lamp scene settings!";
constexpr char ScenesWriteError[] = "Error while writing Dali lamp scene settings!";
constexpr char ColourScenesReadRunning[] = "Reading Dali lamp colour scene settings...";
constexpr char ColourScenesReadSuccess[] = "Finished reading of Dali lamp colour scene settings!";
constexpr char ColourScenesReadError[] = "Error while reading Dali lamp colour scene settings!";
constexpr char ColourScenesWriteRunning[] = "Writing Dali lamp colour scene settings...";
constexpr char ColourScenesWriteSuccess[] = "Finished writing of Dali lamp colour scene settings!";
constexpr char ColourScenesWriteError[] = "Error while writing Dali lamp colour scene settings!";
constexpr char PrimaryInitRunning[] = "Reading Dali lamp primary N init colour settings...";
constexpr char PrimaryInitSuccess[] = "Finished reading of Dali lamp primary N init colour settings!";
constexpr char PrimaryInitError[] = "Error while reading Dali lamp primary N init colour settings!";
constexpr char RgbwafInitRunning[] = "Reading Dali lamp RGBWAF init colour settings...";
constexpr char RgbwafInitSuccess[] = "Finished reading of Dali lamp RGBWAF init colour settings!";
constexpr char RgbwafInitError[] = "Error while reading Dali lamp RGBWAF init colour settings!";

// The button is a parameter because its number does not follow the channel: CH0 is Button21 but
// CH1 is Button24. The number n goes into the texts and, as a value, into Channel, which
// RunDt8Operation uses to choose the slider. These rows are always wide.
#define PRIMARY_ROW(button, caption, n)                                                                         \
    {button, caption, Colour, "Setting dali lamp primary N CH" #n " (16 bit mode)",                               \
     "Setting Dali lamp primary N CH" #n " ...", "Setting of Dali lamp primary N CH" #n " was successful!",        \
     "Error while setting Dali lamp primary N CH" #n "!", false, SetPrimary, true, n, false}

// Fields are set by position; after the operation come Wide and then Channel, which matters only
// for SetPrimary. Button names must stay unique because they are the lookup key. Captions cannot
// serve for that: "Read all scenes(8 bit)" occurs in two areas. A doubled ampersand in a caption
// is Qt's way to show one ampersand instead of marking a shortcut key.
constexpr TDt8OperationRow OperationRows[] = {
    {"btnDT8ReadColour8Bit", "Read colours (8 bit mode)...", Colour, "read dali lamp colour settings (8 bit mode)",
     ReadColourRunning, ReadColourSuccess, ReadColourError, true, ReadColours, false, 0, false},
    {"btnDT8ReadColour16Bit", "Read colours (16 bit mode)...", Colour, "read dali lamp colour settings (16 bit mode)",
     ReadColourRunning, ReadColourSuccess, ReadColourError, true, ReadColours, true, 0, false},
    {"btnDT8setTc8", "Set Tc", Colour, "Setting dali lamp colour temperature (8 bit mode)", TcRunning, TcSuccess,
     TcError, false, SetTc, false, 0, true},
    {"btnDT8setTc16", " Tc", Colour, "Setting dali lamp colour temperature (16 bit mode)", TcRunning, TcSuccess,
     TcError, false, SetTc, true, 0, false},
    {"Button18", "RGB", Colour, "Setting dali lamp RGB (8 bit mode)", "Setting Dali lamp RGB ...",
     "Setting of Dali lamp RGB was successful!", "Error while setting Dali lamp RGB!", false, SetRgb, false, 0, false},
    {"Button19", "WAF", Colour, "Setting dali lamp WAF (8 bit mode)", "Setting Dali lamp WAF ...",
     "Setting of Dali lamp WAF was successful!", "Error while setting Dali lamp WAF!", false, SetWaf, false, 0, false},
    {"Button20", "RGBWAF", Colour, "Setting dali lamp RGB+WAF (8 bit mode)", "Setting Dali lamp RGB+WAF ...",
     "Setting of Dali lamp RGB+WAF was successful!", "Error while setting Dali lamp RGB+WAF!", false, SetRgbwaf,
     false, 0, false},
    PRIMARY_ROW("Button21", "CH0", 0),
    PRIMARY_ROW("Button24", "CH1", 1),
    PRIMARY_ROW("Button25", "CH2", 2),
    PRIMARY_ROW("Button26", "CH3", 3),
    PRIMARY_ROW("Button27", " CH4", 4),
    PRIMARY_ROW("Button28", "CH5", 5),
    {"Button29", "XY", Colour, "Setting dali lamp XY coodinate (16 bit mode)", "Setting Dali lamp XY coodinate...",
     "Setting of Dali lamp XY coodinate was successful!", "Error while setting Dali lamp XY coodinate!", false, SetXy,
     true, 0, false},

    {"Button44", "Read all scenes(8 bit)", SceneBox, "read dali lamp scenes (8 bit mode)", ScenesReadRunning,
     ScenesReadSuccess, ScenesReadError, true, ReadScenes, false, 0, false},
    {"Button45", "Read all scenes(16 bit)", SceneBox, "read dali lamp scenes (16 bit mode)", ScenesReadRunning,
     ScenesReadSuccess, ScenesReadError, true, ReadScenes, true, 0, false},
    {"Button43", "Write all scenes(8 bit)", SceneBox, "write dali lamp scenes (8 bit mode)", ScenesWriteRunning,
     ScenesWriteSuccess, ScenesWriteError, true, WriteScenes, false, 0, false},
    {"Button46", "Write all scenes(16 bit)", SceneBox, "write dali lamp scenes (16 bit mode)", ScenesWriteRunning,
     ScenesWriteSuccess, ScenesWriteError, true, WriteScenes, true, 0, false},

    {"Button39", "Read all scenes(8 bit)", Scenes, "read dali DT8 lamp scenes (8 bit mode)", ColourScenesReadRunning,
     ColourScenesReadSuccess, ColourScenesReadError, true, ReadSceneColours, false, 0, false},
    {"Button42", "Read all scenes(16 bit)", Scenes, "read dali DT8 lamp scenes (16 bit mode)", ColourScenesReadRunning,
     ColourScenesReadSuccess, ColourScenesReadError, true, ReadSceneColours, true, 0, false},
    {"Button40", "Write all scenes(8 bit)", Scenes, "write dali DT8 lamp scenes (8 bit mode)",
     ColourScenesWriteRunning, ColourScenesWriteSuccess, ColourScenesWriteError, true, WriteSceneColours, false, 0,
     false},
    {"Button51", "Write all scenes(16 bit)", Scenes, "write dali DT8 lamp scenes (16 bit mode)",
     ColourScenesWriteRunning, ColourScenesWriteSuccess, ColourScenesWriteError, true, WriteSceneColours, true, 0,
     false},

    {"Button52", "Read XY coordinates", Init, "read dali DT8 XY coordinates init colours(16 bit mode)",
     "Reading Dali lamp XY init colour settings...", "Finished reading of Dali lamp XY init colour settings!",
     "Error while reading Dali lamp XY init colour settings!", true, ReadInit1, true, 0, false},
    {"Button61", "Read colour temperatures Tc", Init, "read dali DT8 Tc colour temperature init colours(16 bit mode)",
     "Reading Dali lamp Tc colour temperature init colour settings...",
     "Finished reading of Dali lamp Tc colour temperature init colour settings!",
     "Error while reading Dali lamp Tc colour temperature init colour settings!", true, ReadInit2, true, 0, false},
    {"Button55", "Read primary N (8 bit)", Init, "read dali DT8 primary N init colours(8 bit mode)", PrimaryInitRunning,
     PrimaryInitSuccess, PrimaryInitError, true, ReadInit3, false, 0, false},
    {"Button64", "Read primary N (16 bit)", Init, "read dali DT8 primary N init colours(16 bit mode)",
     PrimaryInitRunning, PrimaryInitSuccess, PrimaryInitError, true, ReadInit3, true, 0, false},
    {"Button58", "Read RGBWAF(8 bit)", Init, "read dali DT8 RGBWAF init colours(8 bit mode)", RgbwafInitRunning,
     RgbwafInitSuccess, RgbwafInitError, true, ReadInit4, false, 0, false},
    {"Button65", "Read RGBWAF(16 bit)", Init, "read dali DT8 RGBWAF init colours(16 bit mode)", RgbwafInitRunning,
     RgbwafInitSuccess, RgbwafInitError, true, ReadInit4, true, 0, true},
    {"Button68", "Write physical && logical Tc limits", Init, "write dali DT8 lamp Tc limits (16 bit mode)",
     "Writing Dali DT8 lamp Tc limits ...", "Finished writing of Dali DT8 lamp Tc limits !",
     "Error while writing Dali DT8 lamp Tc limits !", true, WriteTcLimits, true, 0, false},
};
#undef PRIMARY_ROW

// The numbers do not follow the sign in a uniform way: the plus button has the higher number for
// Tc (233 against 232) but the lower one for X and Y (227 against 228). Keep them as explicit
// entries and do not compute one from the other.
constexpr TDt8StepRow StepRows[] = {
    {"Button22", "Tc +", 233}, {"Button23", "Tc -", 232}, {"Button30", "X+", 227},
    {"Button31", "X-", 228},   {"Button33", "Y+", 229},   {"Button32", "Y-", 230},
};

constexpr DaliDestination ToRawFrame = 3;

// The member is a template argument, so each instantiation is an ordinary function whose address
// fits in a table row. It returns a reference, which lets ApplyDt8InitValues read the old value
// and store the new one through the same entry.
template <auto Member>
DaliValueWidth& Field(TDaliLamp& lamp)
{
    return lamp.*Member;
}
// The same for one element of an array member. The index is not checked, so the member must have
// at least Index + 1 elements; the helpers below use 0 to 5.
template <auto Member, size_t Index>
DaliValueWidth& Element(TDaliLamp& lamp)
{
    return (lamp.*Member)[Index];
}

using L = TDaliLampColour;
// Binds six edit names to the six elements of one lamp array. The names must come in the order
// red, green, blue, white, amber, free colour, because the position alone decides which element an
// edit changes. The colour indexes 9 to 14 match the places of these channels in Dt8SceneEdits.
template <auto Member>
constexpr std::array<TDt8EntryEdit, 6> SixChannels(const char* const (&edits)[6])
{
    return {{{edits[0], 9, "Red", &Element<Member, 0>},      {edits[1], 10, "Green", &Element<Member, 1>},
             {edits[2], 11, "Blue", &Element<Member, 2>},    {edits[3], 12, "White", &Element<Member, 3>},
             {edits[4], 13, "Amber", &Element<Member, 4>},   {edits[5], 14, "Freecolour", &Element<Member, 5>}}};
}
// The counterpart for the primaries, with colour indexes 3 to 8. The index k in the lamp array
// therefore belongs to colour index k + 3.
template <auto Member>
constexpr std::array<TDt8EntryEdit, 6> SixPrimaries(const char* const (&edits)[6])
{
    return {{{edits[0], 3, "primary N CH-0", &Element<Member, 0>}, {edits[1], 4, "primary N CH-1", &Element<Member, 1>},
             {edits[2], 5, "primary N CH-2", &Element<Member, 2>}, {edits[3], 6, "primary N CH-3", &Element<Member, 3>},
             {edits[4], 7, "primary N CH-4", &Element<Member, 4>}, {edits[5], 8, "primary N CH-5", &Element<Member, 5>}}};
}
// The order in these name lists is significant: exchanging two entries would store one channel's
// text in another channel's field, with no compile error.
constexpr const char* FailureRgbwaf[6] = {"eRGBWAFSystemFailureR", "eRGBWAFSystemFailureG", "eRGBWAFSystemFailureB",
                                          "eRGBWAFSystemFailureW", "eRGBWAFSystemFailureA", "eRGBWAFSystemFailureF"};
constexpr const char* PowerOnRgbwaf[6] = {"eRGBWAFPowerOnR", "eRGBWAFPowerOnG", "eRGBWAFPowerOnB",
                                          "eRGBWAFPowerOnW", "eRGBWAFPowerOnA", "eRGBWAFPowerOnF"};
constexpr const char* FailurePrimary[6] = {"eNSystemFailureCH0", "eNSystemFailureCH1", "eNSystemFailureCH2",
                                           "eNSystemFailureCH3", "eNSystemFailureCH4", "eNSystemFailureCH5"};
constexpr const char* PowerOnPrimary[6] = {"eNPowerOnCH0", "eNPowerOnCH1", "eNPowerOnCH2",
                                           "eNPowerOnCH3", "eNPowerOnCH4", "eNPowerOnCH5"};
constexpr const char* SceneRgbwaf[6] = {"eDT8ActSceneR", "eDT8ActSceneG", "eDT8ActSceneB",
                                        "eDT8ActSceneW", "eDT8ActSceneA", "eDT8ActSceneF"};
constexpr const char* ScenePrimary[6] = {"eDT8ActSceneN0", "eDT8ActSceneN1", "eDT8ActSceneN2",
                                         "eDT8ActSceneN3", "eDT8ActSceneN4", "eDT8ActSceneN5"};

// Scene colour edits carry no lamp field: the scene and colour index name the value.
constexpr std::array<TDt8EntryEdit, 6> SceneEditsOf(const char* const (&edits)[6], int firstColour,
                                                    const char* const (&names)[6])
{
    std::array<TDt8EntryEdit, 6> result{};
    // Colour indexes continue from firstColour: with 9, the blue edit at k = 2 gets 11; with 3,
    // the last primary at k = 5 gets 8.
    for (size_t k = 0; k < 6; ++k)
        result[k] = {edits[k], firstColour + int(k), names[k], nullptr};
    return result;
}
constexpr const char* RgbwafNames[6] = {"Red", "Green", "Blue", "White", "Amber", "Freecolour"};
constexpr const char* PrimaryNames[6] = {"primary N CH-0", "primary N CH-1", "primary N CH-2",
                                         "primary N CH-3", "primary N CH-4", "primary N CH-5"};

// One rule serves all edits of a row, so a row cannot mix kinds of value. The final number says
// how many entries of Edits are filled; the rest are empty and must not be visited. Rows of the
// Scenes area have no field accessor and suit ApplyDt8SceneColours, while Init rows have one for
// each filled edit, as ApplyDt8InitValues needs. The four Tc limits share colour index 2 because
// they are formatted alike and differ only in their field.
const TDt8SetRow SetRows[] = {
    {"Button50", "Set XY coordinate", Scenes, &ParseXyEntry,
     {{{"eDT8ActSceneX", 0, "X coordinate", nullptr}, {"eDT8ActSceneY", 1, "Y coordinate", nullptr}}}, 2},
    {"Button49", "Set colour temperature", Scenes, &ParseKelvinEntry, {{{"eDT8ActSceneTc", 2, "Tc", nullptr}}}, 1},
    {"Button48", "Set primary N", Scenes, &ParseLevelEntry, SceneEditsOf(ScenePrimary, 3, PrimaryNames), 6},
    {"Button47", "Set RGBWAF", Scenes, &ParseLevelEntry, SceneEditsOf(SceneRgbwaf, 9, RgbwafNames), 6},

    {"Button62", "Set System failure", Init, &ParseKelvinEntry,
     {{{"eTcSystemFailure", 2, "Tc", &Field<&L::DT8_SystemFailure_Tc>}}}, 1},
    {"Button63", "Set Power on", Init, &ParseKelvinEntry, {{{"eTcPowerOn", 2, "Tc", &Field<&L::DT8_PowerOn_Tc>}}}, 1},
    {"Button67", "Set physical && logical Tc limits", Init, &ParseKelvinEntry,
     {{{"eTcPhysCoolest", 2, "Tc phys. coolest", &Field<&L::DT8_TcPhysicalCoolest>},
       {"eTcPhysWarmest", 2, "Tc phys. warmest", &Field<&L::DT8_TcPhysicalWarmest>},
       {"eTcCoolest", 2, "Tc coolest", &Field<&L::DT8_TcCoolest>},
       {"eTcWarmest", 2, "Tc warmest", &Field<&L::DT8_TcWarmest>}}},
     4},
    {"Button59", "Set System failure", Init, &ParseLevelEntry, SixChannels<&L::DT8_SystemFailure_RGBWAF>(FailureRgbwaf), 6},
    {"Button60", "Set Power on", Init, &ParseLevelEntry, SixChannels<&L::DT8_PowerOn_RGBWAF>(PowerOnRgbwaf), 6},
    {"Button56", "Set System failure", Init, &ParseLevelEntry, SixPrimaries<&L::DT8_SystemFailure_Primary>(FailurePrimary), 6},
    {"Button57", "Set Power on", Init, &ParseLevelEntry, SixPrimaries<&L::DT8_PowerOn_Primary>(PowerOnPrimary), 6},
    {"Button53", "Set System failure", Init, &ParseXyEntry,
     {{{"eXYSystemFailureX", 0, "X coordinate", &Field<&L::DT8_SystemFailure_X>},
       {"eXYSystemFailureY", 1, "Y coordinate", &Field<&L::DT8_SystemFailure_Y>}}},
     2},
    {"Button54", "Set Power on", Init, &ParseXyEntry,
     {{{"eXYPowerOnX", 0, "X coordinate", &Field<&L::DT8_PowerOn_X>},
       {"eXYPowerOnY", 1, "Y coordinate", &Field<&L::DT8_PowerOn_Y>}}},
     2},
};

bool SameName(const char* a, const QString& b) { return b == QLatin1String(a); }

}  // namespace

// The place in this list is the colour index used in the set rows: 0 and 1 are X and Y, 2 is Tc, 3
// to 8 are the primaries and 9 to 14 are red to free colour. Reordering it would break that match.
const std::array<const char*, 15> Dt8SceneEdits = {
    "eDT8ActSceneX",  "eDT8ActSceneY",  "eDT8ActSceneTc", "eDT8ActSceneN0", "eDT8ActSceneN1",
    "eDT8ActSceneN2", "eDT8ActSceneN3", "eDT8ActSceneN4", "eDT8ActSceneN5", "eDT8ActSceneR",
    "eDT8ActSceneG",  "eDT8ActSceneB",  "eDT8ActSceneW",  "eDT8ActSceneA",  "eDT8ActSceneF"};

std::span<const TDt8SliderRow> Dt8SliderRows() { return SliderRows; }

// Compares the characters and not the pointers, so the name may come from any string. An unknown
// name throws, since a reference cannot express "not found" as the pointer from FindDt8Operation
// does.
const TDt8SliderRow& Dt8Slider(const char* name)
{
    const TDt8SliderRow* row =
        FindRowIf(SliderRows, [name](const TDt8SliderRow& r) { return std::strcmp(r.Slider, name) == 0; });
    if (!row)
        throw Exception(QStringLiteral("Unknown slider %1").arg(QLatin1String(name)));
    return *row;
}

// Puts the raw position before the arrow and its meaning after it, except for Tc, where the mirek
// value comes first and the position is the Kelvin value. A position of 4000 gives "250->4000K".
QString Dt8SliderText(const TDt8SliderRow& row, int p)
{
    const QString position = QString::number(p);
    switch (row.Kind) {
    case Tc: {
        // The test for zero avoids a division by zero: position 0 yields "65534->0K".
        const double mirek = p > 0 ? 1000000.0 / p : WarmestMirek;
        // The limit is applied before the conversion to int, which then drops the fraction: 3000 K
        // is 333.33 mirek and appears as 333.
        return QString::number(int(std::min<double>(mirek, WarmestMirek))) + QStringLiteral("->") + position
            + QLatin1Char('K');
    }
    case Channel:
        // 254 is full scale because 255 is taken by MASK, so position 127 is 50 percent.
        return p == ChannelMask ? position + QStringLiteral("->MASK")
                                : position + QStringLiteral("->") + DaliFixText(p * 100.0 / 254, 1) + QLatin1Char('%');
    case Primary:
        // 65279 is the last level below PrimaryMask and hence the 100 percent point.
        return p >= PrimaryMask ? position + QStringLiteral("->MASK")
                                : position + QStringLiteral("->") + DaliFixText(p * 100.0 / 65279, 2) + QLatin1Char('%');
    case Coordinate:
        // The divisor is 65536 and not the maximum, so 32768 is exactly 0.5 and no position
        // reaches 1.
        return p == CoordinateMask ? position + QStringLiteral("->MASK")
                                   : position + QStringLiteral("->") + DaliFixText(p / 65536.0, 5);
    case Brightness:
        return position + QStringLiteral("->") + DaliFixText(p * 100.0 / 254, 1) + QLatin1Char('%');
    }
    // Reached only for a kind without a case above; the bare number is then still a usable text.
    return position;
}

// The result has red in the low byte, as Rgb packs it. Fuchsia marks a position that has no colour
// of its own: MASK, or a coordinate. Positions must not be negative, because the conversion to
// unsigned would make them huge.
uint32_t Dt8SliderColour(const TDt8SliderRow& row, int p)
{
    const auto level = uint32_t(p);
    switch (row.Kind) {
    case Tc: return ColourTemperatureToRgb(level, 100).Colour;
    case Channel: return p == ChannelMask ? DaliColourFuchsia : ChannelColour(row.Channel, level);
    // The 16-bit level is scaled to 8 bits and shown as yellow. Level 65279 gives 65279 * 255 /
    // 65535 = 254, and the product stays well within 32 bits.
    case Primary: return p >= PrimaryMask ? DaliColourFuchsia : Rgb(level * 255 / 65535, level * 255 / 65535, 0);
    case Brightness: return Rgb(level, level, level);
    case Coordinate: break;
    }
    return DaliColourFuchsia;
}

uint32_t Dt8RgbMixColour(int red, int green, int blue)
{
    // MASK contributes nothing to the mix, so it is drawn as dark and not as full brightness:
    // positions 255, 100 and 0 give a pure green of 100.
    auto shown = [](int p) { return p < ChannelMask ? uint32_t(p) : 0u; };
    return Rgb(shown(red), shown(green), shown(blue));
}

// Separates three outcomes: no number for an empty answer, an exception for text that is not a
// decimal integer, and otherwise the value. Surrounding spaces are ignored, yet an answer of
// spaces alone is not empty and throws. The range is not checked here, so the caller has to
// compare the value with the slider's limits.
std::optional<int> Dt8EntryNumber(const QString& answer)
{
    if (answer.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int value = answer.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(answer));
    return value;
}

std::span<const TDt8OperationRow> Dt8OperationRows() { return OperationRows; }

// Returns null when the button belongs to no operation. The operation, step and set tables have no
// button in common, so a name matches in at most one of them.
const TDt8OperationRow* FindDt8Operation(const QString& button)
{
    return FindRowIf(OperationRows, [&button](const TDt8OperationRow& r) { return SameName(r.Button, button); });
}

// The row decides the converter call and its width; the positions matter only to the operations
// that set a colour directly. Reads and the scene and limit writes receive just the lamp index and
// the width.
void RunDt8Operation(TDaliConverter& dali, int lampIndex, const TDt8OperationRow& row,
                     const TDt8SliderPositions& positions)
{
    const bool wide = row.Wide;
    // Keeps the low 8 bits, which loses nothing for the colour channels because their sliders end
    // at 255. MASK passes through unchanged.
    auto byte = [&positions](int slider) { return uint8_t(positions[size_t(slider)]); };
    auto word = [&positions](int slider) { return uint16_t(positions[size_t(slider)]); };
    switch (row.Operation) {
    case ReadColours: dali.ReadDt8Settings(lampIndex, wide); break;
    // The Kelvin value goes as a double and not through word(): the slider reaches 100000, which
    // 16 bits would turn into 34464.
    case SetTc: dali.SetDt8ColourTemperature(lampIndex, double(positions[Dt8SliderTc]), wide); break;
    case SetRgb: dali.SetDt8Rgb(lampIndex, byte(Dt8SliderRed), byte(Dt8SliderGreen), byte(Dt8SliderBlue), wide); break;
    case SetWaf: dali.SetDt8Waf(lampIndex, byte(Dt8SliderWhite), byte(Dt8SliderAmber), byte(Dt8SliderFree), wide); break;
    case SetRgbwaf:
        dali.SetDt8Rgbwaf(lampIndex, byte(Dt8SliderRed), byte(Dt8SliderGreen), byte(Dt8SliderBlue),
                          byte(Dt8SliderWhite), byte(Dt8SliderAmber), byte(Dt8SliderFree), wide);
        break;
    case SetPrimary:
        // Adding the channel to the first primary's index requires the six primary positions to be
        // consecutive and in channel order.
        dali.SetDt8PrimaryDimLevel(lampIndex, uint8_t(row.Channel), word(Dt8SliderPrimary0 + row.Channel), wide);
        break;
    case SetXy: dali.SetDt8Xy(lampIndex, word(Dt8SliderX), word(Dt8SliderY), wide); break;
    case ReadScenes: dali.ReadScenes(lampIndex, wide); break;
    case WriteScenes: dali.WriteScenes(lampIndex, wide); break;
    case ReadSceneColours: dali.ReadDt8SceneColours(lampIndex, wide); break;
    case WriteSceneColours: dali.WriteDt8SceneColours(lampIndex, wide); break;
    case ReadInit1: dali.ReadDt8InitColours1(lampIndex, wide); break;
    case ReadInit2: dali.ReadDt8InitColours2(lampIndex, wide); break;
    case ReadInit3: dali.ReadDt8InitColours3(lampIndex, wide); break;
    case ReadInit4: dali.ReadDt8InitColours4(lampIndex, wide); break;
    case WriteTcLimits: dali.WriteDt8TcLimits(lampIndex, wide); break;
    }
}

std::span<const TDt8StepRow> Dt8StepRows() { return StepRows; }

void SendDt8Frames(TDaliConverter& dali, std::initializer_list<uint16_t> frames)
{
    // Must be declared before the bus is used: the session object lives to the end of the function
    // and is also destroyed when opening or writing throws.
    TDeviceSession session(dali);
    dali.OpenDali(false, true);
    // Frames are sent one by one in the order given, so a frame that prepares a later one has to
    // come first in the list. An exception leaves the remaining frames unsent.
    for (uint16_t frame : frames)
        dali.WriteCommand(ToRawFrame, 0, frame, 1);
}

// Converts the sixteen texts without changing the lamp. It stops at the first refused text and
// returns false; entries before that one are already overwritten, so the caller may use levels
// only after true.
bool Dt8SceneLevels(const TDaliLamp& lamp, const std::array<QString, 16>& texts, int width,
                    std::array<TDt8SceneLevel, 16>& levels, const TDaliRefusalSink& refuse)
{
    for (int s = 0; s < 16; ++s) {
        const QString& text = texts[size_t(s)];
        // A text equal to what the lamp itself would show counts as unedited. Its value is taken
        // with its stored width, so a scene kept in the other width is neither parsed again nor
        // converted.
        if (text == lamp.SceneText(s, true)) {
            levels[size_t(s)] = {lamp.GetScene(s), lamp.GetSceneDt(s)};
            continue;
        }
        int32_t level = -1;
        // The rule gets the scene number counted from 1, while the arrays and lamp calls count
        // from 0.
        if (!ParseSceneLevelEntry(s + 1, text, level, width, refuse))
            return false;
        levels[size_t(s)] = {level, width};
    }
    return true;
}

std::span<const TDt8SetRow> Dt8SetRows() { return SetRows; }

const TDt8SetRow* FindDt8Set(const QString& button)
{
    return FindRowIf(SetRows, [&button](const TDt8SetRow& r) { return SameName(r.Button, button); });
}

// Applies one set of texts to each checked scene. Values are independent: when the rule returns
// false, that one keeps its old value and the loop goes on, so a row may be applied in part,
// unlike Dt8SceneLevels, which gives up. The texts must be in the order of the row's edits.
void ApplyDt8SceneColours(TDaliLamp& lamp, const TDt8SetRow& row, const std::array<bool, 16>& checked,
                          const TDt8EditTexts& texts, const TDaliRefusalSink& refuse)
{
    // Read once, so the values stored by this call all get the same width.
    const int width = lamp.DT8_DataMode;
    for (int s = 0; s < 16; ++s) {
        if (!checked[size_t(s)])
            continue;
        for (int e = 0; e < row.EditCount; ++e) {
            const TDt8EntryEdit& edit = row.Edits[size_t(e)];
            int32_t value = 0;
            // The rule also receives the text this scene shows now, so the same entry is judged
            // against each scene's own value. With two scenes checked and one bad entry, the rule
            // runs, and may refuse, twice.
            if (row.Rule(QString::fromLatin1(edit.ValueName), texts[size_t(e)], lamp.SceneColourText(s, edit.Colour, true),
                         value, width, refuse))
                lamp.SetSceneColour(s, edit.Colour, value, uint8_t(width));
        }
    }
}

// Only for rows whose filled edits have a field accessor, because it is called without a null
// test. As with the scene colours, a value that is not accepted leaves its field alone while the
// others are stored: one bad Tc limit does not hold back the other three.
void ApplyDt8InitValues(TDaliLamp& lamp, const TDt8SetRow& row, const TDt8EditTexts& texts,
                        const TDaliRefusalSink& refuse)
{
    const int width = lamp.DT8_DataMode;
    for (int e = 0; e < row.EditCount; ++e) {
        const TDt8EntryEdit& edit = row.Edits[size_t(e)];
        // A reference into the lamp, so the assignment below changes the lamp directly.
        DaliValueWidth& field = edit.Field(lamp);
        int32_t value = 0;
        // The old text is formatted with the width the field has now, which may differ from the
        // lamp's current mode. Value and width are then replaced together, so the number is never
        // read with the wrong width.
        if (row.Rule(QString::fromLatin1(edit.ValueName), texts[size_t(e)],
                     TDaliLamp::ColourValueText(edit.Colour, field.Value, field.Width), value, width, refuse))
            field = {value, width};
    }
}
