// The bus monitor's poll of the gateway's frame records, the rows it makes of them, and the raw
// frame of any bit count that the test page sends.
#include "dali/Daliconverter.h"
#include "dali/Dalimonitorlist.h"
#include "dali/Dalimonitortext.h"

#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Localtime.h"

// Sequence word of the newest record taken, which PollMonitor compares with the next one it reads
// to tell whether there is anything new. It must outlive a single poll, or the last record would
// be shown again.
uint16_t lastMonitorSequence = 0xFFFF;

namespace {

constexpr int MonitorRecordWords = 7;
// Trimming runs before an insertion and stops at this count, so the list can stand at 5001 rows
// after a poll.
constexpr int MonitorMaxRows = 5000;
// Bounds the work of one PollMonitor call when many frames are waiting; the next call carries on
// after the last sequence word taken.
constexpr int MonitorRowsPerPoll = 100;

constexpr uint32_t Bits(uint32_t v, int high, int low)
{
    // The width must stay below 32 bits, since shifting 1u by 32 is undefined. For 0xB4, bits 6 to
    // 1 are 0x5A & 0x3F, which is 26.
    return v >> low & ((1u << (high - low + 1)) - 1);
}

QString Hex(uint32_t value, int digits)
{
    return MonitorHex(value, digits);
}

QString Dec(uint32_t value)
{
    return MonitorDec(value);
}

struct TDirectionRow {
    uint16_t Code;
    const char* Text;
};
constexpr TDirectionRow DirectionRows[] = {
    {1, ":TX"}, {2, ":RX"}, {3, ":RX COLLISION"}, {4, ":TX COLLISION"},
};

QString DirectionText(uint16_t direction)
{
    // A code missing from the table still yields a visible suffix, so the frame is shown rather
    // than dropped.
    const TDirectionRow* row = FindRow(DirectionRows, direction, &TDirectionRow::Code);
    return QLatin1String(row ? row->Text : ":????");
}

// ---- 16-bit forward frames: the address byte picks the row ----

struct TFrame16Row {
    bool (*Matches)(uint32_t a);
    QString (*Address)(uint32_t a);
    bool Special; // the special-command decoder, after the context is cleared
};

// The first match wins, so the special commands get what the three rows above leave over. Address
// byte 0x07 has bit 7 clear and 3 in bits 6 to 1, shown as L:4; 0x85 starts with 100 and holds 2
// in bits 4 to 1, shown as G:3; 0xFE and 0xFF are both broadcast. Bit 0 plays no part in the
// choice.
constexpr TFrame16Row Frame16Rows[] = {
    {[](uint32_t a) { return Bits(a, 7, 7) == 0; },
     [](uint32_t a) { return QStringLiteral("L:") + Dec(Bits(a, 6, 1) + 1); }, false},
    {[](uint32_t a) { return Bits(a, 7, 5) == 0b100; },
     [](uint32_t a) { return QStringLiteral("G:") + Dec(Bits(a, 4, 1) + 1); }, false},
    {[](uint32_t a) { return Bits(a, 7, 1) == 0x7F; },
     [](uint32_t) { return QStringLiteral("Broadcast"); }, false},
    {[](uint32_t) { return true; },
     [](uint32_t a) { return QStringLiteral("Spcl cmd:") + MonitorDecHex(a, 2); }, true},
};

// ---- 24-bit frames: commands to control devices and their events ----

// Which decoder makes the DESCRIPTION of a 24-bit row.
enum class T24Text : uint8_t { Command, Special, Reserved, Event, EventData, PowerCycle, Unknown };
// Where `lastInstanceType` comes from before the event text is made.
enum class T24Instance : uint8_t { None, T5, G5 };

struct TFrame24Row {
    bool (*Matches)(uint32_t v);
    QString (*Address)(uint32_t v);
    T24Text Text;
    const char* EventPrefix; // before hex2(T5) and ":" for the event rows
    // T5 takes the type from bits 14 to 10 and G5 from bits 21 to 17. None leaves the -1 that
    // DecodeMonitorFrame sets first, for which EventText adds no meaning to the event.
    T24Instance Instance;
};

// These fields overlap, because each applies only to the rows that use it: G5 is A6 without bit
// 22, and F14 spans the address byte and the six bits below it.
constexpr uint32_t A6(uint32_t v) { return Bits(v, 22, 17); }
constexpr uint32_t G5(uint32_t v) { return Bits(v, 21, 17); }
constexpr uint32_t T5(uint32_t v) { return Bits(v, 14, 10); }
constexpr uint32_t F14(uint32_t v) { return Bits(v, 23, 10); }
constexpr uint32_t AddressByte(uint32_t v) { return Bits(v, 23, 16); }

constexpr bool In(uint32_t x, uint32_t first, uint32_t last) { return x >= first && x <= last; }

constexpr bool EventDataCode(uint32_t f)
{
    // The ranges apply to the 14 bits above the ten data bits: 0xC08000 gives 12320, the lowest
    // code accepted. A code in one of the gaps, if no earlier row took it, ends as a power cycle
    // event or as unknown.
    return In(f, 12320, 14271) || In(f, 14368, 15295) || In(f, 15392, 15807) || In(f, 15904, 16063)
           || In(f, 16160, 16191) || In(f, 16288, 16303) || In(f, 16304, 16311);
}

// The first matching row decides and some conditions overlap, so rows cannot be moved freely:
// EventDataCode would also accept 0xC10000, which the special command row takes first. 0x01FE30
// has bit 23 clear and bit 16 set, so it is a command to DSA:1 with instance byte 0xFE and opcode
// 48. 0x040402 has bits 23, 16 and 15 clear, so it is an event from DSA:3 with instance type 1 and
// information 2, a short press.
constexpr TFrame24Row Frame24Rows[] = {
    {[](uint32_t v) { return Bits(v, 16, 16) == 1 && Bits(v, 23, 23) == 0; },
     [](uint32_t v) { return QStringLiteral("DSA:") + Dec(A6(v) + 1); }, T24Text::Command, nullptr,
     T24Instance::None},
    {[](uint32_t v) { return Bits(v, 16, 16) == 1 && Bits(v, 23, 22) == 0b10; },
     [](uint32_t v) { return QStringLiteral("DGA:") + Dec(G5(v) + 1); }, T24Text::Command, nullptr,
     T24Instance::None},
    {[](uint32_t v) { return AddressByte(v) == 0xFD; },
     [](uint32_t) { return QStringLiteral("Broadcast unaddressed"); }, T24Text::Command, nullptr,
     T24Instance::None},
    {[](uint32_t v) { return AddressByte(v) == 0xFF; },
     [](uint32_t) { return QStringLiteral("Broadcast"); }, T24Text::Command, nullptr,
     T24Instance::None},
    {[](uint32_t v) { return In(AddressByte(v), 0xC1, 0xDF); },
     [](uint32_t) { return QStringLiteral("Spcl command"); }, T24Text::Special, nullptr,
     T24Instance::None},
    {[](uint32_t v) {
         const uint32_t a = AddressByte(v);
         return In(a, 0xE1, 0xEF) || In(a, 0xF1, 0xF7) || In(a, 0xF9, 0xFB);
     },
     [](uint32_t) { return QStringLiteral("Reservced"); }, T24Text::Reserved, nullptr,
     T24Instance::None},
    {[](uint32_t v) { return Bits(v, 23, 23) == 0 && Bits(v, 16, 15) == 0; },
     [](uint32_t v) { return QStringLiteral("Event DSA:") + Dec(A6(v) + 1); }, T24Text::Event, "IT:",
     T24Instance::T5},
    {[](uint32_t v) { return Bits(v, 23, 23) == 0 && Bits(v, 16, 16) == 0 && Bits(v, 15, 15) == 1; },
     [](uint32_t v) { return QStringLiteral("Event DSA:") + Dec(A6(v) + 1); }, T24Text::Event,
     "Instance number:0x", T24Instance::None},
    {[](uint32_t v) { return Bits(v, 23, 22) == 0b10 && Bits(v, 16, 15) == 0; },
     [](uint32_t v) { return QStringLiteral("Event DGA:") + Dec(G5(v)); }, T24Text::Event, "IT:",
     T24Instance::T5},
    {[](uint32_t v) { return Bits(v, 23, 22) == 0b10 && Bits(v, 16, 16) == 0 && Bits(v, 15, 15) == 1; },
     [](uint32_t v) { return QStringLiteral("Event IT:") + Dec(G5(v)); }, T24Text::Event, "INR:0x",
     T24Instance::G5},
    {[](uint32_t v) { return Bits(v, 23, 22) == 0b11 && Bits(v, 16, 15) == 0; },
     [](uint32_t v) { return QStringLiteral("Event IG:") + Dec(G5(v)); }, T24Text::Event, "IT:0x",
     T24Instance::T5},
    {[](uint32_t v) { return EventDataCode(F14(v)); },
     [](uint32_t v) { return QStringLiteral("Event:0x") + Hex(F14(v), 4); }, T24Text::EventData,
     nullptr, T24Instance::None},
    {[](uint32_t v) { return In(F14(v), 16312, 16319); },
     [](uint32_t) { return QStringLiteral("Event"); }, T24Text::PowerCycle, nullptr,
     T24Instance::None},
    {[](uint32_t) { return true; }, [](uint32_t) { return QStringLiteral("Unknown"); },
     T24Text::Unknown, nullptr, T24Instance::None},
};

// The codes that lead here leave bits 12 to 0 free for the content. 0xFEF145 carries 0x1145 there:
// bit 12 set for a valid group, group 2, bit 6 set for a valid short address, address 5. Both
// numbers are shown as sent, without the 1 that the command rows add.
QString PowerCycleText(uint32_t v)
{
    // "0:short address  not valid" keeps its two blanks: saved logs are compared against it.
    return QStringLiteral("Device power cylce:0x") + Hex(Bits(v, 12, 0), 4) + QLatin1Char(':')
           + (Bits(v, 12, 12) ? QStringLiteral("1:device group valid")
                              : QStringLiteral("0:device group not valid"))
           + QStringLiteral(",Lowest device group:") + Dec(Bits(v, 11, 7))
           + (Bits(v, 6, 6) ? QStringLiteral("1:short address valid")
                            : QStringLiteral("0:short address  not valid"))
           + QStringLiteral(",Short address:") + Dec(Bits(v, 5, 0));
}

// ---- 25-bit extended frames ----

struct TFrame25Row {
    bool (*Matches)(uint32_t a);
    QString (*Address)(uint32_t a);
    bool Special; // the class-command decoder, after the context is cleared
};

// The last row has no Address function, so a caller must test Special before calling it. Address
// byte 0x0B holds 5 in bits 6 to 1 and is shown as eDL:6.
constexpr TFrame25Row Frame25Rows[] = {
    {[](uint32_t a) { return Bits(a, 7, 7) == 0; },
     [](uint32_t a) { return QStringLiteral("eDL:") + Dec(Bits(a, 6, 1) + 1); }, false},
    {[](uint32_t a) { return Bits(a, 7, 5) == 0b100; },
     [](uint32_t a) { return QStringLiteral("eDG:") + Dec(Bits(a, 4, 1) + 1); }, false},
    {[](uint32_t a) { return Bits(a, 7, 1) == 0x7F; },
     [](uint32_t) { return QStringLiteral("eDBroadcast"); }, false},
    {[](uint32_t a) { return Bits(a, 7, 1) == 0x7E; },
     [](uint32_t) { return QStringLiteral("eDBroadcast not addressed"); }, false},
    {[](uint32_t) { return true; }, nullptr, true},
};

// The result is dereferenced unchecked, so a table without a catch-all at its end would crash on
// an unmatched value. Narrower rows have to stand above that one.
template <typename Row, size_t N>
const Row& FirstMatch(const Row (&rows)[N], uint32_t value)
{
    // The last row of every table matches anything.
    return *FindRowIf(rows, [value](const Row& row) { return row.Matches(value); });
}

} // namespace

