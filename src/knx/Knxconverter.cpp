#include "knx/Knxconverter.h"

#include "catalogue/Reconst.h"
#include "comm/Asciidialogue.h"
#include "comm/Devicesession.h"
#include "platform/Sleep.h"
#include "comm/Valuegrid.h"
#include "platform/Exception.h"
#include "platform/Stringgrid.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <memory>
#include <bit>
#include <QRegularExpression>
#include <typeinfo>

// ---- shared helpers ------------------------------------------------------------------------

QString CodeToText(std::span<const TCodeText> table, int code)
{
    return QString::fromLatin1(CodeText(table, code, "ERR"));
}

int TextToCode(std::span<const TCodeText> table, const QString& text, int fallback)
{
    const TCodeText* row = FindRow(table, text, [](const TCodeText& r) { return QLatin1String(r.Text); });
    return row ? row->Code : fallback;
}

QStringList GatewayModbusLines(int address, const QString& baudrate, const TCommSettings& settings)
{
    return {QStringLiteral("Modbus address: %1").arg(address),
            QStringLiteral("Modbus baudrate: %1 bps").arg(baudrate),
            QStringLiteral("Modbus parity: ") + settings.ParityText(),
            QStringLiteral("Modbus stop bits: ") + (settings.StopBits == 1 ? "TWO" : "ONE")};
}

void ThrowNotInThisVersion(const char* operation, const QString& caption)
{
    throw Exception(QStringLiteral("%1 the configuration of %2 is not available in this version!")
                        .arg(QLatin1String(operation), caption));
}

std::optional<std::array<long long, 3>> ScanThreeNumbers(const QString& text, QChar separator)
{
    std::array<long long, 3> numbers{};
    qsizetype i = 0;
    const qsizetype n = text.size();
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (i >= n || text[i] != separator)
                return std::nullopt;
            ++i;
        }
        while (i < n && text[i].isSpace())
            ++i;
        bool negative = false;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            negative = text[i++] == QLatin1Char('-');
        const qsizetype first = i;
        long long value = 0;
        while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
            // Saturate: any such number is out of every address range anyway.
            if (value < 1000000000000LL)
                value = value * 10 + (text[i].unicode() - '0');
            ++i;
        }
        if (i == first)
            return std::nullopt;
        numbers[size_t(k)] = negative ? -value : value;
    }
    return numbers;
}

