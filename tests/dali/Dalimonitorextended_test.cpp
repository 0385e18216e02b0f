// Bus monitor: names of commands of 25-bit extended frames and the context they leave.

#include "Dalimonitorcases.h"

#include <set>
#include <utility>

namespace {

// ExtendedCommandText writes the frame key into the converter, so a test that depends on the
// context sets it before each call.
class DaliMonitorExtended : public DaliMonitorTest {};
DALI_MONITOR_SEPARATORS(DaliMonitorExtended);

// The anonymous namespace keeps this helper apart from the one of the same name in the 16-bit
// command tests when both are linked into one program.
bool IsUnknown(const QString& text)
{
    return text.startsWith(QLatin1String("Unknown:"));
}

} // namespace

TEST_P(DaliMonitorExtended, Texts)
{
    struct TCase {
        uint32_t Class, Command, Selector;
        const char* Text;
    };
    // Selector 0 reads the byte as a level, a share of 254: 127 gives 50.00%. Selector 1 looks up
    // a command, whose name can depend on the class: 32 is QUERY LAMP TYPE in class 0 and ENHANCED
    // RESET in class 1. The class prefix belongs to the text and differs by row: command 67 has
    // none in class 0 and C1: in class 1. Class 261 is 256 + 5, yet 225 is unknown there and named
    // in class 5, so the class must not be cut to eight bits.
    const TCase cases[] = {
        {3, 127, 0, "DIRECT ARC POWER=127,50{.}00%"},
        {0, 1, 0, "DIRECT ARC POWER=1,0{.}39%"},
        {256, 254, 0, "DIRECT ARC POWER=254,100{.}00%"},
        {3, 2, 1, "QUERY FIRMWARE VERSION"},
        {3, 3, 1, "QUERY eDALI VERSION"},
        {0, 0, 1, "QUERY SWITCH ADDRESS"},
        {7, 55, 1, "QUERY MISSING ENHANCED SHORT ADDRESS"},
        {0, 32, 1, "C0:QUERY LAMP TYPE"},
        {1, 32, 1, "C1:ENHANCED RESET"},
        {3, 32, 1, "C3:ENHANCED RESET"},
        {1, 56, 1, "C1:QUERY ENHANCED GROUPS 0-7"},
        {7, 57, 1, "C7:QUERY ENHANCED GROUPS 8-15"},
        {0, 56, 1, "Unknown:C0:56,0x38:56,0x38"},
        {0, 57, 1, "Unknown:C0:57,0x39:57,0x39"},
        {0, 67, 1, "STORE DTR AS LED INDICATION BYTE"},
        {0, 84, 1, "QUERY BATTERY TEMPERATURE"},
        {0, 51, 1, "C0:STORE DTR AS COMMISSIONING Y & M"},
        {0, 128, 1, "C0:SELECT DIMING CURVE"},
        {1, 67, 1, "C1:QUERY PARAMETER"},
        {0, 96, 1, "C0:STORE DTR AS BALLAST CONFIGURATION"},
        {1, 96, 1, "Unknown:C1:96,0x60:96,0x60"},
        {2, 96, 1, "C2:QUERY EXTENDER REPEATER FEATURES"},
        {6, 97, 1, "Unknown:C6:97,0x61:97,0x61"},
        {4, 120, 1, "C4:DISABLE EXTERNAL MOTION STATUS"},
        {5, 120, 1, "Unknown:C5:120,0x78:120,0x78"},
        {5, 225, 1, "C5:DALI Touch:QUERY ON/OFF FADETIME B1,DALI Switch,MC+,wDALI Receiver:SET DTR AS MODULE ACCESS MODE"},
        {4, 225, 1, "C4:DALI CS Temp,IRDA,LS:STORE DTR AS SENSOR ACCESS MODE"},
        {6, 225, 1, "Unknown:C6:225,0xE1:225,0xE1"},
        {4, 221, 1, "C4:DALI CS Temp,LS,IRDA,LS:QUERY AL REFERENCE"},
        {4, 128, 1, "C4:DALI CS IRDA,LS:SET DTR AS IR MODE"},
        {5, 128, 1, "C5:DALI Touch:STORE DTR AS LOGICAL ADDRESS B0"},
        {3, 128, 1, "Unknown:C3:128,0x80:128,0x80"},
        {5, 130, 1, "C5:DALI Touch:STORE DTR AS LOGICAL ADDRESS B2,DALI MC:STORE DTR AS COMMAND X,DALI 100K:STORE DTR1:DTR AS PASSWORD"},
        {5, 136, 1, "C5:DALI Touch:STORE DTR AS ON COMMAND B0"},
        {5, 139, 1, "C5:DALI Touch:STORE DTR AS ON COMMAND B3"},
        {5, 140, 1, "C5:DALI Touch:STORE DTR AS ON COMMAND B4,DALI MC:STORE DTR AS BUTTON FUNCTION"},
        {5, 143, 1, "C5:DALI Touch:STORE DTR AS ON COMMAND B7"},
        {4, 143, 1, "Unknown:C4:143,0x8F:143,0x8F"},
        {5, 151, 1, "C5:DALI Touch:STORE DTR AS OFF COMMAND B7"},
        {5, 160, 1, "C5:DALI Touch:STORE DTR AS ON/OFF FADETIME B0"},
        {5, 169, 1, "C5:DALI Touch,100K:STORE DTR AS FEATUREBYTE"},
        {5, 186, 1, "C5:DALI MC+:EVENT MESSAGE ANALOG INPUT 1"},
        {5, 189, 1, "C5:DALI MC+:EVENT MESSAGE ANALOG INPUT 4"},
        {5, 207, 1, "C5:DALI Touch:QUERY ON COMMAND B7"},
        {5, 209, 1, "C5:DALI Touch:QUERY OFF COMMAND B1"},
        {5, 215, 1, "C5:DALI Touch:QUERY OFF COMMAND B7"},
        {5, 218, 1, "C5:DALI Touch:QUERY FADING/DIMMODE B2"},
        {5, 223, 1, "C5:DALI Touch:QUERY FADING/DIMMODE B7"},
        {5, 224, 1, "C5:DALI Touch:QUERY ON/OFF FADETIME B0"},
        {5, 229, 1, "C5:DALI Touch:QUERY ON/OFF FADETIME B5"},
        {5, 231, 1, "C5:DALI Touch:QUERY ON/OFF FADETIME B7"},
        {5, 233, 1, "C5:DALI Touch,100k:QUERY FEATUREBYTE"},
        {5, 251, 1, "C5:DALI Switch,MC+,wDALI Receiver:QUERY CONFIGURATION BYTE"},
        {5, 252, 1, "Unknown:C5:252,0xFC:252,0xFC"},
        {8, 0, 1, "Unknown:C8:0,0x00:0,0x00"},
        {8, 3, 1, "Unknown:C8:3,0x03:3,0x03"},
        {256, 0, 1, "Unknown:C256:0,0x00:0,0x00"},
        {257, 32, 1, "Unknown:C257:32,0x20:32,0x20"},
        {261, 225, 1, "Unknown:C261:225,0xE1:225,0xE1"},
    };
    for (const auto& c : cases) {
        SetContext({NoDeviceType, NoFrame});
        EXPECT_EQ(Dali.ExtendedCommandText(c.Class, c.Command, c.Selector), Expected(c.Text))
            << c.Class << " " << c.Command << " " << c.Selector;
    }
}

