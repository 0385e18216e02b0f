/*
 * Supplies the texts, column sets and choice lists for viewing and editing M-Bus meters, reads a
 * meter configuration from text lines and builds a sample answer frame. The parts are independent
 * and work from constant tables, with no state kept between calls. Only the import has an order:
 * ParseMeterConfig checks, trims and cleans the lines first, then ImportMeterConfig creates the
 * meter from the result.
 */
#include "mbus/Mbusmeterediting.h"

#include "mbus/Mbusconverter.h"
#include "mbus/Mbusparser.h"
#include "platform/Xmlvalues.h"

#include <iterator>

// ---- status ------------------------------------------------------------------------------------

namespace {

// Indexed by the two lowest status bits, so it needs exactly four entries in this order.
constexpr const char* kStatusErrorTexts[] = {"No error", "Application not ready", "Application error", "Reserved"};

struct TStatusBit {
    uint8_t Mask;
    const char* Text;
};
// The status byte of the application layer: bits 2-4 share a line, the manufacturer bits the next.
constexpr TStatusBit kStatusLine2[] = {{0x04, "Power low"}, {0x08, "Permament error"}, {0x10, "Temporary error"}};
constexpr TStatusBit kStatusLine3[] = {{0x20, "Manufacturer status 1"}, {0x40, "Manufacturer status 2"},
                                       {0x80, "Manufacturer status 3"}};

// Joins the texts in table order, not in order of importance: status 14h with the second-line
// table gives "Power low,Temporary error". With none of the bits set the result is empty, which
// MeterStatusText uses to drop a line.
QString SetBits(uint8_t status, std::span<const TStatusBit> bits)
{
    QStringList texts;
    for (const TStatusBit& bit : bits)
        if (status & bit.Mask)
            texts << QLatin1String(bit.Text);
    return texts.join(QLatin1Char(','));
}

} // namespace