QString ReportFloatText(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

// ---- code tables ---------------------------------------------------------------------------

namespace {

constexpr TCodeText KnxDatatypeRows[] = {
    {1, "BIT"}, {2, "TWOBITS"}, {3, "FOURBITS"}, {4, "SIXBITS"}, {5, "CHARACTER"}, {6, "UINT8"},
    {7, "SINT8"}, {8, "UINT16"}, {9, "SINT16"}, {10, "FLOAT16"}, {11, "TIME"}, {12, "DATE"},
    {13, "UINT32"}, {14, "SINT32"}, {15, "FLOAT32"}, {16, "STRING"}, {17, "GENERIC"},
    {18, "DATETIME"},
};

constexpr TCodeText KnxDirectionRows[] = {{1, "READ"}, {2, "WRITE"}, {3, "READ-WRITE"}};
// What the direction readers accept besides the table's own texts.
constexpr TCodeText KnxDirectionReadRows[] = {
    {1, "R"}, {1, "READ"}, {2, "W"}, {2, "WRITE"}, {3, "RW"}, {3, "READWRITE"}, {3, "READ-WRITE"},
};

} // namespace

const std::span<const TCodeText> TKNXConverter::ModbusDatatypes{GatewayModbusDatatypeRows};
const std::span<const TCodeText> TKNXConverter::KnxDatatypes{KnxDatatypeRows};
const std::span<const TCodeText> TKNXConverter::KnxDirections{KnxDirectionRows};

int TKNXConverter::ModbusDatatypeRegisters(int code)
{
    return code >= 0 && code < int(std::size(GatewayModbusRegisters)) ? GatewayModbusRegisters[code] : 0;
}

int TKNXConverter::StrToKnxDirection(const QString& text)
{
    return TextToCode(KnxDirectionReadRows, text);
}

// ---- address text forms --------------------------------------------------------------------

QString TKNXConverter::PhysicalAddressText(int32_t value)
{
    return QStringLiteral("%1.%2.%3").arg(value >> 12).arg((value >> 8) & 15).arg(value & 255);
}

std::optional<int32_t> TKNXConverter::ParsePhysicalAddressText(const QString& text)
{
    const auto n = ScanThreeNumbers(text, QLatin1Char('.'));
    if (!n || (*n)[0] < 0 || (*n)[0] > 15 || (*n)[1] < 0 || (*n)[1] > 15 || (*n)[2] < 0 || (*n)[2] > 255)
        return std::nullopt;
    return int32_t((*n)[0] << 12 | (*n)[1] << 8 | (*n)[2]);
}

QString TKNXConverter::GroupAddressToStr(int32_t value)
{
    return QStringLiteral("%1.%2.%3").arg(value >> 11).arg((value >> 8) & 7).arg(value & 255);
}

bool TKNXConverter::IsValidGroupAddress(const QString& text)
{
    const auto n = ScanThreeNumbers(text, QLatin1Char('.'));
    return n && (*n)[0] >= 0 && (*n)[0] <= 31 && (*n)[1] >= 0 && (*n)[1] <= 7 && (*n)[2] >= 0 && (*n)[2] <= 255;
}

int32_t TKNXConverter::ParseGroupAddress(const QString& text)
{
    if (!IsValidGroupAddress(text))
        return 0;
    const auto n = *ScanThreeNumbers(text, QLatin1Char('.'));
    return int32_t(n[0] << 11 | n[1] << 8 | n[2]);
}

int32_t TKNXConverter::SetPhysicalAddress(const QString& text)
{
    KnxPhysicalAddress = ParsePhysicalAddressText(text).value_or(0xFFFF);
    return KnxPhysicalAddress;
}

// ---- value readers -------------------------------------------------------------------------

namespace {

// The leading integer of a text: "0x" + hex digits, else an optionally signed decimal number;
// what follows is ignored. 0 when nothing reads.
uint64_t LeadingInteger(const QString& text)
{
    // The "0x" must open the text; the decimal form may follow blanks and a sign.
    static const QRegularExpression hex(QStringLiteral("^0x\\s*([0-9A-Fa-f]+)"));
    static const QRegularExpression dec(QStringLiteral("^\\s*([+-]?[0-9]+)"));
    if (const auto m = hex.match(text); m.hasMatch())
        return m.captured(1).right(16).toULongLong(nullptr, 16);
    if (const auto m = dec.match(text); m.hasMatch()) {
        bool ok = false;
        const qlonglong v = m.captured(1).toLongLong(&ok);
        return ok ? uint64_t(v) : 0;
    }
    return 0;
}

} // namespace

uint32_t TKNXConverter::ParseUnsignedValue(const QString& text)
{
    return uint32_t(LeadingInteger(text));
}

int32_t TKNXConverter::ParseSignedValue(const QString& text)
{
    return int32_t(uint32_t(LeadingInteger(text)));
}

long double TKNXConverter::ParseFloatValue(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?)"));
    const auto m = number.match(text);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const double value = QLocale::c().toDouble(m.captured(1), &ok);
    return ok ? value : 0;
}

TKNXConverter::TDecodedValue TKNXConverter::DecodeRegisters(int type, const uint16_t* r)
{
    TDecodedValue d;
    d.Registers = ModbusDatatypeRegisters(type);
    switch (d.Registers) {
    case 1:
        d.Raw = r[0];
        d.Value = type == 2 ? double(int16_t(r[0])) : double(r[0]);
        break;
    case 2: {
        const uint32_t bits = uint32_t(r[0]) << 16 | r[1];
        d.Raw = bits;
        if (type == 7 || type == 8)
            d.Value = double(std::bit_cast<float>(bits));
        else
            d.Value = type == 4 || type == 6 ? double(int32_t(bits)) : double(bits);
        break;
    }
    case 4:
        // GENERIC and ASCII take four registers but carry no number.
        if (type == 9 || type == 10) {
            d.Raw = uint64_t(r[0]) << 48 | uint64_t(r[1]) << 32 | uint64_t(r[2]) << 16 | r[3];
            d.Value = std::bit_cast<double>(d.Raw);
        }
        break;
    default:
        break;
    }
    return d;
}

// ---- value writes --------------------------------------------------------------------------

namespace {

// The widths and word orders of the number types (1..10) a value write handles.
struct TValueType {
    int Code;
    int Words;       // registers
    bool Float;
    bool LowFirst;   // the "R" twins write the low word first
};
constexpr TValueType ValueTypes[] = {
    {1, 1, false, false}, {2, 1, false, false}, {3, 2, false, false}, {4, 2, false, false},
    {5, 2, false, true},  {6, 2, false, true},  {7, 2, true, false},  {8, 2, true, true},
    {9, 4, true, false},  {10, 4, true, true},
};

} // namespace

