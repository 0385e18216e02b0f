/*
 * Maps register value types to their display texts and back through one table, and builds and
 * scans Modbus reference texts. The three builders share one base that turns the 0-based address
 * into a 1-based number. The scanner returns the number as written, so "4x00007" yields 4 and 7,
 * not address 6.
 */
#include "comm/Valuedatatype.h"

#include "catalogue/Reconst.h"
#include "platform/Exception.h"
#include "platform/Lookup.h"

#include <limits>

namespace {

constexpr TValueDatatypeInfo ValueDatatypes[] = {
    {dtSInt16, &SSInt16, 1, false},
    {dtSInt32, &SSInt32, 2, false},
    {dtFloat32, &SFloat32, 2, false},
    {dtInvFloat32, &SInvFloat32, 2, true},
    {dtDateTime32, &SDateTime32, 2, false},
    {dtUInt16, &SUInt16, 1, false},
    {dtUInt32, &SUInt32, 2, false},
};

QString ReferenceBase(int address, TModbusTable table)
{
    // Widened before adding 1, so the largest int address does not overflow.
    return QStringLiteral("%1x%2")
        .arg(int(table))
        .arg(qint64(address) + 1, 5, 10, QLatin1Char('0'));
}

// One "%d" conversion: blanks, an optional sign, at least one digit.
bool ScanInteger(const QString& text, qsizetype& pos, qint64& value)
{
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text.at(pos) == u'-' || text.at(pos) == u'+'))
        negative = text.at(pos++) == u'-';
    const qsizetype first = pos;
    // One above the 32-bit maximum, so -2147483648 still fits; an oversized positive number ends
    // at 2147483648, which an int cannot hold.
    constexpr qint64 limit = qint64(std::numeric_limits<std::int32_t>::max()) + 1;
    qint64 magnitude = 0;
    while (pos < text.size() && text.at(pos) >= u'0' && text.at(pos) <= u'9') {
        // Clamping at each digit keeps the product within 64 bits however long the text is.
        magnitude = std::min(limit, magnitude * 10 + (text.at(pos).unicode() - u'0'));
        ++pos;
    }
    // A sign alone is no number; pos has moved by then, but value is untouched.
    if (pos == first)
        return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

const TValueDatatypeInfo* ValueDatatypeInfo(int value)
{
    return FindRow(ValueDatatypes, value, [](const TValueDatatypeInfo& info) { return int(info.Type); });
}

QString ModbusDataTypeText(int value)
{
    const TValueDatatypeInfo* info = ValueDatatypeInfo(value);
    return info ? LoadResString(*info->Text) : QStringLiteral("????");
}

TValueDatatype ModbusDataTypeFromText(const QString& text)
{
    const auto* info = FindRow(ValueDatatypes, text, [](const TValueDatatypeInfo& row) { return LoadResString(*row.Text); });
    if (info)
        return info->Type;
    throw Exception(u'"' + text + QStringLiteral("\" is an unknown data type!"));
}

QString ModbusReferenceText(int address, int count, TModbusTable table)
{
    QString text = ReferenceBase(address, table);
    // Address plus count is the 1-based number of the last register: address 0 with count 2 ends
    // in "-2".
    if (count > 1)
        text += u'-' + QString::number(qint64(address) + count);
    return text;
}

QString ModbusBitReferenceText(int address, int bit, TModbusTable table)
{
    return ReferenceBase(address, table) + u':' + QString::number(bit);
}

QString ModbusBitRangeReferenceText(int address, int firstBit, int lastBit, TModbusTable table)
{
    return ReferenceBase(address, table) + u':' + QString::number(firstBit) + QStringLiteral("..")
        + QString::number(lastBit);
}

bool ScanModbusReference(const QString& text, qint64& prefix, qint64& number)
{
    qsizetype pos = 0;
    if (!ScanInteger(text, pos, prefix))
        return false;
    // The x must follow the digits directify: "4 x00001" fails, while "4x 00001" scans. On failure
    // here prefix is already overwritten.
    if (pos >= text.size() || text.at(pos) != u'x')
        return false;
    ++pos;
    return ScanInteger(text, pos, number);
}