TEST_P(DaliMonitorExtended, MaskInEveryClass)
{
    // 255 is not a share of 254 but MASK, also for classes that have no command names. The text
    // holds no decimal number, so it is compared without Expected.
    for (uint32_t k : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 256u, 257u})
        EXPECT_EQ(Dali.ExtendedCommandText(k, 255, 0), "DIRECT ARC POWER=255,MASK") << k;
}

TEST_P(DaliMonitorExtended, LeavesTheFrameKey)
{
    struct TCase {
        TMonitorContext Before;
        uint32_t Class, Command, Selector;
        TMonitorContext After;
    };
    // The key is the command plus the device type times 65536: 224 with device type 8 gives 224 +
    // 524288 = 0x000800E0. Without a device type the upper half is 0xFFFF, and the cast brings the
    // value into the signed field. The class is no part of the key, so classes 0 and 256 leave the
    // same one, and a key from an earlier frame is overwritten. The device type itself stays set.
    const TCase cases[] = {
        {{NoDeviceType, NoFrame}, 3, 5, 1, {NoDeviceType, int32_t(0xFFFF0005u)}},
        {{NoDeviceType, 0x000800E0}, 3, 5, 0, {NoDeviceType, int32_t(0xFFFF0005u)}},
        {{8, NoFrame}, 0, 224, 1, {8, 0x000800E0}},
        {{8, NoFrame}, 256, 224, 1, {8, 0x000800E0}},
        {{NoDeviceType, NoFrame}, 9, 255, 0, {NoDeviceType, int32_t(0xFFFF00FFu)}},
    };
    for (const auto& c : cases) {
        SetContext(c.Before);
        // The text is dropped on purpose; this test looks only at the context the call leaves
        // behind.
        Dali.ExtendedCommandText(c.Class, c.Command, c.Selector);
        EXPECT_EQ(Context(), c.After) << c.Class << " " << c.Command << " " << c.Selector;
    }
}

// The command bytes without a name in any class, against the standard's list: 77 of them.
TEST_P(DaliMonitorExtended, TableIsComplete)
{
    std::set<uint32_t> unnamed;
    for (auto [first, last] : {std::pair{4u, 15u}, {23u, 31u}, {43u, 47u}, {58u, 63u}, {72u, 79u}, {121u, 127u},
                               {170u, 175u}, {179u, 179u}, {183u, 185u}, {234u, 249u}, {252u, 255u}})
        for (uint32_t b = first; b <= last; ++b)
            unnamed.insert(b);
    // Overlapping ranges would merge in the set, so the count proves the list before it is used as
    // the measure.
    ASSERT_EQ(unnamed.size(), 77u);
    for (uint32_t b = 0; b < 256; ++b) {
        bool named = false;
        // Selector 1 is essential: with 0 every byte would give a level text and count as named.
        // One class with a name is enough.
        for (uint32_t k = 0; k <= 7; ++k)
            named = named || !IsUnknown(Dali.ExtendedCommandText(k, b, 1));
        EXPECT_EQ(named, unnamed.count(b) == 0) << b;
        // Nothing is named beyond class 7.
        EXPECT_TRUE(IsUnknown(Dali.ExtendedCommandText(8, b, 1))) << b;
        // The low eight bits of 256 are 0, so a class cut to a byte would show the names of class
        // 0 here.
        EXPECT_TRUE(IsUnknown(Dali.ExtendedCommandText(256, b, 1))) << b;
    }
}