std::vector<uint16_t> GatewayValueRegisters(int modbusDatatype, const QString& text)
{
    const TValueType* type = FindRow(ValueTypes, modbusDatatype, &TValueType::Code);
    const auto refuse = [&]() -> std::vector<uint16_t> {
        throw Exception(QStringLiteral("%1 is not a valid value for %2")
                            .arg(text, CodeToText(GatewayModbusDatatypeRows, modbusDatatype)));
    };
    if (!type)
        return refuse();
    uint64_t bits = 0;
    if (type->Float) {
        const std::optional<double> value = ParseFloatText(text.trimmed());
        if (!value || !std::isfinite(*value))
            return refuse();
        if (type->Words == 2) {
            if (std::fabs(*value) > double(std::numeric_limits<float>::max()))
                return refuse();
            bits = std::bit_cast<uint32_t>(float(*value));
        } else {
            bits = std::bit_cast<uint64_t>(*value);
        }
    } else {
        // One whole number: "0x" and at most the type's hex digits, or a signed decimal within
        // the signed and unsigned range of the width (a minus on an unsigned type writes the
        // two's complement).
        static const QRegularExpression hex(QStringLiteral("^\\s*0[xX]([0-9A-Fa-f]+)\\s*$"));
        static const QRegularExpression dec(QStringLiteral("^\\s*[+-]?[0-9]{1,19}\\s*$"));
        const int bitsWide = 16 * type->Words;
        if (const auto m = hex.match(text); m.hasMatch()) {
            if (m.captured(1).size() > bitsWide / 4)
                return refuse();
            bits = m.captured(1).toULongLong(nullptr, 16);
        } else if (dec.match(text).hasMatch()) {
            bool ok = false;
            const long long value = text.trimmed().toLongLong(&ok);
            const long long low = -(1LL << (bitsWide - 1)), high = (1LL << bitsWide) - 1;
            if (!ok || value < low || value > high)
                return refuse();
            bits = uint64_t(value) & ((1ULL << bitsWide) - 1);
        } else {
            return refuse();
        }
    }
    std::vector<uint16_t> words(size_t(type->Words));
    for (int k = 0; k < type->Words; ++k) {
        const uint16_t w = uint16_t(bits >> (16 * k));
        words[size_t(type->LowFirst ? k : type->Words - 1 - k)] = w;
    }
    return words;
}

void WriteGatewayValue(TBaseConverter& converter, int firstRegister, const std::vector<uint16_t>& words)
{
    TDeviceSession session(converter);
    session.Open(false);
    TModbus::ClearTxRegisters();
    TModbus::PushTxRegisters(words);
    if (!converter.WriteRegisters(firstRegister))
        throw Exception(QStringLiteral("Could not write to register %1!").arg(firstRegister + 1));
}

std::vector<uint16_t> TKNXConverter::CheckEntryValue(int i, const QString& text) const
{
    return GatewayValueRegisters(Entries[size_t(i)].MODBUSDatatype, text);
}

int TKNXConverter::WriteEntryValue(int i, const QString& text)
{
    if (i < 0 || i >= EntryCount)
        return -1;
    const KNXConfigStruct& e = Entries[size_t(i)];
    if (e.KNXDirection != 2 && e.KNXDirection != 3)
        return -2;
    if (e.MODBUSDatatype < 1 || e.MODBUSDatatype > 10)
        return -3;
    WriteGatewayValue(*this, e.MODBUSRegister, CheckEntryValue(i, text));
    return 0;
}

// ---- the converter -------------------------------------------------------------------------

TKNXConverter::TKNXConverter(int16_t typeCode) : TBaseConverter(typeCode) {}

int TKNXConverter::RegisterCountOfEntry(int i) const
{
    if (i < 0 || i >= EntryCount)
        return 0;
    return ModbusDatatypeRegisters(Entries[size_t(i)].MODBUSDatatype);
}

