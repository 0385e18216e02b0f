/*
 * Turns the stored record of a DALI-2 device into the labels, listings and list items of its page,
 * without asking the line. Missing data is marked by -1 for a value or bank length and by 0xFFFF
 * for a memory cell, and each text function maps these to a placeholder. Identification reads bank
 * 0 through Bank0Byte and Bank0Number, which pass a missing byte on as an empty optional. The
 * timer texts are driven by TimerRows: a row supplies the reader, the unit text and the step, and
 * Amount formats the quantity for both labels and list items.
 */
#include "dali/Dali2devicetexts.h"

#include "dali/Daliconverter.h"

#include <algorithm>
#include <optional>

namespace {

// Pads with zeros but never cuts: with two digits, 5 gives "05" and 300 gives "12C".
QString Hex(uint32_t value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// Cells are 16 bits wide so that this marker stays distinct from a byte 0xFF that was really read.
constexpr uint16_t NotRead = 0xFFFF;
constexpr int LastCell = TDaliDevice::BankSize - 1;

// Bank 0's byte k, none when it lies past the bank's length or was not answered.
std::optional<uint8_t> Bank0Byte(const TDaliDevice& device, int k)
{
    // The length is used as the index of the last byte, inclusive: with 10, byte 10 is available
    // and byte 11 is not. A bank that was not read has -1, which puts every byte past the end.
    const int length = std::min(device.MEM_LEN[0], LastCell);
    if (k > length)
        return std::nullopt;
    const uint16_t cell = device.memory_bank[0][size_t(k)];
    if (cell == NotRead)
        return std::nullopt;
    return uint8_t(cell);
}

// Bytes first..last of bank 0 as one number, most significant first; none when one is missing.
std::optional<uint64_t> Bank0Number(const TDaliDevice& device, int first, int last)
{
    // Each byte shifts the earlier ones up by eight bits: 0x01 then 0x02 gives 0x0102, or 258. The
    // longest field used, bytes 11 to 18, fills the 64 bits exactly.
    uint64_t value = 0;
    for (int k = first; k <= last; ++k) {
        const auto b = Bank0Byte(device, k);
        if (!b)
            return std::nullopt;
        value = value << 8 | *b;
    }
    return value;
}

const QString NotAvailable = QStringLiteral("N/A");

template <auto Field>
int32_t InstanceValue(const TDaliDevice& device, int instance)
{
    return instance >= 0 && instance < TDaliDevice::InstanceCount ? (device.*Field)[size_t(instance)] : -1;
}

using D = TDaliDevice;
using U = TDali2TimerUnit;
// For Time rows the factor must agree with the unit text, as 20 does with "*20ms", because the
// text is shown while the factor does the arithmetic. Lux and Percent rows carry 0, which Amount
// does not use.
constexpr TDali2TimerRow TimerRows[] = {
    {1, "Short timer:", "lIT1ShortTimer", "cbIT1ShortTimer", "*20ms -> ", 20, U::Time, InstanceValue<&D::IT1_short_timer>},
    {1, "Short timer min:", "lIT1ShortTimerMin", nullptr, "*20ms -> ", 20, U::Time, InstanceValue<&D::IT1_short_timer_min>},
    {1, "Double timer:", "lIT1DoubleTimer", "cbIT1DoubleTimer", "*20ms -> ", 20, U::Time, InstanceValue<&D::IT1_double_timer>},
    {1, "Double timer min:", "lIT1DoubleTimerMin", nullptr, "*20ms -> ", 20, U::Time, InstanceValue<&D::IT1_double_timer_min>},
    {1, "Repeat timer:", "lIT1RepeatTimer", "cbIT1RepeatTimer", "*20ms -> ", 20, U::Time, InstanceValue<&D::IT1_repeat_timer>},
    {1, "Stuck timer:", "lIT1StuckTimer", "cbIT1StuckTimer", "*1s -> ", 1000, U::Time, InstanceValue<&D::IT1_stuck_timer>},
    {2, "Deadtime timer:", "lIT2DeadTimeTimer", "cbIT2DeadTimeTimer", "*50ms -> ", 50, U::Time, InstanceValue<&D::IT2_deadtime_timer>},
    {2, "Report timer:", "lIT2ReportTimer", "cbIT2ReportTimer", "*1s -> ", 1000, U::Time, InstanceValue<&D::IT2_report_timer>},
    {3, "Deadtime timer:", "lIT3DeadTimeTimer", "cbIT3DeadTimeTimer", "*50ms -> ", 50, U::Time, InstanceValue<&D::IT3_deadtime_timer>},
    {3, "Hold timer:", "lIT3HoldTimer", "cbIT3HoldTimer", "*10s -> ", 10000, U::Time, InstanceValue<&D::IT3_hold_timer>},
    {3, "Report timer:", "lIT3ReportTimer", "cbIT3ReportTimer", "*1s -> ", 1000, U::Time, InstanceValue<&D::IT3_report_timer>},
    {4, "Deadtime timer:", "lIT4DeadTimeTimer", "cbIT4DeadTimeTimer", "*50ms -> ", 50, U::Time, InstanceValue<&D::IT4_deadtime_timer>},
    {4, "Report timer:", "lIT4ReportTimer", "cbIT4ReportTimer", "*1s -> ", 1000, U::Time, InstanceValue<&D::IT4_report_timer>},
    {4, "Hysteresis min:", "lIT4HysteresisMin", "cbIT4HysteresisMin", "*1Lux -> ", 0, U::Lux, InstanceValue<&D::IT4_hysteresis_min>},
    {4, "Hysteresis:", "lIT4Hysteresis", "cbIT4Hysteresis", "*1% -> ", 0, U::Percent, InstanceValue<&D::IT4_hysteresis>},
};

// What follows " -> " (or the unit text) for the value n.
QString Amount(const TDali2TimerRow& row, uint32_t n)
{
    switch (row.Unit) {
    case U::Lux: return QString::number(n) + QStringLiteral("Lux");
    case U::Percent: return QString::number(n) + QLatin1Char('%');
    case U::Time: break;
    }
    // The count becomes milliseconds: a hold timer of 3 gives 3 * 10000 = 30000. The largest list
    // value, 255 at that step, gives 2550000 and fits easily in 32 bits.
    return DaliTimerText(n * uint32_t(row.Factor));
}

} // namespace

QString Dali2ByteText(int32_t value)
{
    if (value == -1)
        return NotAvailable;
    // The hex part shows the low byte only, the decimal part the whole value: 255 gives
    // "0xFF,255".
    return QStringLiteral("0x") + Hex(uint32_t(value) & 0xFF, 2) + QLatin1Char(',') + QString::number(value);
}

TDali2Identification Dali2IdentificationTexts(const TDaliDevice& device)
{
    // Every label starts as "N/A" and is replaced only when all its bytes are there, so the steps
    // below need no failure branches.
    TDali2Identification t{NotAvailable, NotAvailable, NotAvailable, NotAvailable};
    if (device.MEM_LEN[0] == -1)
        return t;
    const auto major = Bank0Byte(device, 9), minor = Bank0Byte(device, 10);
    if (major && minor)
        t.Firmware = QStringLiteral("%1.%2").arg(*major).arg(*minor);
    if (const auto serial = Bank0Number(device, 11, 18))
        t.SerialNumber = QString::number(*serial);
    if (const auto gtin = Bank0Number(device, 3, 8))
        t.Gtin = QString::number(*gtin);
    // A non-zero byte 24 decides first: 1 with index 0 gives "Control device[1,I:0]", and if the
    // index is missing the label stays "N/A" without trying byte 25. Otherwise 0 with 2 in byte 25
    // gives "Control gear[2]", and 0 in both gives "Unknown".
    const auto units = Bank0Byte(device, 24), gears = Bank0Byte(device, 25), index = Bank0Byte(device, 26);
    if (units && *units != 0) {
        if (index)
            t.Type = QStringLiteral("Control device[%1,I:%2]").arg(*units).arg(*index);
    } else if (units && gears && *gears != 0) {
        t.Type = QStringLiteral("Control gear[%1]").arg(*gears);
    } else if (units && gears) {
        t.Type = QStringLiteral("Unknown");
    }
    return t;
}

QStringList Dali2MemoryLines(const TDaliDevice& device)
{
    QStringList lines;
    // Bank 0 stands for the whole memory read: without it no bank is listed, not even as
    // unavailable.
    if (device.MEM_LEN[0] == -1)
        return lines;
    for (int n = 0; n < TDaliDevice::BankCount; ++n) {
        const int32_t length = device.MEM_LEN[size_t(n)];
        if (length < 0) {
            lines << QStringLiteral("BANK%1:Not available").arg(n);
        } else {
            // The caption gives the length as stored; the cells end at 255 whatever it says.
            const int last = std::min<int32_t>(length, LastCell);
            // The last cell is included: a length of 20 gives a line at 00 with 16 cells and one
            // at 10 (hex) with the five cells 16 to 20.
            for (int first = 0; first <= last; first += 16) {
                QString line = QStringLiteral("BANK%1[%2]:I:%3:").arg(n).arg(length).arg(Hex(uint32_t(first), 2));
                for (int k = first; k < first + 16 && k <= last; ++k) {
                    const uint16_t cell = device.memory_bank[size_t(n)][size_t(k)];
                    // Both forms are three characters wide, so the columns stay aligned when cells
                    // are missing.
                    line += cell == NotRead ? QStringLiteral("NO ") : Hex(cell & 0xFF, 2) + QLatin1Char(' ');
                }
                lines << line;
            }
        }
        lines << QString();
    }
    return lines;
}

QString Dali2InstanceCountText(const TDaliDevice& device)
{
    return QStringLiteral("Total instances:") + Dali2ByteText(device.nr_of_instance);
}

std::span<const TDali2TimerRow> Dali2TimerRows() { return TimerRows; }

QString Dali2TimerLabel(const TDali2TimerRow& row, int32_t value)
{
    if (value == -1)
        return QStringLiteral("??");
    const auto v = uint32_t(value);
    // A short timer of 10 starts "10,0x0A*20ms -> ", followed by the text for 200 ms.
    return QString::number(value) + QStringLiteral(",0x") + Hex(v, 2) + QLatin1String(row.UnitText) + Amount(row, v);
}

QStringList Dali2TimerItems(const TDali2TimerRow& row)
{
    QStringList items;
    // 256 values and the leading "No change". Value n therefore sits at item n + 1, and item 0
    // stands for no value.
    items.reserve(257);
    items << QStringLiteral("No change");
    for (uint32_t n = 0; n <= 255; ++n)
        items << QString::number(n) + QStringLiteral(",0x") + Hex(n, 2) + QStringLiteral(" -> ") + Amount(row, n);
    return items;
}

QStringList Dali2EventSchemeItems()
{
    // The number in front of each text equals its position in the list, so the order must be kept.
    return {QStringLiteral("0:Instance type"), QStringLiteral("1:Short address+Instance type"),
            QStringLiteral("2:Short address+Instance number"), QStringLiteral("3:Device group+Instance type"),
            QStringLiteral("4:Instance group+Instance type")};
}

QStringList Dali2EventPriorityItems()
{
    QStringList items;
    // The position in the list is the priority itself, with no "None" item in front.
    for (int p = 0; p <= 5; ++p)
        items << QStringLiteral("Priority %1").arg(p);
    return items;
}

QStringList Dali2InstanceGroupItems()
{
    QStringList items{QStringLiteral("None")};
    // Shows the stored number and the one counted from 1, so stored group 0 reads "iG0:Group 1".
    for (int g = 0; g < 32; ++g)
        items << QStringLiteral("iG%1:Group %2").arg(g).arg(g + 1);
    return items;
}

int Dali2InstanceGroupItem(int32_t group)
{
    // Matches the order of Dali2InstanceGroupItems, where "None" takes position 0: group 0 gives
    // item 1 and group 31 gives item 32. Any value outside 0 to 31 selects "None", so the result
    // is always a valid item.
    return group < 0 || group > 31 ? 0 : group + 1;
}
