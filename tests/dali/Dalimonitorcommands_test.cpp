// Bus monitor: names of ordinary 16-bit commands and the device-type context they read and leave.

#include "Dalimonitorcases.h"

#include <set>
#include <utility>
#include <vector>

namespace {

class DaliMonitorCommands : public DaliMonitorTest {};
DALI_MONITOR_SEPARATORS(DaliMonitorCommands);

// The frame key the decoder leaves: the command byte below the device type.
constexpr int32_t Key(uint32_t command, uint32_t deviceType)
{
    return int32_t(command + deviceType * 65536u);
}

bool IsUnknown(const QString& text)
{
    return text.startsWith(QLatin1String("Unknown:"));
}

} // namespace

TEST_P(DaliMonitorCommands, TextsAndContext)
{
    struct TCase {
        TMonitorContext Before;
        uint32_t Command;
        int Selector;
        const char* Text;
        TMonitorContext After;
    };
    const TMonitorContext none{NoDeviceType, NoFrame};
    const TCase cases[] = {
        {none, 0, 0, "DIRECT ARC POWER=0,0{.}00%", {NoDeviceType, Key(0, 0xFFFF)}},
        {none, 1, 0, "DIRECT ARC POWER=1,0{.}39%", {NoDeviceType, Key(1, 0xFFFF)}},
        {none, 127, 0, "DIRECT ARC POWER=127,50{.}00%", {NoDeviceType, Key(127, 0xFFFF)}},
        {none, 254, 0, "DIRECT ARC POWER=254,100{.}00%", {NoDeviceType, Key(254, 0xFFFF)}},
        {none, 255, 0, "DIRECT ARC POWER=255,MASK", {NoDeviceType, Key(255, 0xFFFF)}},
        // A level between ENABLE DEVICE TYPE and the command still leaves the device type in the
        // key; the monitor then resets lastCommand, so the following 224 is unknown.
        {{8, NoFrame}, 200, 0, "DIRECT ARC POWER=200,78{.}74%", {8, Key(200, 8)}},
        {{NoDeviceType, Key(200, 8)}, 224, 1, "Unknown:224,0xE0:224,0xE0", {NoDeviceType, Key(224, 0xFFFF)}},
        {none, 255, 1, "QUERY EXTENDED VERSION NUMBER", {NoDeviceType, Key(255, 0xFFFF)}},
        // With no device type the key lies above the signed range: 0xFFFF0005.
        {none, 5, 1, "RECALL MAX LEVEL", {NoDeviceType, int32_t(0xFFFF0005u)}},
        {none, 11, 1, "Unknown:11,0x0B:11,0x0B", {NoDeviceType, Key(11, 0xFFFF)}},
        {none, 16, 1, "GOTO SCENE 1(0)", {NoDeviceType, Key(16, 0xFFFF)}},
        {none, 31, 1, "GOTO SCENE 16(15)", {NoDeviceType, Key(31, 0xFFFF)}},
        {none, 64, 1, "STORE THE DTR AS SCENE 1(0)", {NoDeviceType, Key(64, 0xFFFF)}},
        {none, 80, 1, "REMOVE FROM SCENE SCENE 1(0)", {NoDeviceType, Key(80, 0xFFFF)}},
        {none, 111, 1, "ADD TO GROUP 16(15)", {NoDeviceType, Key(111, 0xFFFF)}},
        {none, 127, 1, "REMOVE FROM GROUP 16(15)", {NoDeviceType, Key(127, 0xFFFF)}},
        {none, 185, 1, "QUERY SCENE LEVEL 10(9)", {NoDeviceType, Key(185, 0xFFFF)}},
        {none, 192, 1, "QUERY GROUPS 1-8(0-7)", {NoDeviceType, Key(192, 0xFFFF)}},
        {{6, NoFrame}, 10, 1, "GOTO LAST ACTIVE LEVEL", {6, Key(10, 6)}},
        // ENABLE DT8, command 224, then its repetition: that entry is not sent twice.
        {{8, NoFrame}, 224, 1, "224:DT8:SET TEMPORARY X-COORDINATE", {8, 0x000800E0}},
        {{NoDeviceType, 0x000800E0}, 224, 1, "Unknown:224,0xE0:224,0xE0", {NoDeviceType, int32_t(0xFFFF00E0u)}},
        // ENABLE DT1 and 224 three times: the second frame is the repetition, the third is not.
        {{1, NoFrame}, 224, 1, "224:DT1:REST", {1, Key(224, 1)}},
        {{NoDeviceType, Key(224, 1)}, 224, 1, "224:DT1:REST", {NoDeviceType, Key(224, 0xFFFF)}},
        {{NoDeviceType, Key(224, 0xFFFF)}, 224, 1, "Unknown:224,0xE0:224,0xE0", {NoDeviceType, Key(224, 0xFFFF)}},
        // The device types are tried in ascending order: a repetition of DT1 comes before DT9.
        {{9, Key(224, 1)}, 224, 1, "224:DT1:REST", {9, Key(224, 9)}},
        {{9, Key(225, 1)}, 224, 1, "224:DT9:STORE DTR AS LEVEL POINT N", {9, Key(224, 9)}},
        {{5, NoFrame}, 224, 1, "224:DT5:SET OUTPUT RANGE TO 1V\u201310V", {5, Key(224, 5)}},
        {{NoDeviceType, Key(225, 5)}, 225, 1, "225:DT5:SET OUTPUT RANGE TO 0V\u201310V", {NoDeviceType, Key(225, 0xFFFF)}},
        {{17, NoFrame}, 238, 1, "238:DT17:QUERY DIMMING CURVE", {17, Key(238, 17)}},
        {{NoDeviceType, Key(238, 17)}, 238, 1, "Unknown:238,0xEE:238,0xEE", {NoDeviceType, Key(238, 0xFFFF)}},
        {{7, NoFrame}, 246, 1, "246:DT7:QUERY ERROR HOLD-OFF TIME", {7, Key(246, 7)}},
        {{8, NoFrame}, 246, 1, "246:DT8:START AUTO CALIBRATION", {8, Key(246, 8)}},
        {{NoDeviceType, Key(246, 8)}, 246, 1, "246:DT8:START AUTO CALIBRATION", {NoDeviceType, Key(246, 0xFFFF)}},
        {{20, NoFrame}, 254, 1, "254:DT20:QUERY LOAD SHEDDING FADE RUNNING", {20, Key(254, 20)}},
        {none, 158, 1, "Unknown:158,0x9E:158,0x9E", {NoDeviceType, Key(158, 0xFFFF)}},
        {{3, NoFrame}, 158, 1, "DT3:QUERY OPERATING MODE", {3, Key(158, 3)}},
        // Below 224 only a freshly enabled device type names a command; no repetition.
        {{NoDeviceType, Key(158, 3)}, 158, 1, "Unknown:158,0x9E:158,0x9E", {NoDeviceType, Key(158, 0xFFFF)}},
        {{1, NoFrame}, 159, 1, "DT1:QUERY LIGHT SOURCE TYPE", {1, Key(159, 1)}},
        {{21, NoFrame}, 168, 1, "DT21:QUERY EXTENDED FADE TIME", {21, Key(168, 21)}},
        {{1, NoFrame}, 170, 1, "Unknown:170,0xAA:170,0xAA", {1, Key(170, 1)}},
        {{2, NoFrame}, 170, 1, "DT2:QUERY CONTROL GEAR FAILURE", {2, Key(170, 2)}},
        {{10, NoFrame}, 166, 1, "Unknown:166,0xA6:166,0xA6", {10, Key(166, 10)}},
    };
    for (const auto& c : cases) {
        SetContext(c.Before);
        EXPECT_EQ(Dali.CommandText16(c.Command, c.Selector), Expected(c.Text))
            << c.Command << "/" << c.Selector << " after " << c.Before;
        EXPECT_EQ(Context(), c.After) << c.Command << "/" << c.Selector << " after " << c.Before;
    }
}

