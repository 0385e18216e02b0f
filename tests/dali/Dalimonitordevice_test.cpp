// Bus monitor: DALI-2 device and instance commands of 24-bit frames, and event texts.

#include "Dalimonitorcases.h"

#include <set>
#include <utility>

namespace {

// The mark {.} in a text stands where the decimal separator goes, and Expected turns it into the
// text to compare. Only EventTexts needs that and the context; the command tests call a static
// function.
class DaliMonitorDevice : public DaliMonitorTest {};
DALI_MONITOR_SEPARATORS(DaliMonitorDevice);

} // namespace

TEST_P(DaliMonitorDevice, CommandNamesByAddressingClass)
{
    struct TCase {
        uint32_t Instance, Opcode;
        const char* Text;
    };
    // There are three outcomes: a name, an empty text when the opcode has a row but not for this
    // instance byte, and OpCode unknown when it has no row. The instance byte chooses between
    // commands that share an opcode: opcode 0 is IDENTIFY DEVICE for 0xFE, IT1:SET SHORT TIMER for
    // 0x05 and empty for 0x25.
    const TCase cases[] = {
        {0xFE, 0, "IDENTIFY DEVICE"},
        {0x05, 0, "IT1:SET SHORT TIMER"},
        {0x25, 0, ""},
        {0xFE, 2, ""},
        {0xFF, 2, "IT1:SET REPEAT TIMER"},
        {0x85, 48, "IT0,4:SET REPORT TIMER"},
        {0xC4, 70, "IT0:QUERY UNIT"},
        {0xFE, 70, "QUERY DEVICE CAPABILITIES"},
        {0xFE, 72, "QUERY RESET STATE"},
        {0x00, 72, ""},
        {0xFE, 47, ""},
        {0x9F, 47, "IT3:QUERY CATCHING"},
        {0x40, 0, ""},
        {0xA0, 20, ""},
        {0xE0, 1, ""},
        {0xFC, 128, "QUERY INSTANCE TYPE"},
        {0xFD, 128, "QUERY INSTANCE TYPE"},
        {0xFC, 16, ""},
        {0xFD, 16, ""},
        {0xE0, 97, "SET EVENT PRIORITY"},
        {0xFE, 146, "QUERY EVENT FILTER 17-24(16-23)"},
        {0xFE, 4, "OpCode unknown:4,0x04"},
        {0xFF, 133, "OpCode unknown:133,0x85"},
        {0x00, 200, "OpCode unknown:200,0xC8"},
        {0xFE, 147, "OpCode unknown:147,0x93"},
        {0xFE, 255, "OpCode unknown:255,0xFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDaliConverter::DeviceCommandText24(c.Instance, c.Opcode), c.Text) << c.Instance << " " << c.Opcode;
}

// The opcodes with a row, against the standard's list of those without: 83 named, 173 not.
TEST_P(DaliMonitorDevice, OpcodeTableIsComplete)
{
    std::set<uint32_t> unnamed;
    // Both ends of a range count. Only the first pair names its type; the element type of the list
    // is deduced from it and the other braces convert to it.
    for (auto [first, last] : {std::pair{4u, 9u}, {18u, 19u}, {37u, 43u}, {73u, 96u}, {105u, 127u}, {133u, 133u},
                               {135u, 135u}, {147u, 255u}})
        for (uint32_t o = first; o <= last; ++o)
            unnamed.insert(o);
    // This checks the list itself: ranges that overlapped would merge in the set and give fewer
    // than 173.
    ASSERT_EQ(unnamed.size(), 173u);
    for (uint32_t o = 0; o < 256; ++o) {
        bool named = false;
        // An empty text counts as named, because the opcode then has a row. An unnamed opcode must
        // therefore be unknown for all 256 instance bytes.
        for (uint32_t i = 0; i < 256; ++i)
            named = named || !TDaliConverter::DeviceCommandText24(i, o).startsWith(QLatin1String("OpCode unknown:"));
        EXPECT_EQ(named, unnamed.count(o) == 0) << o;
    }
}

TEST_P(DaliMonitorDevice, EventTexts)
{
    struct TCase {
        int32_t InstanceType;
        uint32_t Event;
        const char* Text;
    };
    // For type 2 the event is a share of 1023: 512 gives 50.05. For type 3, event 6 is binary
    // 0110: bit 0 clear is NO MOVEMENT, bits 1 and 2 both set are STILL OCCUPIED, bit 3 clear is
    // PRESENCE SENSOR. Event 1033 of type 1 gets no name although its low ten bits are 9, so the
    // value is compared whole.
    const TCase cases[] = {
        {-1, 9, "Event:9,0x009"},
        {-1, 1023, "Event:1023,0x3FF"},
        {0, 5, "Event:5,0x005"},
        {1, 0, "Event:0,0x000,BUTTON RELEASED"},
        {1, 1, "Event:1,0x001,BUTTON PRESSED"},
        {1, 3, "Event:3,0x003"},
        {1, 9, "Event:9,0x009,LONG PRESS START"},
        {1, 15, "Event:15,0x00F,BUTTON STUCK"},
        {1, 1024 + 9, "Event:1033,0x409"},
        {2, 0, "Event:0,0x000,P:0{.}00"},
        {2, 512, "Event:512,0x200,P:50{.}05"},
        {2, 1023, "Event:1023,0x3FF,P:100{.}00"},
        {3, 0, "Event:0,0x000,NO MOVEMENT,VACANT,PRESENCE SENSOR"},
        {3, 3, "Event:3,0x003,MOVEMENT,OCCUPIED,PRESENCE SENSOR"},
        {3, 6, "Event:6,0x006,NO MOVEMENT,STILL OCCUPIED,PRESENCE SENSOR"},
        {3, 4, "Event:4,0x004,NO MOVEMENT,STILL VACANT,PRESENCE SENSOR"},
        // Three separate bit fields: movement (bit 0), occupancy (bits 1 and 2), sensor kind
        // (bit 3); bit 3 counts in the last test only.
        {3, 8, "Event:8,0x008,NO MOVEMENT,VACANT,MOVEMENT SENSOR"},
        {3, 11, "Event:11,0x00B,MOVEMENT,OCCUPIED,MOVEMENT SENSOR"},
        {3, 16, "Event:16,0x010"},
        {4, 0, "Event:0,0x000,ILLUMINATION LEVEL:,0x000,0{.}0%"},
        {4, 512, "Event:512,0x200,ILLUMINATION LEVEL:,0x200,50{.}0%"},
        {4, 1023, "Event:1023,0x3FF,ILLUMINATION LEVEL:,0x3FF,100{.}0%"},
        {5, 1, "Event:1,0x001"},
    };
    for (const auto& c : cases) {
        // EventText takes the instance type from the converter and not as an argument, so it has
        // to be set before the call.
        SetContext({NoDeviceType, NoFrame, c.InstanceType});
        EXPECT_EQ(Dali.EventText(c.Event), Expected(c.Text)) << c.InstanceType << " " << c.Event;
        // EventText must leave the context as it was. The extra parentheses keep the preprocessor
        // from splitting the macro argument at the commas inside the braces.
        EXPECT_EQ(Context(), (TMonitorContext{NoDeviceType, NoFrame, c.InstanceType}));
    }
}