// The decimal part shows all 16 bits but the hexadecimal part only the low byte: 300 (12Ch) gives
// "300,0x2C". The digits are upper-cased before the prefix is added, so the "x" stays small.
QString MeterStatusEditText(uint16_t status)
{
    const QString low = QStringLiteral("%1").arg(status & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("%1,0x%2").arg(status).arg(low);
}

// Only the low byte counts. Status 25h gives "Application not ready" from bits 0-1, then "Power
// low" and "Manufacturer status 1" on lines of their own.
QString MeterStatusText(uint16_t status)
{
    const uint8_t b = uint8_t(status & 0xFF);
    QString text = QStringLiteral("Current meter status:\n") + QLatin1String(kStatusErrorTexts[b & 0x03]);
    // FCh covers the bits of both tables; without any of them the text ends after the error line,
    // with no line break.
    if (b & 0xFC) {
        text += QLatin1Char('\n');
        const QString second = SetBits(b, kStatusLine2);
        // With manufacturer bits alone, as in 20h, this avoids an empty line between the error
        // text and the manufacturer text.
        if (!second.isEmpty())
            text += second + QLatin1Char('\n');
        text += SetBits(b, kStatusLine3);
    }
    return text;
}

// ---- datapoint list ----------------------------------------------------------------------------

namespace {

QString Number(int value) { return QString::number(value); }

// The lambdas capture nothing, which lets the whole table be a constant. A column's heading and
// its cell text sit in one entry, so they can't drift apart when columns are moved.
constexpr TDatapointColumn kNewerColumns[] = {
    {"Index", 10, 1000, 50, [](const TMBusDatapoint& d) { return Number(d.Index); }},
    {"MBUS datatype", 10, 1000, 100,
     [](const TMBusDatapoint& d) { return QString::fromLatin1(TMBusParser::MBusDataTypeName(d.MBUSDatatype)); }},
    {"MB datatype", 10, 1000, 120,
     [](const TMBusDatapoint& d) { return QString::fromLatin1(TMBusParser::ModbusDataTypeName(d.MBDatatype)); }},
    {"Content", 10, 1000, 400, [](const TMBusDatapoint& d) { return d.Caption; }},
    {"MBUS data", 10, 1000, 100,
     [](const TMBusDatapoint& d) { return Number(d.MBUSDataRecord) + QLatin1Char('-') + Number(d.MBUSDataIndex); }},
    {"MBUS size", 10, 1000, 100, [](const TMBusDatapoint& d) { return Number(d.MBUSDataSize); }},
    {"MBUS exponent", 10, 1000, 120, [](const TMBusDatapoint& d) { return Number(d.MBUSExponent); }},
    {"MB exponent", 10, 1000, 100, [](const TMBusDatapoint& d) { return Number(d.Exponent); }},
};

constexpr TDatapointColumn kOlderColumns[] = {
    {"Index", 50, 75, 50, [](const TMBusDatapoint& d) { return Number(d.Index); }},
    {"Caption", 300, 500, 300, [](const TMBusDatapoint& d) { return d.Caption; }},
    {"Exponent", 75, 125, 100, [](const TMBusDatapoint& d) { return Number(d.Exponent); }},
    {"Datatype", 200, 500, 200, [](const TMBusDatapoint& d) { return d.GetDatatypeText(); }},
};

} // namespace

// The two sets differ in length, eight and four columns, and the span carries the count. It refers
// to static arrays and stays valid after the call.
std::span<const TDatapointColumn> DatapointColumns(bool newer)
{
    if (newer)
        return kNewerColumns;
    return kOlderColumns;
}

// Walks the same columns that DatapointColumns returns, so text i belongs under heading i as long
// as the caller uses the same newer flag for both.
QStringList DatapointRowTexts(const TMBusDatapoint& datapoint, bool newer)
{
    QStringList texts;
    for (const TDatapointColumn& column : DatapointColumns(newer))
        texts << column.Text(datapoint);
    return texts;
}

// ---- editor lists ------------------------------------------------------------------------------

namespace {

// The second text is the size in bytes where the type fixes it, such as "6" for BCD12 with two
// digits per byte. It is left empty for types without a fixed size, such as LVAR.
constexpr TMBusTypeEntry kMBusTypes[] = {
    {"NO_DATA", ""},        {"INT8", "1"},         {"INT16", "2"},       {"INT24", "3"},
    {"INT32", "4"},         {"INT48", "6"},        {"INT64", "8"},       {"FLOAT32", "4"},
    {"FLOAT32R", "4"},      {"BCD2", "1"},         {"BCD4", "2"},        {"BCD6", "3"},
    {"BCD8", "4"},          {"BCD12", "6"},        {"LVAR", ""},         {"SEL_READOUT", ""},
    {"SPECIAL_FUNCTION", ""}, {"LVAR:ASCII", ""},  {"LVAR:P.BCD", ""},   {"LVAR:N.BCD", ""},
    {"LVAR:INT", ""},       {"LVAR:FLOAT", ""},    {"LVAR:RESERVE", ""},
};

// ModbusTypeEntries returns the names in this order, so inserting or moving one shifts the list
// position of those after it.
constexpr const char* kModbusTypes[] = {
    "NO_DATA", "UINT16",   "UINT32",   "UINT32R",  "UINT64",     "UINT64R",          "SINT16",          "SINT32",
    "SINT32R", "SINT64",   "SINT64R",  "FLOAT32",  "FLOAT32R",   "DOUBLE64",         "DOUBLE64R",       "ASCII",
    "ASCIIR",  "DATE&TIME TYP F", "DATE&TIME TYP FR", "DATE TYP G", "BUFFER", "BUFFERR",
};

} // namespace

std::span<const TMBusTypeEntry> MBusTypeEntries() { return kMBusTypes; }

QStringList ModbusTypeEntries()
{
    QStringList names;
    for (const char* name : kModbusTypes)
        names << QLatin1String(name);
    return names;
}

QStringList ExponentEntries()
{
    QStringList entries;
    // Gives 25 entries with exponent e at position e + 12, so "-12" is at 0 and "0" at 12.
    // Positive values carry no plus sign.
    for (int e = -12; e <= 12; ++e)
        entries << QString::number(e);
    return entries;
}

// ---- meter configuration import -----------------------------------------------------------------

std::optional<TMeterConfig> ParseMeterConfig(const QStringList& lines)
{
    // The first two lines are required; exactly two give a valid configuration without datapoints.
    if (lines.size() < 2)
        return std::nullopt;
    TMeterConfig config{lines[0], lines[1], {}};
    // Blank lines aren't skipped, so line i always becomes datapoint i - 2.
    for (int i = 2; i < lines.size(); ++i)
        config.Datapoints << MeterConfigCaption(lines[i]);
    // Every text becomes a name that the project file and the meter library keep.
    ReplaceNonXmlCharacters(config.Manufacturer);
    // Cleaning comes after MeterConfigCaption so that its trimming still sees the original control
    // characters.
    ReplaceNonXmlCharacters(config.Caption);
    for (QString& caption : config.Datapoints)
        ReplaceNonXmlCharacters(caption);
    return config;
}

// Cuts a line at the first "  (" : "Energy  (kWh)" is found at 6, the first seven characters are
// kept, and trimming leaves "Energy". A line without that mark is returned unchanged, without
// trimming.
QString MeterConfigCaption(const QString& line)
{
    const int at = line.indexOf(QLatin1String("  ("));
    if (at < 0)
        return line;
    // Up to the first of the two blanks, trimmed of blanks and control characters at both ends.
    const QString caption = line.left(at + 1);
    // Signed positions let the loops meet on a caption of blanks only: for two blanks first
    // reaches 2 while last stays 1, so the length passed to mid is 0 and the caption is empty.
    int first = 0, last = int(caption.size()) - 1;
    while (first <= last && caption[first].unicode() <= 0x20)
        ++first;
    while (last >= first && caption[last].unicode() <= 0x20)
        --last;
    return caption.mid(first, last - first + 1);
}

// Sets only the meter's name and the datapoints' captions; everything else stays as AddMeter and
// AddDatapoint leave it.
TMBusMeter* ImportMeterConfig(TMBusConverter& converter, const TMeterConfig& config)
{
    TMBusMeter* meter = converter.Meters.AddMeter(converter.GetTreeNode(), 0);
    meter->SetName(config.Caption);
    // The list position becomes the datapoint's index, which the int16_t cast limits to 32767.
    for (int i = 0; i < config.Datapoints.size(); ++i)
        meter->Datapoints.AddDatapoint(int16_t(i))->Caption = config.Datapoints[i];
    return meter;
}

// ---- frame test --------------------------------------------------------------------------------

std::vector<uint8_t> TestLongFrame()
{
    // A heat meter's answer: header, current values, storage 1, BCD totals and storages 2 to 21.
    static constexpr uint8_t kHeader[] = {0x78, 0x56, 0x34, 0x12, 0x2D, 0x2C, 0x01, 0x04, 0x2A, 0x00, 0x00, 0x00};
    static constexpr uint8_t kRecords[] = {
        0x04, 0x06, 0xD2, 0x04, 0x00, 0x00,             // energy, kWh
        0x04, 0x13, 0xB3, 0x15, 0x00, 0x00,             // volume, l
        0x02, 0x2B, 0x64, 0x00,                         // power, W
        0x02, 0x3B, 0x2C, 0x01,                         // volume flow, l/h
        0x02, 0x5A, 0x9A, 0x02,                         // flow temperature, 0.1 °C
        0x02, 0x5E, 0x7C, 0x01,                         // return temperature, 0.1 °C
        0x02, 0x61, 0x1A, 0x0B,                         // temperature difference, 0.01 K
        0x04, 0x6D, 0x1E, 0x0E, 0xCF, 0x30,             // date and time (type F)
        0x44, 0x06, 0x10, 0x04, 0x00, 0x00,             // storage 1: energy
        0x44, 0x13, 0x20, 0x15, 0x00, 0x00,             // storage 1: volume
        0x42, 0x6C, 0xCF, 0x30,                         // storage 1: date (type G)
        0x01, 0xFD, 0x17, 0x00,                         // error flags
        0x0C, 0x78, 0x78, 0x56, 0x34, 0x12,             // fabrication number
        0x0E, 0x06, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00, // energy, 12 BCD digits
        0x0E, 0x13, 0x55, 0x55, 0x00, 0x00, 0x00, 0x00, // volume, 12 BCD digits
    };
    // The two zeros hold the places of the length bytes, which can't be known until the records
    // are in.
    std::vector<uint8_t> frame{0x68, 0, 0, 0x68, 0x08, 0x00, 0x72};
    frame.insert(frame.end(), std::begin(kHeader), std::end(kHeader));
    frame.insert(frame.end(), std::begin(kRecords), std::end(kRecords));
    // The lowest storage bit goes into bit 6 of the DIF and the rest into the DIFE: storage 5
    // gives C4h, 02h, as 2 * 2 + 1 = 5. Bit 7 of the DIF announces that DIFE. The storage number
    // also serves as the value, so decoded records are easy to tell apart.
    for (uint8_t storage = 2; storage <= 21; ++storage)
        frame.insert(frame.end(), {uint8_t(0x84 | ((storage & 1) << 6)), uint8_t(storage >> 1), 0x06, storage, 0x00, 0x00, 0x00});
    // Leaves out the four bytes up to the second 68h. Here 7 + 12 + 80 + 20 * 7 = 239 bytes give
    // 235. The field has eight bits, so more than 20 further bytes would make it wrap.
    const uint8_t length = uint8_t(frame.size() - 4);
    frame[1] = frame[2] = length;
    uint8_t sum = 0;
    // Starts at the control byte, after the second 68h, and adds modulo 256. It must run before
    // the checksum and the stop byte are appended, as neither belongs to the sum.
    for (size_t i = 4; i < frame.size(); ++i)
        sum = uint8_t(sum + frame[i]);
    frame.push_back(sum);
    frame.push_back(0x16);
    return frame;
}
