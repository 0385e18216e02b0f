// Names of DALI-2 control-device commands (device and instance commands of 24-bit frames) and
// the texts of DALI-2 events, as the bus monitor shows them.
#include "dali/Daliconverter.h"
#include "dali/Dalimonitortext.h"

namespace {

// Whom an instance byte addresses: the device itself, one or more instances, or neither (the
// feature forms and the reserved bytes).
enum class TAddressing : uint8_t { Device, Instance };

struct TAddressingRange {
    uint32_t First;
    uint32_t Last;
    TAddressing Addressing;
};

constexpr TAddressingRange InstanceByteAddressing[] = {
    {0x00, 0x1F, TAddressing::Instance},  // instance number
    {0x80, 0x9F, TAddressing::Instance},  // instance group
    {0xC0, 0xDF, TAddressing::Instance},  // instance type
    {0xFE, 0xFE, TAddressing::Device},
    {0xFF, 0xFF, TAddressing::Instance},  // instance broadcast
};

// An opcode means one command for the device and another for an instance. A name with an "IT"
// prefix belongs to the input-device instance types it names.
struct TOpcodeRow {
    uint32_t Code;
    const char* Device;    // nullptr: no device command
    const char* Instance;  // nullptr: no instance command
};

constexpr TOpcodeRow OpcodeNames[] = {
    {0, "IDENTIFY DEVICE", "IT1:SET SHORT TIMER"},
    {1, "RESET POWER CYCLE SEEN", "IT1:SET DOUBLE TIMER"},
    {2, nullptr, "IT1:SET REPEAT TIMER"},
    {3, nullptr, "IT1:SET STUCK TIMER"},
    {10, nullptr, "IT1:QUERY SHORT TIMER"},
    {11, nullptr, "IT1:QUERY SHORT TIMER MIN"},
    {12, nullptr, "IT1:QUERY DOUBLE TIMER"},
    {13, nullptr, "IT1:QUERY DOUBLE TIMER MIN"},
    {14, nullptr, "IT1:QUERY REPEAT TIMER"},
    {15, nullptr, "IT1:QUERY STUCK TIMER"},
    {16, "RESET", "IT2:SET REPORT TIMER"},
    {17, "RESET MEMORY BANK", "IT2:SET DEADTIME TIMER"},
    {20, "SET SHORT ADDRESS", nullptr},
    {21, "ENABLE WRITE MEMORY", nullptr},
    {22, "ENABLE APPLICATION CONTROLLER", nullptr},
    {23, "DISABLE APPLICATION CONTROLLER", nullptr},
    {24, "SET OPERATING MODE", nullptr},
    {25, "ADD TO DEVICE GROUPS 1-16(0-15)", nullptr},
    {26, "ADD TO DEVICE GROUPS 17-32(16-31)", nullptr},
    {27, "REMOVE FROM DEVICE GROUPS 1-16(0-15)", nullptr},
    {28, "REMOVE FROM DEVICE GROUPS 17-32(16-31)", nullptr},
    {29, "START QUIESCENCE MODE", "IT2:QUERY DEADTIME TIMER"},
    {30, "STOP QUIESCENCE MODE", "IT2:QUERY REPORT TIMER"},
    {31, "ENABLE POWER CYCLE NOTIFICATION", "IT2:QUERY SWITCH"},
    {32, "DISABLE POWER CYCLE NOTIFICATION", "IT3:CATCH MOVEMENT"},
    {33, "SAVE PERSISTENT VARIABLES", "IT3:SET HOLD TIMER"},
    {34, nullptr, "IT3:SET REPORT TIMER"},
    {35, nullptr, "IT3:SET DEADTIME TIMER"},
    {36, nullptr, "IT3:CANCEL HOLD TIMER"},
    {44, nullptr, "IT3:QUERY DEADTIME TIMER"},
    {45, nullptr, "IT3:QUERY HOLD TIMER"},
    {46, nullptr, "IT3:QUERY REPORT TIMER"},
    {47, nullptr, "IT3:QUERY CATCHING"},
    {48, "QUERY DEVICE STATUS", "IT0,4:SET REPORT TIMER"},
    {49, "QUERY APPLICATION CONTROLLER ERROR", "IT0,4:SET HYSTERESIS"},
    {50, "QUERY INPUT DEVICE ERROR", "IT0,4:SET DEADTIME TIMER"},
    {51, "QUERY MISSING SHORT ADDRESS", "IT0,4:SET HYSTERESIS MIN"},
    {52, "QUERY VERSION NUMBER", nullptr},
    {53, "QUERY NUMBER OF INSTANCES", nullptr},
    {54, "QUERY CONTENT DTR0", nullptr},
    {55, "QUERY CONTENT DTR1", nullptr},
    {56, "QUERY CONTENT DTR2", nullptr},
    {57, "QUERY RANDOM ADDRESS (H)", nullptr},
    {58, "QUERY RANDOM ADDRESS (M)", nullptr},
    {59, "QUERY RANDOM ADDRESS (L)", nullptr},
    {60, "READ MEMORY LOCATION", "IT0,4:QUERY HYSTERESIS MIN"},
    {61, "QUERY APPLICATION CONTROL ENABLED", "IT0,4:QUERY DEADTIME TIMER"},
    {62, "QUERY OPERATING MODE", "IT0,4:QUERY REPORT TIMER"},
    {63, "QUERY MANUFACTURER SPECIFIC MODE", "IT0,4:QUERY HYSTERESIS"},
    {64, "QUERY QUIESCENT MODE", "IT0:QUERY VALUE MULTIPLICATOR"},
    {65, "QUERY DEVICE GROUPS 1-8(0-7)", "IT0:QUERY VALUE DIVISOR"},
    {66, "QUERY DEVICE GROUPS 9-16(8-15)", "IT0:QUERY OFFSET MSB"},
    {67, "QUERY DEVICE GROUPS 17-24(16-23)", "IT0:QUERY OFFSET LSB"},
    {68, "QUERY DEVICE GROUPS 25-32(24-31)", "IT0:QUERY OFFSET MULTIPLICATOR"},
    {69, "QUERY POWER CYCLE NOTIFICATION", "IT0:QUERY OFFSET DIVISOR"},
    {70, "QUERY DEVICE CAPABILITIES", "IT0:QUERY UNIT"},
    {71, "QUERY EXTENDED VERSION NUMBER", nullptr},
    {72, "QUERY RESET STATE", nullptr},
};

// Instance commands whose name does not depend on the instance byte.
constexpr TMonitorName AnyInstanceOpcodeNames[] = {
    {97, "SET EVENT PRIORITY"},
    {98, "ENABLE INSTANCE"},
    {99, "DISABLE INSTANCE"},
    {100, "SET PRIMARY INSTANCE GROUP"},
    {101, "SET INSTANCE GROUP 1"},
    {102, "SET INSTANCE GROUP 2"},
    {103, "SET EVENT SCHEME"},
    {104, "SET EVENT FILTER"},
    {128, "QUERY INSTANCE TYPE"},
    {129, "QUERY RESOLUTION"},
    {130, "QUERY INSTANCE ERROR"},
    {131, "QUERY INSTANCE STATUS"},
    {132, "QUERY EVENT PRIORITY"},
    {134, "QUERY INSTANCE ENABLED"},
    {136, "QUERY PRIMARY INSTANCE GROUP"},
    {137, "QUERY INSTANCE GROUP 1"},
    {138, "QUERY INSTANCE GROUP 2"},
    {139, "QUERY EVENT SCHEME"},
    {140, "QUERY INPUT VALUE"},
    {141, "QUERY INPUT VALUE LATCH"},
    {142, "QUERY FEATURE TYPE"},
    {143, "QUERY NEXT FEATURE TYPE"},
    {144, "QUERY EVENT FILTER 1-8(0-7)"},
    {145, "QUERY EVENT FILTER 9-16(8-15)"},
    {146, "QUERY EVENT FILTER 17-24(16-23)"},
};

// What an event of an instance type means: every row whose masked value the event information
// gives adds its suffix, in table order. Push buttons compare the whole value; an occupancy
// sensor reports movement, occupancy and its kind in separate bit fields.
struct TEventRow {
    int32_t InstanceType;
    uint32_t Mask;
    uint32_t Value;
    const char* Suffix;
};

constexpr uint32_t Whole = 0xFFFFFFFF;

constexpr TEventRow EventMeanings[] = {
    {1, Whole, 0, ",BUTTON RELEASED"},
    {1, Whole, 1, ",BUTTON PRESSED"},
    {1, Whole, 2, ",SHORT PRESS"},
    {1, Whole, 5, ",DOUBLE PRESS"},
    {1, Whole, 9, ",LONG PRESS START"},
    {1, Whole, 11, ",LONG PRESS REPEAT"},
    {1, Whole, 12, ",LONG PRESS STOP"},
    {1, Whole, 14, ",BUTTON FREE"},
    {1, Whole, 15, ",BUTTON STUCK"},
    {3, 0x3F1, 0, ",NO MOVEMENT"},
    {3, 0x3F1, 1, ",MOVEMENT"},
    {3, 0x3F6, 0, ",VACANT"},
    {3, 0x3F6, 4, ",STILL VACANT"},
    {3, 0x3F6, 2, ",OCCUPIED"},
    {3, 0x3F6, 6, ",STILL OCCUPIED"},
    {3, 0x3F8, 0, ",PRESENCE SENSOR"},
    {3, 0x3F8, 8, ",MOVEMENT SENSOR"},
};

constexpr int32_t AbsoluteInput = 2;
constexpr int32_t LightSensor = 4;

} // namespace

