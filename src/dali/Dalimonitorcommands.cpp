// Names of ordinary 16-bit DALI commands (control gear and its device types) as the bus monitor
// shows them.
#include "dali/Daliconverter.h"
#include "dali/Dalimonitortext.h"

namespace {

// Commands with the same name whatever device type is enabled.
constexpr TMonitorName GeneralCommands[] = {
    {0, "OFF"},
    {1, "UP"},
    {2, "DOWN"},
    {3, "STEP UP"},
    {4, "STEP DOWN"},
    {5, "RECALL MAX LEVEL"},
    {6, "RECALL MIN LEVEL"},
    {7, "STEP DOWN AND OFF"},
    {8, "ON AND STEP UP"},
    {9, "ENABLE DAPC SEQUENCE"},
    {10, "GOTO LAST ACTIVE LEVEL"},
    {32, "RESET"},
    {33, "STORE ACTUAL LEVEL IN DTR"},
    {42, "STORE THE DTR AS MAX LEVEL"},
    {43, "STORE THE DTR AS MIN LEVEL"},
    {44, "STORE THE DTR AS SYSTEM FAILURE LEVEL"},
    {45, "STORE THE DTR AS POWER ON LEVEL"},
    {46, "STORE THE DTR AS FADE TIME"},
    {47, "STORE THE DTR AS FADE RATE"},
    {128, "STORE DTR AS SHORT ADDRESS"},
    {129, "ENABLE WRITE MEMORY"},
    {144, "QUERY STATUS"},
    {145, "QUERY CONTROL GEAR"},
    {146, "QUERY LAMP FAILURE"},
    {147, "QUERY LAMP POWER ON"},
    {148, "QUERY LIMIT ERROR"},
    {149, "QUERY RESET STATE"},
    {150, "QUERY MISSING SHORT ADDRESS"},
    {151, "QUERY VERSION NUMBER"},
    {152, "QUERY CONTENT DTR"},
    {153, "QUERY DEVICE TYPE"},
    {154, "QUERY PHYSICAL MINIMUM LEVEL"},
    {155, "QUERY POWER FAILURE"},
    {156, "QUERY CONTENT DTR1"},
    {157, "QUERY CONTENT DTR2"},
    {160, "QUERY ACTUAL LEVEL"},
    {161, "QUERY MAX LEVEL"},
    {162, "QUERY MIN LEVEL"},
    {163, "QUERY POWER ON LEVEL"},
    {164, "QUERY SYSTEM FAILURE LEVEL"},
    {165, "QUERY FADE TIME/FADE RATE"},
    {192, "QUERY GROUPS 1-8(0-7)"},
    {193, "QUERY GROUPS 9-16(8-15)"},
    {194, "QUERY RANDOM ADDRESS H"},
    {195, "QUERY RANDOM ADDRESS M"},
    {196, "QUERY RANDOM ADDRESS L"},
    {197, "READ MEMORY LOCATION"},
    {255, "QUERY EXTENDED VERSION NUMBER"},
};

// The scene and group commands: "GOTO SCENE 1(0)" to "GOTO SCENE 16(15)" and so on.
constexpr TMonitorCount NumberedCommands[] = {
    {16, 31, "GOTO SCENE "},
    {64, 79, "STORE THE DTR AS SCENE "},
    {80, 95, "REMOVE FROM SCENE SCENE "},
    {96, 111, "ADD TO GROUP "},
    {112, 127, "REMOVE FROM GROUP "},
    {176, 191, "QUERY SCENE LEVEL "},
};

// Commands below 224 that only a freshly enabled device type names ("DT8:QUERY EXTENDED FADE
// TIME").
struct TTypedCommand {
    uint32_t Code;
    // The device types that know the command, packed into one number, so that a single row serves
    // several types. CommandText16 tests whether lastCommand is among them.
    uint32_t DeviceTypes;  // MonitorSet
    // The name without its "DTn:" prefix, which is added from lastCommand when the text is built,
    // since one row can be shown under different types.
    const char* Name;
};

// Shared by the rows for 166, 167 and 168. A type added here becomes valid for all three at once,
// but not for 170, which spells out its own list.
constexpr uint32_t TypesWithExtensions = MonitorSet({1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 20, 21});

// These rows have no repeat mark: a command is named only while its device type is in lastCommand.
// Code 168 with type 8 gives a name, while 158 with type 8 falls through to the unknown text
// because its set holds only 1 and 3. The list for 170 is TypesWithExtensions without type 1.
constexpr TTypedCommand TypedCommands[] = {
    {158, MonitorSet({1, 3}), "QUERY OPERATING MODE"},
    {159, MonitorSet({1, 3}), "QUERY LIGHT SOURCE TYPE"},
    {166, TypesWithExtensions, "QUERY MANUFACTURER SPECIFIC MODE"},
    {167, TypesWithExtensions, "QUERY NEXT DEVICETYPE"},
    {168, TypesWithExtensions, "QUERY EXTENDED FADE TIME"},
    {170, MonitorSet({2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 20, 21}), "QUERY CONTROL GEAR FAILURE"},
};

// Commands 224 to 254, one entry per device type in the order they are tried ("224:DT8:SET
// TEMPORARY X-COORDINATE"). Configuration commands are sent twice on the line; their entry also
// names the second frame, which comes after the monitor has used up the enabled device type.
struct TTypeEntry {
    uint32_t Code;
    // Compared with lastCommand for the first frame, and combined with Code into a frame key to
    // recognise the second one. It is also the number shown after "DT".
    int32_t DeviceType;
    // Lets the entry match through lastFrame as well as through lastCommand. Without it, the
    // second frame of a configuration command would be shown as unknown.
    bool Repeat;
    // Two of the names, for 224 and 225 of type 5, contain a dash outside ASCII, so the encoding
    // of this file and the conversion in MonitorName matter for them.
    const char* Name;
};

// Names for the Repeat column, so that a row reads as the number of times its frame is sent. An
// entry marked Once matches only while its device type is enabled.
constexpr bool Twice = true;
constexpr bool Once = false;

// The same code means different things for different types: 240 is START IDENTIFICATION for type
// 1, sent twice, but QUERY FEATURES for type 6, sent once. The Repeat mark therefore belongs to
// the pair of code and type, not to the code. A pair without a row, such as 237 with type 3, ends
// as unknown. Code 255 is not here because it has one name for every type and stands in
// GeneralCommands. New rows go in by code, then by device type, or the build stops at the
// assertion below.
constexpr TTypeEntry DeviceTypeCommands[] = {
    {224, 1, Twice, "REST"},
    {224, 2, Twice, "RESET STORED HID FAILURE"},
    {224, 3, Twice, "REFERENCE SYSTEM POWER"},
    {224, 4, Twice, "REFERENCE SYSTEM POWER"},
    {224, 5, Twice, "SET OUTPUT RANGE TO 1V–10V"},
    {224, 6, Twice, "REFERENCE SYSTEM POWER"},
    {224, 7, Twice, "REFERENCE SYSTEM POWER"},
    {224, 8, Once, "SET TEMPORARY X-COORDINATE"},
    {224, 9, Twice, "STORE DTR AS LEVEL POINT N"},
    {224, 15, Twice, "REFERENCE SYSTEM POWER"},
    {224, 16, Twice, "RESET THERMAL GEAR COUNTER"},
    {224, 20, Twice, "SET LOAD SHEDDING CONDITION"},
    {224, 21, Twice, "SET LOAD SHEDDING CONDITION"},

    {225, 1, Twice, "INHIBIT"},
    {225, 3, Twice, "ENABLE CURRENT PROTECTOR"},
    {225, 4, Twice, "SELECT DIMMING CURVE"},
    {225, 5, Twice, "SET OUTPUT RANGE TO 0V–10V"},
    {225, 6, Twice, "ENABLE CURRENT PROTECTOR"},
    {225, 7, Twice, "STORE DTR AS UP SWITCH-ON THRESHOLD"},
    {225, 8, Once, "SET TEMPORARY Y-COORDINATE"},
    {225, 9, Twice, "STORE DTR AS HOLD TIME POINT N"},
    {225, 20, Twice, "SET REDUCTION FACTOR 1"},

    {226, 1, Twice, "RE-LIGHT/RESET INHIBIT"},
    {226, 3, Twice, "DISABLE CURRENT PROTECTOR"},
    {226, 5, Twice, "SWITCH ON INTERNAL PULL-UP"},
    {226, 6, Twice, "DISABLE CURRENT PROTECTOR"},
    {226, 7, Twice, "STORE DTR AS UP SWITCH-OFF THRESHOLD"},
    {226, 8, Once, "ACTIVATE"},
    {226, 9, Twice, "STORE DTR AS SEQUENCER FADE TIME POINT N"},
    {226, 20, Twice, "SET REDUCTION FACTOR 2"},

    {227, 1, Twice, "START FUNCTION TEST"},
    {227, 5, Twice, "SWITCH OFF INTERNAL PULL-UP"},
    {227, 6, Twice, "SELECT DIMMING CURVE"},
    {227, 7, Twice, "STORE DTR AS DOWN SWITCH-ON THRESHOLD"},
    {227, 8, Once, "X-COORDINATE STEP UP"},
    {227, 9, Twice, "COPY LEVEL TO POINT N"},
    {227, 17, Twice, "SELECT DIMMING CURVE"},
    {227, 20, Twice, "SET REDUCTION FACTOR 3"},

    {228, 1, Twice, "START DURATION TEST"},
    {228, 5, Twice, "STORE DTR AS PHYSICAL MINIMUM"},
    {228, 6, Twice, "STORE DTR AS FAST FADE TIME"},
    {228, 7, Twice, "STORE DTR AS DOWN SWITCH-OFF THRESHOLD"},
    {228, 8, Once, "X-COORDINATE STEP DOWN"},
    {228, 9, Twice, "COPY TO POINT N"},

    {229, 1, Twice, "STOP TEST"},
    {229, 5, Twice, "SELECT DIMMING CURVE"},
    {229, 7, Twice, "STORE DTR AS ERROR HOLD-OFF TIME"},
    {229, 8, Once, "Y-COORDINATE STEP UP"},
    {229, 9, Twice, "STORE DTR AS CONTROL N"},

    {230, 1, Twice, "RESET FUNCTION TEST DONE FLAG"},
    {230, 5, Twice, "RESET CONVERTER SETTINGS"},
    {230, 8, Once, "Y-COORDINATE STEP DOWN"},
    {230, 9, Twice, "STORE DTR AS CHANNEL SELECTION"},

    {231, 1, Twice, "RESET DURATION TEST DONE FLAG"},
    {231, 8, Once, "SET COLOUR TEMPERATURE Tc"},
    {231, 9, Twice, "RESET SEQUENCER"},

    {232, 1, Twice, "RESET LAMP TIME"},
    {232, 8, Once, "COLOUR TEMPERATURE Tc STEP COLDER"},
    {232, 9, Once, "GO TO POINT N"},

    {233, 1, Twice, "STORE DTR AS EMERGENCY LEVEL"},
    {233, 8, Once, "COLOUR TEMPERATURE Tc STEP WARMER"},
    {233, 9, Once, "GO TO NEXT POINT"},

    {234, 1, Twice, "STORE TEST DELAY TIME HIGH BYTE"},
    {234, 8, Once, "SET PRIMARY N DIMLEVEL"},
    {234, 9, Once, "GO TO PREVIOUS POINT"},

    {235, 1, Twice, "STORE TEST DELAY TIME LOW BYTE"},
    {235, 8, Once, "SET RGB DIMLEVEL"},
    {235, 9, Once, "START AT POINT N"},

    {236, 1, Twice, "STORE FUNCTION TEST INTERVAL"},
    {236, 8, Once, "SET WAF DIMLEVEL"},
    {236, 9, Once, "STOP AT POINT N"},

    {237, 1, Twice, "STORE DURATION TEST INTERVAL"},
    {237, 6, Once, "QUERY GEAR TYPE"},
    {237, 8, Once, "SET RGBWAF CONTROL"},
    {237, 9, Once, "STOP AT NEXT POINT"},

    {238, 1, Twice, "STORE TEST EXECUTION TIMEOUT"},
    {238, 4, Once, "QUERY DIMMING CURVE"},
    {238, 5, Once, "QUERY DIMMING CURVE"},
    {238, 6, Once, "QUERY DIMMING CURVE"},
    {238, 8, Once, "COPY REPORT TO TEMPORARY"},
    {238, 17, Once, "QUERY DIMMING CURVE"},

    {239, 1, Twice, "STORE PROLONG TIME"},
    {239, 4, Once, "QUERY DIMMER STATUS"},
    {239, 5, Once, "QUERY OUTPUT LEVEL"},
    {239, 6, Once, "QUERY POSSIBLE OPERATING MODES"},
    {239, 8, Once, "START IDENTIFICATION"},

    {240, 1, Twice, "START IDENTIFICATION"},
    {240, 2, Twice, "CMD START IDENTIFICATION"},
    {240, 3, Once, "QUERY FEATURES"},
    {240, 4, Once, "QUERY FEATURES"},
    {240, 5, Once, "QUERY CONVERTER FEATURES"},
    {240, 6, Once, "QUERY FEATURES"},
    {240, 7, Once, "QUERY FEATURES"},
    {240, 8, Twice, "STORE TY PRIMARY N"},
    {240, 9, Once, "QUERY FEATURES"},

    {241, 1, Once, "QUERY BATTERY CHARGE"},
    {241, 2, Once, "QUERY THERMAL LOAD"},
    {241, 3, Once, "QUERY FAILURE STATUS"},
    {241, 4, Once, "QUERY FAILURE STATUS"},
    {241, 5, Once, "QUERY FAILURE STATUS"},
    {241, 6, Once, "QUERY FAILURE STATUS"},
    {241, 7, Once, "QUERY SWITCH STATUS"},
    {241, 8, Twice, "STORE XY-COORDINATE PRIMARY N"},
    {241, 9, Once, "QUERY SEQUENCER STATUS"},
    {241, 15, Once, "QUERY FAILURE STATUS"},
    {241, 16, Once, "QUERY FAILURE STATUS"},
    {241, 21, Once, "QUERY FAILURE STATUS"},

    {242, 1, Once, "QUERY TEST TIMING"},
    {242, 2, Once, "QUERY THERMAL OVERLOAD TIME HB"},
    {242, 3, Once, "QUERY SHORT CIRCUIT"},
    {242, 4, Once, "QUERY DIMMER TEMPERATURE"},
    {242, 5, Once, "QUERY CONVERTER STATUS"},
    {242, 6, Once, "QUERY SHORT CIRCUIT"},
    {242, 7, Once, "QUERY UP SWITCH-ON THRESHOLD"},
    {242, 8, Twice, "STORE COLOUR TEMPERATURE Tc LIMIT"},
    {242, 9, Once, "QUERY HIGHEST POSSIBLE POINT NUMBER"},

    {243, 1, Once, "QUERY DURATION TEST RESULT"},
    {243, 2, Once, "QUERY THERMAL OVERLOAD TIME LB"},
    {243, 3, Once, "QUERY OPEN CIRCUIT"},
    {243, 4, Once, "QUERY RMS SUPPLY VOLTAGE"},
    {243, 6, Once, "QUERY OPEN CIRCUIT"},
    {243, 7, Once, "QUERY UP SWITCH-OFF THRESHOLD"},
    {243, 8, Twice, "STORE GEAR FEATURES"},
    {243, 9, Once, "QUERY SUPPORTED CHANNELS"},

    {244, 1, Once, "QUERY LAMP EMERGENCY TIME"},
    {244, 3, Once, "QUERY LOAD DECREASE"},
    {244, 4, Once, "QUERY SUPPLY FREQUENCY"},
    {244, 6, Once, "QUERY LOAD DECREASE"},
    {244, 7, Once, "QUERY DOWN SWITCH-ON THRESHOLD"},
    {244, 8, Twice, "STORE COLOUR SCENE"},
    {244, 9, Once, "QUERY ACTUAL POINT NUMBER"},
    {244, 15, Once, "QUERY LOAD DEVIATION"},

    {245, 1, Once, "QUERY LAMP TOTAL OPERATION TIME"},
    {245, 3, Once, "QUERY LOAD INCREASE"},
    {245, 4, Once, "QUERY RMS LOAD VOLTAGE"},
    {245, 6, Once, "QUERY LOAD INCREASE"},
    {245, 7, Once, "QUERY DOWN SWITCH-OFF THRESHOLD"},
    {245, 8, Twice, "ASSIGN COLOUR TO ACTIVE CHANNEL"},
    {245, 9, Once, "QUERY LEVEL POINT N"},

    {246, 1, Once, "QUERY EMERGENCY LEVEL"},
    {246, 3, Once, "QUERY CURRENT PROTECTOR ACTIVE"},
    {246, 4, Once, "QUERY RMS LOAD CURRENT"},
    {246, 6, Once, "QUERY CURRENT PROTECTOR ACTIVE"},
    {246, 7, Once, "QUERY ERROR HOLD-OFF TIME"},
    {246, 8, Twice, "START AUTO CALIBRATION"},
    {246, 9, Once, "QUERY HOLD TIME POINT N"},

    {247, 1, Once, "QUERY EMERGENCY MIN LEVEL"},
    {247, 3, Once, "QUERY THERMAL SHUT DOWN"},
    {247, 4, Once, "QUERY REAL LOAD POWER"},
    {247, 6, Once, "QUERY THERMAL SHUT DOWN"},
    {247, 7, Once, "QUERY GEAR TYPE"},
    {247, 8, Once, "QUERY GEAR FEATURES/STATUS"},
    {247, 9, Once, "QUERY SEQUENCER FADE TIME POINT N"},
    {247, 16, Once, "QUERY THERMAL GEAR SHUTDOWN"},
    {247, 21, Once, "QUERY THERMAL LAMP SHUTDOWN"},

    {248, 1, Once, "QUERY EMERGENCY MAX LEVEL"},
    {248, 3, Once, "QUERY THERMAL OVERLOAD"},
    {248, 4, Once, "QUERY LOAD RATING"},
    {248, 6, Once, "QUERY THERMAL OVERLOAD"},
    {248, 8, Once, "QUERY COLOUR STATUS"},
    {248, 9, Once, "QUERY MIN SEQUENCER FADE TIME"},
    {248, 16, Once, "QUERY THERMAL GEAR OVERLOAD"},
    {248, 21, Once, "QUERY THERMAL LAMP OVERLOAD"},

    {249, 1, Once, "QUERY RATED DURATION"},
    {249, 3, Once, "QUERY REFERENCE RUNNING"},
    {249, 4, Once, "QUERY REFERENCE RUNNING"},
    {249, 6, Once, "QUERY REFERENCE RUNNING"},
    {249, 7, Once, "QUERY REFERENCE RUNNING"},
    {249, 8, Once, "QUERY COLOUR TYPE FEATURES"},
    {249, 9, Once, "QUERY FAULTY CHANNEL"},
    {249, 15, Once, "QUERY REFERENCE RUNNING"},
    {249, 16, Once, "QUERY THERMAL GEAR SHUTDOWN COUNTER"},
    {249, 20, Once, "QUERY LOAD SHEDDING CONDITION"},
    {249, 21, Once, "QUERY THERMAL LAMP SHUTDOWN COUNTER"},

    {250, 1, Once, "QUERY EMERGENCY MODE"},
    {250, 2, Once, "QUERY HID FEATURES"},
    {250, 3, Once, "QUERY REFERENCE MEASUREMENT FAILED"},
    {250, 4, Once, "QUERY REFERENCE MEASUREMENT FAILED"},
    {250, 6, Once, "QUERY REFERENCE MEASUREMENT FAILED"},
    {250, 7, Once, "QUERY REFERENCE MEASUREMENT FAILED"},
    {250, 8, Once, "QUERY COLOUR VALUE"},
    {250, 9, Once, "QUERY CONTROL N"},
    {250, 15, Once, "QUERY REFERENCE MEASUREMENT FAILED"},
    {250, 16, Once, "QUERY THERMAL GEAR OVERLOAD COUNTER"},
    {250, 20, Once, "QUERY REDUCTION FACTOR 1"},
    {250, 21, Once, "QUERY THERMAL LAMP OVERLOAD COUNTER"},

    {251, 1, Once, "QUERY FEATURES"},
    {251, 2, Once, "QUERY ACTUAL HID FAILURE"},
    {251, 3, Once, "QUERY CURRENT PROTECTOR ENABLED"},
    {251, 6, Once, "QUERY CURRENT PROTECTOR ENABLED"},
    {251, 8, Once, "QUERY RGBWAF CONTROL"},
    {251, 9, Once, "QUERY CHANNEL SELECTION"},
    {251, 20, Once, "QUERY REDUCTION FACTOR 2"},

    {252, 1, Once, "QUERY FAILURE STATUS"},
    {252, 2, Once, "QUERY STORED HID FAILURE"},
    {252, 6, Once, "QUERY OPERATING MODE"},
    {252, 8, Once, "QUERY ASSIGNED COLOUR"},
    {252, 20, Once, "QUERY REDUCTION FACTOR 3"},

    {253, 1, Once, "QUERY EMERGENCY STATUS"},
    {253, 2, Once, "QUERY HID STATUS"},
    {253, 6, Once, "QUERY FAST FADE TIME"},
    {253, 8, Once, "QUERY STORED COLOUR TYPE"},
    {253, 20, Once, "QUERY ACTUAL FACTOR"},

    {254, 1, Twice, "PERFORM DTR SELECTED FUNCTION"},
    {254, 6, Once, "QUERY MIN FAST FADE TIME"},
    {254, 8, Once, "QUERY STORED COLOUR VALUE"},
    {254, 20, Once, "QUERY LOAD SHEDDING FADE RUNNING"},
};

// Checks at compile time that the table is sorted by code and, within a code, by device type.
// Comparing neighbours is enough, because the order carries over from pair to pair.
constexpr bool TypeEntriesAscend()
{
    // Starts at 1 because each step looks back at the entry before it.
    for (std::size_t i = 1; i < std::size(DeviceTypeCommands); ++i) {
        const TTypeEntry& a = DeviceTypeCommands[i - 1];
        const TTypeEntry& b = DeviceTypeCommands[i];
        // The device type may fall again when the code rises, as from {224, 21} to {225, 1}.
        // Within one code it must rise strictly, so the <= also rejects a second row for the same
        // pair, which could otherwise hide behind the first.
        if (b.Code < a.Code || (b.Code == a.Code && b.DeviceType <= a.DeviceType))
            return false;
    }
    return true;
}
// The order decides the result when two rows of one code fit, one through lastCommand and one
// through lastFrame: the lower device type is tried first and gives the name.
static_assert(TypeEntriesAscend(), "device types are tried in ascending order");

} // namespace