int TKNXConverter::InitEntry(int i)
{
    return InitTableRow(Entries, EntryCount, i, [&](KNXConfigStruct& e) {
        const KNXConfigStruct* previous = i > 0 ? &Entries[size_t(i - 1)] : nullptr;
        e.MODBUSRegister = previous ? previous->MODBUSRegister + RegisterCountOfEntry(i - 1) : 0;
        e.MODBUSDatatype = 1;
        e.MODBUSInterval = 0;
        // The last group address, 31.7.255, repeats rather than count into a text that does not
        // read back.
        e.KNXGroup = previous ? std::min(previous->KNXGroup + 1, 0xFFFF) : 0;
        e.KNXDatatype = 1;
        e.KNXDirection = 3;
        e.Factor = 1.0;
        e.Comment = QStringLiteral("no comment");
    });
}

int TKNXConverter::DeleteEntry(int i)
{
    return DeleteTableRow(Entries, EntryCount, i);
}

void TKNXConverter::Assign(const TSerialPort& source)
{
    if (typeid(source) == typeid(*this)) {
        const auto& knx = static_cast<const TKNXConverter&>(source);
        DeviceSettings.Assign(knx.DeviceSettings);
        EntryCount = knx.EntryCount;
        for (int i = 0; i < EntryCount; ++i)
            Entries[size_t(i)] = knx.Entries[size_t(i)];
    }
    TBaseConverter::Assign(source);
}

// ---- configuration dialogue ----------------------------------------------------------------

