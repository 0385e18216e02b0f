// Special commands of 16-bit and 24-bit DALI forward frames and the instance byte of addressed
// 24-bit commands, as the bus monitor shows them.
#include "dali/Daliconverter.h"
#include "dali/Dalimonitortext.h"

namespace {

// What follows the name of a 16-bit special command.
enum class TData : uint8_t {
    None,
    DecHex,        // "18,0x12"
    ShortAddress,  // address field of 0AAAAAAx plus one; the low bit is not checked
    Dec,
};

// A 16-bit special command: the address byte, the data bytes it accepts and its text.
struct TSpecialRow {
    uint32_t Address;
    uint32_t Low;
    uint32_t High;
    const char* Name;
    TData Data;
};

constexpr TSpecialRow Only(uint32_t address, uint32_t data, const char* name)
{
    return {address, data, data, name, TData::None};
}
constexpr TSpecialRow Any(uint32_t address, const char* name, TData data = TData::DecHex)
{
    return {address, 0, 255, name, data};
}
constexpr TSpecialRow Between(uint32_t address, uint32_t low, uint32_t high, const char* name)
{
    return {address, low, high, name, TData::ShortAddress};
}

constexpr uint32_t EnableDeviceType = 0xC1;

constexpr TSpecialRow SpecialCommands[] = {
    Only(0xA1, 0, "256:TERMINATE"),
    Any(0xA3, "257:DTR="),
    Only(0xA5, 0, "258:INITIALIZE:ALL CONTROL GEARS"),
    Only(0xA5, 255, "258:INITIALIZE:CONTROL GEARS WITHOUT SHORT ADDRESS"),
    Between(0xA5, 1, 127, "258:INITIALIZE:CONTROL GEAR:"),
    Only(0xA7, 0, "259:RANDOMIZE"),
    Only(0xA9, 0, "260:COMPARE"),
    Only(0xAB, 0, "261:WITHDRAW"),
    Only(0xAD, 0, "262:PING"),
    Only(0xAF, 0, "263:FUTURE USE"),
    Any(0xB1, "264:SEARCHADDRH="),
    Any(0xB3, "265:SEARCHADDRM="),
    Any(0xB5, "266:SEARCHADDRL="),
    Between(0xB7, 0, 127, "267:PROGRAM SHORT ADDRESS="),
    Between(0xB9, 0, 127, "268:VERIFY SHORT ADDRESS="),
    Only(0xBB, 0, "269:QUERY SHORT ADDRESS"),
    Only(0xBD, 0, "270:PHYSICAL SELECTION"),
    Any(0xBF, "271:FUTURE USE", TData::None),
    Any(EnableDeviceType, "272:ENABLE DEVICE TYPE:", TData::Dec),
    Any(0xC3, "273:DTR1="),
    Any(0xC5, "274:DTR2="),
    Any(0xC7, "275:WRITE MEMORY LOCATION="),
    Any(0xC9, "275:WRITE MEMORY LOCATION,NO REPLY="),
};

// 24-bit special commands: a whole frame, then the address byte with the instance byte (the low
// byte is the data), then the address byte alone (the low 16 bits are the data).
constexpr TMonitorName WholeFrames24[] = {
    {0xC10000, "TERMINATE"},
    {0xC10200, "RANDOMIZE"},
    {0xC10300, "COMPARE"},
    {0xC10400, "WITHDRAW"},
    {0xC10A00, "QUERY SHORT ADDRESS"},
};

constexpr TMonitorName UpperWords24[] = {
    {0xC101, "INITIALIZE:Device="},
    {0xC105, "SEARCHADDRH:"},
    {0xC106, "SEARCHADDRM:"},
    {0xC107, "SEARCHADDRL:"},
    {0xC108, "PROGRAM SHORT ADDRESS:Shortaddress="},
    {0xC109, "VERIFY SHORT ADDRESS:Shortaddress="},
    {0xC120, "WRITE MEMORY LOCATION:Data="},
    {0xC121, "WRITE MEMORY LOCATION-NO REPLY:Data="},
    {0xC130, "DTR0="},
    {0xC131, "DTR1="},
    {0xC132, "DTR2="},
    {0xC133, "SEND TEST FRAME:Data="},
};

constexpr TMonitorName AddressBytes24[] = {
    {0xC7, "DTR1:DTR0:Data="},
    {0xC9, "DTR2:DT10:Data="},
};

// Instance bytes with a five-bit number in their low bits, then the single bytes.
constexpr TMonitorCount NumberedInstanceBytes[] = {
    {0x00, 0x1F, "INR:"},
    {0x20, 0x3F, "Feature instance number:"},
    {0x60, 0x7F, "Feature instance type:"},
    {0x80, 0x9F, "IG:"},
    {0xA0, 0xBF, "Feature instance group:"},
    {0xC0, 0xDF, "IT:"},
};

constexpr TMonitorName InstanceBytes[] = {
    {0xFC, "Feature on device level"},
    {0xFD, "Feature instance broadcast level"},
    {0xFE, "Device"},
    {0xFF, "Instance broadcast"},
};

} // namespace

QString TDaliConverter::SpecialCommandText(uint32_t a, uint32_t d)
{
    const TSpecialRow* row = FindRowIf(SpecialCommands, [a, d](const TSpecialRow& r) {
        return r.Address == a && r.Low <= d && d <= r.High;
    });
    if (!row)
        return MonitorUnknownText(QString(), a, d);
    QString text = MonitorName(row->Name);
    switch (row->Data) {
    case TData::None: break;
    case TData::DecHex: text += MonitorDecHex(d, 2); break;
    case TData::ShortAddress: text += MonitorDec(d / 2 + 1); break;
    case TData::Dec: text += MonitorDec(d); break;
    }
    // The enabled device type names the next ordinary command (and its repetition).
    if (row->Address == EnableDeviceType) {
        lastCommand = int32_t(d);
        lastFrame = -1;
    }
    return text;
}

QString TDaliConverter::SpecialCommandText24(uint32_t x)
{
    if (const auto* row = FindRow(WholeFrames24, x))
        return MonitorName(row->Name);
    if (const auto* row = FindRow(UpperWords24, x >> 8))
        return MonitorName(row->Name) + MonitorDecHex(x & 0xFF, 2);
    if (const auto* row = FindRow(AddressBytes24, x >> 16))
        return MonitorName(row->Name) + MonitorDecHex(x & 0xFFFF, 4);
    return QStringLiteral("Unknown:") + MonitorDecHex(x, 6);
}

QString TDaliConverter::InstanceByteText(uint32_t i)
{
    if (const auto* row = FindRange(NumberedInstanceBytes, i))
        return MonitorCountText(*row, i);
    if (const auto* row = FindRow(InstanceBytes, i))
        return MonitorName(row->Name);
    return QStringLiteral("Reserved:0x") + MonitorHex(i, 2);
}