// Turns one record into a row, leaving Timestamp and Gap for PollMonitor to fill. Decoding depends
// on lastCommand, lastFrame and lastInstanceType, which earlier frames may have set, so frames
// must be passed once each and in bus order; decoding an old frame again could change the text of
// the next one.
TMonitorRow TDaliConverter::DecodeMonitorFrame(uint16_t direction, uint16_t kind, uint32_t value)
{
    TMonitorRow row;
    QString& type = row.Texts[TMonitorRow::Type];
    QString& data = row.Texts[TMonitorRow::Data];
    QString& address = row.Texts[TMonitorRow::Address];
    QString& description = row.Texts[TMonitorRow::Description];

    switch (kind) {
    case 8: {
        // An answer leaves the decoder context alone, so one arriving between two related commands
        // does not break their connection.
        const uint32_t b = value & 0xFF;
        type = QStringLiteral("8:Answer");
        data = QStringLiteral("0x") + Hex(b, 2);
        address = QStringLiteral("Slave");
        description = QStringLiteral("Value:") + MonitorDecHex(b, 2);
        break;
    }
    case 16: {
        const uint32_t a = Bits(value, 15, 8), d = Bits(value, 7, 0), y = Bits(value, 8, 8);
        type = QStringLiteral("16:Command");
        data = QStringLiteral("0x") + Hex(Bits(value, 15, 0), 4);
        const TFrame16Row& match = FirstMatch(Frame16Rows, a);
        address = match.Address(a);
        if (match.Special) {
            // Cleared before the call, not after it, so that whatever context SpecialCommandText
            // sets survives for the next frame.
            lastCommand = 0xFFFF;
            lastFrame = -1;
            description = SpecialCommandText(a, d);
        } else {
            // The decoder reads the device type an ENABLE DEVICE TYPE left; it holds for one
            // ordinary command only.
            description = CommandText16(d, int(y));
            lastCommand = 0xFFFF;
        }
        break;
    }
    case 24: {
        // Without this reset, an event row that supplies no type would be explained with the type
        // of an earlier event.
        lastInstanceType = -1;
        const uint32_t v = Bits(value, 23, 0);
        type = QStringLiteral("24:DALI24");
        data = QStringLiteral("0x") + Hex(v, 6);
        const TFrame24Row& match = FirstMatch(Frame24Rows, v);
        address = match.Address(v);
        switch (match.Text) {
        case T24Text::Command:
            description = InstanceByteText(Bits(v, 15, 8)) + QLatin1Char(':')
                          + DeviceCommandText24(Bits(v, 15, 8), Bits(v, 7, 0));
            break;
        case T24Text::Special:
            description = SpecialCommandText24(v);
            break;
        case T24Text::Reserved:
            description = QStringLiteral("Reserved:0x") + Hex(Bits(v, 15, 0), 4);
            break;
        case T24Text::Event:
            // The type has to be stored before EventText runs, because that method reads
            // lastInstanceType to choose the meanings.
            if (match.Instance == T24Instance::T5)
                lastInstanceType = int32_t(T5(v));
            else if (match.Instance == T24Instance::G5)
                lastInstanceType = int32_t(G5(v));
            description = QLatin1String(match.EventPrefix) + Hex(T5(v), 2) + QLatin1Char(':')
                          + EventText(Bits(v, 9, 0));
            break;
        case T24Text::EventData:
            description = QStringLiteral("Event data:0x") + Hex(Bits(v, 9, 0), 3);
            break;
        case T24Text::PowerCycle:
            description = PowerCycleText(v);
            break;
        case T24Text::Unknown:
            description = QStringLiteral("Unknown data:0x") + Hex(Bits(v, 15, 0), 4);
            break;
        }
        // A special command may enable a device type for the frame after it; every other
        // 24-bit frame ends what the frames before it left.
        if (match.Text != T24Text::Special) {
            lastCommand = 0xFFFF;
            lastFrame = -1;
        }
        break;
    }
    case 25: {
        type = QStringLiteral("25:eDALI");
        // For a sent frame, the bits above bit 8 move down by one to close the gap: 0x20710
        // becomes 0x010310, which is class 1, address byte 0x03 (eDL:2) and opcode 0x10. All
        // fields below must therefore be cut from v, not from value.
        uint32_t v = value;
        // The gateway reports the frames it sends with the extended frame's extra bit 8 in
        // place; the bus view shows them without it.
        if (direction == 1)
            v = Bits(value, 7, 0) | Bits(value, 24, 9) << 8;
        data = QStringLiteral("0x") + Hex(Bits(v, 23, 0), 6);
        // A class byte above 7 is not decoded: the row keeps its type and data, its address and
        // description stay empty, and the context is left as it was.
        if (Bits(v, 23, 16) > 7)
            break;
        const uint32_t deviceClass = v >> 16, a = Bits(v, 15, 8), d = Bits(v, 7, 0),
                       y = Bits(v, 8, 8);
        const TFrame25Row& match = FirstMatch(Frame25Rows, a);
        if (match.Special) {
            address = QStringLiteral("Class:") + Dec(deviceClass) + QStringLiteral(",eSpcl cmd:")
                      + MonitorDecHex(a, 2);
            lastCommand = 0xFFFF;
            lastFrame = -1;
            description = ClassCommandText(deviceClass, a, d);
        } else {
            address = match.Address(a);
            description = ExtendedCommandText(deviceClass, d, y);
        }
        break;
    }
    // Frames of other lengths still get a row with the full 32-bit value, and leave the context
    // untouched.
    default:
        type = Dec(kind) + QStringLiteral(":????");
        data = QStringLiteral("0x") + Hex(value, 8);
        address = QStringLiteral("????");
        description = QStringLiteral("????");
        break;
    }
    // Placed after the switch so that the undecoded frames get their direction too.
    type += DirectionText(direction);
    return row;
}