namespace {

// What each model does in the dialogue. The older models take the new Modbus address at once
// (the prefix follows it), have no baud-rate command and learnt parity and stop bits with
// firmware 1.0.2 (the old Ethernet model never did).
struct TKnxModel {
    int16_t TypeCode;
    bool FollowsNewAddress;
    bool SetsBaudrate;
    int PortFramingFrom; // firmware version that takes SMBPAR/SMBSTOP; -1 never
};
constexpr TKnxModel KnxModels[] = {
    {16, true, false, 0x1002}, {17, true, false, 0x1002}, {66, true, false, -1},
    {111, false, true, 0}, {112, false, true, 0},
};

const TKnxModel& KnxModelOf(int16_t typeCode)
{
    const TKnxModel* row = FindRow(KnxModels, typeCode, &TKnxModel::TypeCode);
    return row ? *row : KnxModels[3];
}

enum class TKnxGate { Every, Baudrate, PortFraming };

bool Passes(TKnxGate gate, const TKnxModel& model, int version)
{
    switch (gate) {
    case TKnxGate::Every: return true;
    case TKnxGate::Baudrate: return model.SetsBaudrate;
    case TKnxGate::PortFraming: return model.PortFramingFrom >= 0 && version >= model.PortFramingFrom;
    }
    return false;
}

// What one run of the dialogue reads, taken into the converter only when all of it arrived.
struct TKnxImage {
    TCommSettings Settings;
    int32_t PhysicalAddress = 0xFFFF;
    std::array<KNXConfigStruct, TKNXConverter::MaxEntryCount> Entries{};
    int32_t EntryCount = 0;
};

constexpr const char* ParityWords[] = {"NONE", "EVEN", "ODD"};
constexpr const char* StopWords[] = {"ONE", "TWO"};

// What the download does with an acknowledged step besides going on.
enum class TKnxThen { Next, ReadVersion, FollowAddress };

struct TKnxDownloadStep {
    TAsciiStep Step;
    TKnxGate Gate;
    QString (*Argument)(const TKNXConverter&);
    TKnxThen Then = TKnxThen::Next;
};

const TKnxDownloadStep KnxDownloadSteps[] = {
    {{"VER", 100, TReplyTest::Contains, "VERSION:", "Cannot read VERSION in %1 converter!",
      "%1 gives no answer!(3)", "Cannot read VERSION in %1 converter!"},
     TKnxGate::Every, nullptr, TKnxThen::ReadVersion},
    {{"SMBADR:", 1000, TReplyTest::Ok, nullptr, "Cannot set MODBUS address in %1 converter!",
      "%1 gives no answer!", "Cannot set MODBUS address in %1 converter!"},
     TKnxGate::Every, [](const TKNXConverter& c) { return QString::number(c.ModbusAddress); },
     TKnxThen::FollowAddress},
    {{"SMBBAUD:", 1000, TReplyTest::Ok, nullptr, "Cannot set MODBUS baudrate in %1 converter!",
      "%1 gives no answer!", "Cannot set MODBUS baudrate in %1 converter!"},
     TKnxGate::Baudrate, [](const TKNXConverter& c) { return QString::number(int32_t(c.ModbusBaudrate)); }},
    {{"SMBPAR:", 100, TReplyTest::Ok, nullptr, "Cannot set MODBUS parity in %1 converter!",
      "%1 gives no answer!(3)", "Cannot set MODBUS parity in %1 converter!"},
     TKnxGate::PortFraming, [](const TKNXConverter& c) { return QString::fromLatin1(ParityWords[std::min<int>(c.ModbusParity, 2)]); }},
    {{"SMBSTOP:", 100, TReplyTest::Ok, nullptr, "Cannot set MODBUS stop in %1 converter!",
      "%1 gives no answer!(3)", "Cannot set MODBUS stops in %1 converter!"},
     TKnxGate::PortFraming, [](const TKNXConverter& c) { return QString::fromLatin1(StopWords[c.ModbusTwoStopBits == 1]); }},
    {{"SKNXADR:", 300, TReplyTest::Ok, nullptr, "Cannot set KNX address in %1 converter!",
      "%1 gives no answer!", "Cannot set KNX address in %1 converter!"},
     TKnxGate::Every, [](const TKNXConverter& c) { return c.PhysicalAddressToStr(); }},
    {{"CC", 1000, TReplyTest::Ok, nullptr, "Cannot clear config in %1 converter!",
      "%1 gives no answer!", "Cannot clear config in %1 converter!"},
     TKnxGate::Every, nullptr},
};
constexpr TAsciiStep KnxEntryStep{"AC:", 0, TReplyTest::Ok, nullptr, "Download error record %2 to %1!",
                                  "Download error record %2 to %1 - no answer!",
                                  "Download error record %2 to %1 - wrong answer!"};
constexpr TAsciiStep KnxResetStep{"RST", -1, TReplyTest::None, nullptr, "Cannot RESET %1 converter!", nullptr, nullptr};
constexpr int ResetPauseMs = 5000;
constexpr int BeforeRecordsMs = 50;

// The text after a marker up to the next "," or the end; nullopt without the marker.
std::optional<QString> FieldAfter(const QString& reply, const char* marker)
{
    const qsizetype at = reply.indexOf(QLatin1String(marker));
    if (at < 0)
        return std::nullopt;
    const QString rest = reply.mid(at + qsizetype(std::strlen(marker)));
    return rest.section(QLatin1Char(','), 0, 0);
}

struct TKnxUploadStep {
    TAsciiStep Step;
    TKnxGate Gate;
    // Reads the reply into the image; false: the reply fails the step's check.
    bool (*Read)(TKnxImage&, const QString& reply);
};

const TKnxUploadStep KnxUploadSteps[] = {
    {{"GMBADR", 100, TReplyTest::None, nullptr, "Cannot read MODBUS address in %1 converter!",
      "%1 gives no answer!(3)", "Cannot read MODBUS address in %1 converter!"},
     TKnxGate::Baudrate,
     [](TKnxImage& image, const QString& reply) {
         const qsizetype at = reply.indexOf(QLatin1String("GMBADR:"));
         const QStringList fields = reply.mid(at + 7).split(QLatin1Char(','));
         if (at < 0 || fields.size() < 3 || fields[0].isEmpty())
             return false;
         image.Settings.Address = uint8_t(AsciiInteger(fields[2]) & 0xFF);
         return true;
     }},
    {{"GMBBAUD", 100, TReplyTest::None, nullptr, "Cannot read MODBUS baudrate in %1 converter!",
      "%1 gives no answer!(3)", "Cannot read MODBUS baudrate in %1 converter!"},
     TKnxGate::Baudrate,
     [](TKnxImage& image, const QString& reply) {
         const qsizetype at = reply.indexOf(QLatin1String("GMBBAUD:"));
         if (at < 0)
             return false;
         image.Settings.SetBaudRate(uint32_t(AsciiInteger(reply.mid(at + 8))));
         return true;
     }},
    {{"GMBPAR", 100, TReplyTest::None, nullptr, "Cannot read MODBUS parity in %1 converter!",
      "%1 gives no answer!(3)", "Cannot read MODBUS parity in %1 converter!"},
     TKnxGate::PortFraming,
     [](TKnxImage& image, const QString& reply) {
         for (uint8_t p = 0; p < 3; ++p)
             if (reply.contains(QStringLiteral("GMBPAR:") + QLatin1String(ParityWords[p]))) {
                 image.Settings.SetParity(p);
                 return true;
             }
         return false;
     }},
    {{"GMBSTOP", 100, TReplyTest::None, nullptr, "Cannot read MODBUS stopbits in %1 converter!",
      "%1 gives no answer!(3)", "Cannot read MODBUS stopbits in %1 converter!"},
     TKnxGate::PortFraming,
     [](TKnxImage& image, const QString& reply) {
         for (uint8_t s = 0; s < 2; ++s)
             if (reply.contains(QStringLiteral("GMBSTOP:") + QLatin1String(StopWords[s]))) {
                 image.Settings.SetTwoStopBits(s);
                 return true;
             }
         return false;
     }},
    {{"GKNXADR", 100, TReplyTest::Contains, "GKNXADR", "Cannot get KNX address in %1 converter!",
      "%1 gives no answer!", "Cannot get KNX address in %1 converter!"},
     TKnxGate::Every,
     [](TKnxImage& image, const QString& reply) {
         const std::optional<QString> field = FieldAfter(reply, "GKNXADR:");
         if (!field)
             return false;
         const long long value = AsciiInteger(*field);
         if (value < 0 || value > 0xFFFF)
             return false;
         image.PhysicalAddress = int32_t(value);
         return true;
     }},
};
constexpr TAsciiStep KnxVersionRead{"VER", 100, TReplyTest::Contains, "VERSION:", "Cannot read VERSION in %1 converter!",
                                    "%1 gives no answer!(3)", "Cannot read VERSION in %1 converter!"};
constexpr TAsciiStep KnxSizeStep{"GCS", 100, TReplyTest::Contains, "GCS:", "Cannot check config size in %1 converter!",
                                 "%1 gives no answer!", "Cannot check config size in %1 converter!"};
constexpr TAsciiStep KnxRecordStep{"RC:", 100, TReplyTest::Contains, "KNX:", "Upload error record %2 from %1!",
                                   "Upload error record %2 from %1 - no answer!",
                                   "Upload error record %2 from %1 - wrong answer!"};
constexpr const char* KnxRecordFormat = "Upload error record %2 from %1 - wrong format!";

// Record reply: "KNX:" two characters, the 1-based index, "=", then register, Modbus type,
// (unused), interval, group, KNX type, direction, factor. False when the form is broken or the
// index is not the one asked for.
bool ReadKnxRecord(const QString& reply, int expectedIndex, KNXConfigStruct& e)
{
    const QString record = reply.mid(reply.indexOf(QLatin1String("KNX:")) + 6);
    const qsizetype equals = record.indexOf(QLatin1Char('='));
    if (equals < 0)
        return false;
    const QStringList fields = record.mid(equals + 1).split(QLatin1Char(','));
    if (fields.size() < 8)
        return false;
    if (AsciiInteger(record.left(equals)) != expectedIndex)
        return false;
    const std::optional<double> factor = ParseFloatText(fields.mid(7).join(QLatin1Char(',')).trimmed());
    if (!factor)
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(TAsciiDialogue::Printable(fields[7])));
    e.MODBUSRegister = int32_t(AsciiInteger(fields[0]) - 1);
    e.MODBUSDatatype = uint8_t(TKNXConverter::StrToModbusDatatype(fields[1]));
    e.MODBUSInterval = int32_t(AsciiInteger(fields[3]));
    e.KNXGroup = TKNXConverter::ParseGroupAddress(fields[4]);
    e.KNXDatatype = uint8_t(TKNXConverter::StrToKnxDatatype(fields[5]));
    e.KNXDirection = uint8_t(TKNXConverter::StrToKnxDirection(fields[6]));
    e.Factor = *factor;
    e.Comment = QStringLiteral("no comment");
    return true;
}

} // namespace