// The way the monitor drives it on the line: ENABLE DEVICE TYPE, then the command sent twice,
// with lastCommand reset after every ordinary command.
TEST_P(DaliMonitorCommands, RepetitionOnTheLine)
{
    auto command = [this](uint32_t n) {
        const QString text = Dali.CommandText16(n, 1);
        Dali.lastCommand = NoDeviceType;
        return text;
    };
    Dali.lastCommand = NoDeviceType;
    Dali.lastFrame = NoFrame;
    EXPECT_EQ(Dali.SpecialCommandText(0xC1, 6), "272:ENABLE DEVICE TYPE:6");
    EXPECT_EQ(command(227), "227:DT6:SELECT DIMMING CURVE");
    EXPECT_EQ(Dali.lastFrame, Key(227, 6));
    EXPECT_EQ(command(227), "227:DT6:SELECT DIMMING CURVE");
    EXPECT_EQ(command(227), "Unknown:227,0xE3:227,0xE3");
    EXPECT_EQ(Dali.lastFrame, int32_t(0xFFFF00E3u));
}

TEST_P(DaliMonitorCommands, DeviceTypesWithoutRowsNameNoDeviceTypeCommand)
{
    std::vector<uint32_t> typed = {158, 159, 166, 167, 168, 170};
    for (uint32_t n = 224; n <= 254; ++n)
        typed.push_back(n);
    for (int32_t type : {10, 18, 19})
        for (uint32_t n : typed) {
            SetContext({type, NoFrame});
            EXPECT_TRUE(IsUnknown(Dali.CommandText16(n, 1))) << type << " " << n;
            SetContext({NoDeviceType, Key(n, uint32_t(type))});
            EXPECT_TRUE(IsUnknown(Dali.CommandText16(n, 1))) << type << " " << n << " repeated";
        }
}

// Which command numbers have a row at all, against the lists of the standard's names: 144 with
// a name whatever the context, 181 with a name under some device type, 75 without any.
TEST_P(DaliMonitorCommands, TableIsComplete)
{
    std::set<uint32_t> general, named;
    for (uint32_t n = 0; n < 256; ++n) {
        SetContext({NoDeviceType, NoFrame});
        if (!IsUnknown(Dali.CommandText16(n, 1)))
            general.insert(n);
        for (int32_t type = 0; type < 32; ++type) {
            SetContext({type, NoFrame});
            if (!IsUnknown(Dali.CommandText16(n, 1)))
                named.insert(n);
        }
    }
    EXPECT_EQ(general.size(), 144u);
    EXPECT_EQ(named.size(), 181u);
    std::set<uint32_t> unnamed;
    for (auto [first, last] : {std::pair{11u, 15u}, {34u, 41u}, {48u, 63u}, {130u, 143u}, {169u, 169u},
                               {171u, 175u}, {198u, 223u}})
        for (uint32_t n = first; n <= last; ++n)
            unnamed.insert(n);
    ASSERT_EQ(unnamed.size(), 75u);
    for (uint32_t n = 0; n < 256; ++n)
        EXPECT_EQ(named.count(n) == 0, unnamed.count(n) == 1) << n;
    // The device-type rows: the six below 224 and every number from 224 to 254.
    for (uint32_t n = 0; n < 256; ++n) {
        const bool typed = n == 158 || n == 159 || n == 166 || n == 167 || n == 168 || n == 170
            || (n >= 224 && n <= 254);
        EXPECT_EQ(named.count(n) == 1 && general.count(n) == 0, typed) << n;
    }
}
