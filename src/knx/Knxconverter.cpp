#include "knx/Knxconverter.h"

#include "catalogue/Reconst.h"
#include "comm/Valuegrid.h"
#include "platform/Exception.h"
#include "platform/Stringgrid.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <QLocale>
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
        e.KNXGroup = previous ? previous->KNXGroup + 1 : 0;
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

void TKNXConverter::DownloadConfig()
{
    ThrowNotInThisVersion("Downloading", GetCaption());
}

void TKNXConverter::UploadConfig()
{
    ThrowNotInThisVersion("Uploading", GetCaption());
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