int ConfigProgress(long long i, long long n)
{
    return int(100 + (900 * (i + 1)) / n);
}

QString TKNXConverter::EntryLine(const KNXConfigStruct& e)
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
        .arg(e.MODBUSRegister + 1)
        .arg(ModbusDatatypeToStr(e.MODBUSDatatype))
        .arg(e.MODBUSInterval)
        .arg(GroupAddressToStr(e.KNXGroup), KnxDatatypeToStr(e.KNXDatatype),
             KnxDirectionToStr(e.KNXDirection), FloatText(e.Factor));
}

void TKNXConverter::DownloadConfig()
{
    const QString progressText = QStringLiteral("Downloading data to ") + Title + QStringLiteral(" converter ...");
    DoStatus(progressText, 0);
    const TKnxModel& model = KnxModelOf(TypeCode);
    TAsciiDialogue dialogue(*this, UnitAddress, Title);
    int version = 0;
    for (const TKnxDownloadStep& row : KnxDownloadSteps) {
        if (!Passes(row.Gate, model, version))
            continue;
        const QString reply = dialogue.Run(row.Step, row.Argument ? row.Argument(*this) : QString());
        if (row.Then == TKnxThen::ReadVersion)
            version = AsciiVersion(reply);
        if (row.Then == TKnxThen::FollowAddress && model.FollowsNewAddress)
            dialogue.SetUnit(ModbusAddress);
    }
    DoStatus(progressText, 100);
    Sleep(BeforeRecordsMs);
    const int count = std::clamp(EntryCount, 0, MaxEntryCount);
    for (int i = 0; i < count; ++i) {
        DoStatus(progressText, ConfigProgress(i, count));
        dialogue.Run(KnxEntryStep, EntryLine(Entries[size_t(i)]), i);
    }
    dialogue.Run(KnxResetStep);
    Sleep(ResetPauseMs);
    DoStatus(QStringLiteral("SUCCESS in downloading config to ") + Title + QStringLiteral(" converter"), 1000);
}