QString MonitorGapText(uint32_t milliseconds)
{
    if (milliseconds < 1000)
        return Dec(milliseconds) + QStringLiteral("ms");
    return MonitorPercent(milliseconds * 0.001, 3) + QLatin1Char('s');
}

void TDaliConverter::PollMonitor(TDaliMonitorList& list)
{
    if (!Edition().HasDaliMonitor)
        return;
    // Nothing is opened until the first change, so a poll that changes nothing sends the view no
    // notification.
    TMonitorBatch batch(list);
    for (int inserted = 0; inserted < MonitorRowsPerPoll;) {
        // Makes room before reading, counting the pending rows as well. With 5001 rows one is
        // deleted and the next insertion brings the count back to 5001.
        while (list.Count() > MonitorMaxRows) {
            batch.Begin();
            list.DeleteLast();
        }
        // A failed read ends the poll quietly; rows already inserted stay, and the batch's
        // destructor hands them to the view.
        if (!ReadHoldingRegisters(DaliMonitorRegister, MonitorRecordWords))
            return;
        uint16_t word[MonitorRecordWords];
        for (uint16_t& w : word)
            w = PopRxRegister();
        // The same sequence word as last time means that the gateway has no newer record.
        if (word[0] == lastMonitorSequence)
            return;
        // Stored before decoding, so a record whose decoding throws is not taken again by the next
        // poll.
        lastMonitorSequence = word[0];
        batch.Begin();

        // The record holds the sequence, direction, bit count, value and gap in that order; the
        // two 32-bit numbers come high word first, so words 0x0001 and 0x0310 make 0x00010310.
        TMonitorRow row = DecodeMonitorFrame(word[1], word[2], uint32_t(word[3]) << 16 | word[4]);
        // This is the time of the poll, not of the frame on the bus, so frames fetched together
        // show nearly the same time; the gap comes from the gateway's record.
        row.Texts[TMonitorRow::Timestamp] = LocalNow().toString(QStringLiteral("HH:mm:ss dd.MM.yyyy"));
        row.Texts[TMonitorRow::Gap] = MonitorGapText(uint32_t(word[5]) << 16 | word[6]);
        list.InsertTop(std::move(row));
        ++inserted;
    }
}

void TDaliConverter::SendNBitCommand(int bits, uint32_t low, uint32_t high, bool twice)
{
    if (!Edition().HasDaliMonitor)
        return;
    ClearTxRegisters();
    // The 64 data bits go out low word first, the reverse of the monitor record: a low of
    // 0x00012345 is sent as 0x2345, then 0x0001.
    const uint16_t parts[] = {uint16_t(low), uint16_t(low >> 16), uint16_t(high), uint16_t(high >> 16)};
    for (const uint16_t part : parts)
        PushTxRegister(part);
    // Two registers carry the bit count, and the one that is not zero selects single or double
    // sending. For 24 bits they are 24, 0 for once and 0, 24 for twice.
    PushTxRegister(twice ? 0 : uint16_t(bits));
    PushTxRegister(twice ? uint16_t(bits) : 0);
    if (!WriteRegisters(DaliNBitRegister))
        throw Exception(QStringLiteral("Couldn't execute NBIT command!"));
}