// Finds the text by trying the tables one after another, from names that need no context to those
// that depend on the enabled device type. The text therefore depends on earlier frames:
// lastCommand holds the device type enabled for this frame, and lastFrame the key of the previous
// call. Frames must be passed in the order they were seen on the line, and once each, since every
// call replaces lastFrame. The codes of the four tables do not overlap, so a number is named by
// one table at most.
QString TDaliConverter::CommandText16(uint32_t n, int selector)
{
    QString text;
    // This must come before the tables, because here n is a light level and not a command. A level
    // of 5 would otherwise be shown as RECALL MAX LEVEL.
    if (selector == 0) {
        text = DirectArcPowerText(n);
    } else if (const auto* row = FindRow(GeneralCommands, n)) {
        text = MonitorName(row->Name);
    } else if (const auto* count = FindRange(NumberedCommands, n)) {
        // The matching range is handed over together with n, because the scene or group number
        // comes from the position of n in it: 16 is the first scene and 31 the sixteenth.
        text = MonitorCountText(*count, n);
    } else if (const auto* typed = FindRowIf(TypedCommands, [this, n](const TTypedCommand& r) {
                   // Both parts are needed: the code alone would name the command for types that
                   // do not have it, such as 170 while type 1 is enabled.
                   return r.Code == n && InMonitorSet(r.DeviceTypes, lastCommand);
               })) {
        // The type shown is lastCommand itself, because the row holds a whole set and cannot tell
        // which member matched.
        text = QStringLiteral("DT") + MonitorDec(uint32_t(lastCommand)) + QLatin1Char(':') + MonitorName(typed->Name);
    } else if (const auto* entry = FindRowIf(DeviceTypeCommands, [this, n](const TTypeEntry& r) {
                   // Take 225 sent twice after type 6 was enabled. The first frame matches through
                   // lastCommand, and the call leaves the key of 225 and 6 in lastFrame. At the
                   // second frame lastCommand no longer holds 6, but the entry {225, 6, Twice}
                   // rebuilds that key and matches, so both frames read "225:DT6:ENABLE CURRENT
                   // PROTECTOR". A third frame without a new enable finds no match, because the
                   // second call stored its key without the 6.
                   return r.Code == n
                       && (lastCommand == r.DeviceType
                           || (r.Repeat && lastFrame == MonitorFrameKey(n, r.DeviceType)));
               })) {
        // Uses the type of the entry, not lastCommand, which no longer holds it when the second
        // frame of a pair matched. Unlike the typed commands above, the text starts with the
        // command number.
        text = MonitorDec(n) + QStringLiteral(":DT") + MonitorDec(uint32_t(entry->DeviceType)) + QLatin1Char(':')
            + MonitorName(entry->Name);
    } else {
        // Reached by numbers that stand in no table, such as 169, and by device type commands
        // whose type is neither enabled nor remembered from the frame before. There is no prefix
        // to show, so an empty one is passed.
        text = MonitorUnknownText(QString(), n, n);
    }
    // Must stay after the lookup. Set earlier, lastFrame would describe the current frame, and the
    // repeat test could no longer see the one before. It is set on every path, so another command
    // between the two frames of a pair replaces the key and the second frame loses its name.
    lastFrame = MonitorFrameKey(n, lastCommand);
    return text;
}