void TKNXConverter::UploadConfig()
{
    const QString progressText = QStringLiteral("Uploading data from ") + Title + QStringLiteral(" converter ...");
    DoStatus(progressText, 0);
    const TKnxModel& model = KnxModelOf(TypeCode);
    TAsciiDialogue dialogue(*this, UnitAddress, Title);
    auto image = std::make_unique<TKnxImage>();
    image->Settings = DeviceSettings;
    image->PhysicalAddress = KnxPhysicalAddress;
    const int version = AsciiVersion(dialogue.Run(KnxVersionRead));
    for (const TKnxUploadStep& row : KnxUploadSteps) {
        if (!Passes(row.Gate, model, version))
            continue;
        if (!row.Read(*image, dialogue.Run(row.Step)))
            dialogue.Fail(row.Step.CheckFailed);
    }
    const std::optional<QString> size = FieldAfter(dialogue.Run(KnxSizeStep), "GCS:");
    const long long n = AsciiInteger(size.value_or(QString()));
    if (n < 0)
        dialogue.Fail(KnxSizeStep.CheckFailed);
    DoStatus(progressText, 100);
    Sleep(BeforeRecordsMs);
    const int records = int(std::min<long long>(n, MaxEntryCount));
    for (int i = 0; i < records; ++i) {
        DoStatus(progressText, ConfigProgress(i, n));
        const QString reply = dialogue.Run(KnxRecordStep, QString::number(i + 1), i);
        if (!ReadKnxRecord(reply, i + 1, image->Entries[size_t(i)]))
            dialogue.Fail(KnxRecordFormat, i);
    }
    image->EntryCount = records;
    // Only a complete reading replaces what the converter held.
    ModbusAddress = image->Settings.Address;
    SetModbusBaudrate(image->Settings.BaudRate);
    SetModbusParity(image->Settings.Parity);
    SetModbusTwoStopBits(image->Settings.StopBits);
    KnxPhysicalAddress = image->PhysicalAddress;
    for (int i = 0; i < records; ++i) {
        const double spare = Entries[size_t(i)].SpareValue;
        Entries[size_t(i)] = image->Entries[size_t(i)];
        Entries[size_t(i)].SpareValue = spare;
    }
    EntryCount = records;
    DoStatus(QStringLiteral("SUCCESS in uploading config from ") + Title + QStringLiteral(" converter"), 1000);
}

void TKNXConverter::SaveToXML(QXmlStreamWriter& element)
{
    {
        TScopedValue<uint8_t> parity(Parity, ModbusParity);
        TScopedValue<uint8_t> stops(StopBits, ModbusTwoStopBits);
        TBaseConverter::SaveToXML(element);
    }
    element.writeAttribute(QStringLiteral("modbus_adr"), QString::number(ModbusAddress));
    element.writeAttribute(QStringLiteral("modbus_br"), QString::number(int32_t(ModbusBaudrate)));
    element.writeAttribute(QStringLiteral("knx_adr"), QString::number(KnxPhysicalAddress));
    element.writeAttribute(QStringLiteral("knx_config_max"), QString::number(MaxEntryCount));
    element.writeAttribute(QStringLiteral("knx_config_size"), QString::number(EntryCount));
    for (int i = 0; i < EntryCount; ++i) {
        const KNXConfigStruct& e = Entries[size_t(i)];
        element.writeStartElement(QStringLiteral("KNX"));
        element.writeAttribute(QStringLiteral("index"), QString::number(i));
        element.writeAttribute(QStringLiteral("MODBUSRegister"), QString::number(e.MODBUSRegister));
        element.writeAttribute(QStringLiteral("MODBUSDatatype"), ModbusDatatypeToStr(e.MODBUSDatatype));
        element.writeAttribute(QStringLiteral("MODBUSInterval"), QString::number(e.MODBUSInterval));
        element.writeAttribute(QStringLiteral("KNXGroup"), GroupAddressToStr(e.KNXGroup));
        element.writeAttribute(QStringLiteral("KNXDatatype"), KnxDatatypeToStr(e.KNXDatatype));
        element.writeAttribute(QStringLiteral("KNXDirection"), KnxDirectionToStr(e.KNXDirection));
        element.writeAttribute(QStringLiteral("Factor"), FloatText(e.Factor));
        element.writeAttribute(QStringLiteral("Comment"), e.Comment);
        element.writeEndElement();
    }
}