QString TDaliConverter::DeviceCommandText24(uint32_t instance, uint32_t opcode)
{
    if (const auto* any = FindRow(AnyInstanceOpcodeNames, opcode))
        return MonitorName(any->Name);
    const TOpcodeRow* row = FindRow(OpcodeNames, opcode);
    if (!row)
        return QStringLiteral("OpCode unknown:") + MonitorDecHex(opcode, 2);
    const TAddressingRange* range = FindRange(InstanceByteAddressing, instance);
    const char* name = !range ? nullptr
        : range->Addressing == TAddressing::Device ? row->Device
                                                   : row->Instance;
    // The monitor shows the instance text and a colon before an empty name.
    return name ? MonitorName(name) : QString();
}

QString TDaliConverter::EventText(uint32_t e) const
{
    QString text = QStringLiteral("Event:") + MonitorDecHex(e, 3);
    for (const TEventRow& row : EventMeanings)
        if (row.InstanceType == lastInstanceType && (e & row.Mask) == row.Value)
            text += MonitorName(row.Suffix);
    const double share = e * 100.0 / 1023.0;
    if (lastInstanceType == AbsoluteInput)
        text += QStringLiteral(",P:") + MonitorPercent(share, 2);
    else if (lastInstanceType == LightSensor)
        text += QStringLiteral(",ILLUMINATION LEVEL:,0x") + MonitorHex(e, 3) + QLatin1Char(',')
            + MonitorPercent(share, 1) + QLatin1Char('%');
    return text;
}