void TKNXConverter::LoadFromXML(const QDomElement& element)
{
    TBaseConverter::LoadFromXML(element);
    ModbusAddress = uint8_t(XmlInteger(element, QStringLiteral("modbus_adr"), 0, 255));
    SetModbusBaudrate(uint32_t(XmlInteger(element, QStringLiteral("modbus_br"), INT32_MIN, INT32_MAX)));
    SetModbusParity(uint8_t(XmlIntegerOr(element, QStringLiteral("parity"), 0)));
    SetModbusTwoStopBits(uint8_t(XmlIntegerOr(element, QStringLiteral("stops"), 0)));
    KnxPhysicalAddress = int32_t(XmlInteger(element, QStringLiteral("knx_adr"), 0, 0xFFFF));
    EntryCount = int32_t(XmlInteger(element, QStringLiteral("knx_config_size"), 0, MaxEntryCount));
    ForEachChildElement(element, [&](const QDomElement& child) {
        KNXConfigStruct& e = Entries[size_t(XmlInteger(child, QStringLiteral("index"), 0, MaxEntryCount - 1))];
        e.MODBUSRegister = int32_t(XmlInteger(child, QStringLiteral("MODBUSRegister"), INT32_MIN, INT32_MAX));
        e.MODBUSDatatype = uint8_t(StrToModbusDatatype(XmlText(child, QStringLiteral("MODBUSDatatype"))));
        e.MODBUSInterval = int32_t(XmlInteger(child, QStringLiteral("MODBUSInterval"), INT32_MIN, INT32_MAX));
        e.KNXGroup = ParseGroupAddress(XmlText(child, QStringLiteral("KNXGroup")));
        e.KNXDatatype = uint8_t(StrToKnxDatatype(XmlText(child, QStringLiteral("KNXDatatype"))));
        e.KNXDirection = uint8_t(StrToKnxDirection(XmlText(child, QStringLiteral("KNXDirection"))));
        e.Factor = XmlFloat(child, QStringLiteral("Factor"));
        e.SpareValue = 0.0;
        e.Comment = XmlText(child, QStringLiteral("Comment"));
    });
}

void TKNXConverter::GetInfoText(QStringList& lines)
{
    lines.clear();
    lines << GatewayModbusLines(ModbusAddress, QString::number(int32_t(ModbusBaudrate)), DeviceSettings)
          << QStringLiteral("KNX address: ") + PhysicalAddressToStr()
          << QString()
          << QStringLiteral("KNX config max size: %1").arg(MaxEntryCount)
          << QStringLiteral("KNX config size: %1").arg(EntryCount)
          << QString();
    for (int i = 0; i < EntryCount; ++i) {
        const KNXConfigStruct& e = Entries[size_t(i)];
        lines << e.Comment
              << QStringLiteral("KNX[%1]=R:4x%2,MB DT:%3,I:%4,KNX G:%5,KNX DT:%6,KNX D:%7,F:%8")
                     .arg(i).arg(e.MODBUSRegister + 1)
                     .arg(ModbusDatatypeToStr(e.MODBUSDatatype)).arg(e.MODBUSInterval)
                     .arg(GroupAddressToStr(e.KNXGroup), KnxDatatypeToStr(e.KNXDatatype),
                          KnxDirectionToStr(e.KNXDirection), ReportFloatText(e.Factor));
    }
}

void TKNXConverter::SetupValueGrid(TStringGrid& grid, bool header)
{
    SetupValueGridColumns(grid, 4, header);
}
