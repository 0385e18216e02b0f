#include "knx/Enoceanconverter.h"

#include "catalogue/Reconst.h"
#include "comm/Valuegrid.h"
#include "platform/Exception.h"
#include "platform/Stringgrid.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <typeinfo>

namespace {

// The radio telegram types; text to code tries them in this order.
constexpr TCodeText RorgRows[] = {{0xD5, "1BS"}, {0xA5, "4BS"}, {0xF6, "RPS"}, {0xD2, "VLD"}};
constexpr TCodeText EnoceanDatatypeRows[] = {{1, "BIT"}, {2, "UINT"}};
constexpr TCodeText InterpretationRows[] = {
    {1, "VALUE"}, {2, "TOGGLE"}, {3, "INCREMENT"}, {4, "ENUMTOGGLE"}, {5, "ENUMINCREMENT"}, {6, "TIMESTAMP"},
};
constexpr TCodeText DirectionRows[] = {{1, "READ"}, {2, "WRITE"}};
constexpr TCodeText DirectionReadRows[] = {{1, "R"}, {1, "READ"}, {2, "W"}, {2, "WRITE"}};

} // namespace

const std::span<const TCodeText> TENOCEANConverter::ModbusDatatypes{GatewayModbusDatatypeRows};
const std::span<const TCodeText> TENOCEANConverter::Rorgs{RorgRows};
const std::span<const TCodeText> TENOCEANConverter::EnoceanDatatypes{EnoceanDatatypeRows};
const std::span<const TCodeText> TENOCEANConverter::Interpretations{InterpretationRows};
const std::span<const TCodeText> TENOCEANConverter::Directions{DirectionRows};

int TENOCEANConverter::ModbusDatatypeRegisters(int code)
{
    return TKNXConverter::ModbusDatatypeRegisters(code);
}

int TENOCEANConverter::StrToDirection(const QString& text)
{
    return TextToCode(DirectionReadRows, text);
}

TENOCEANConverter::TENOCEANConverter(int16_t typeCode) : TBaseConverter(typeCode) {}

int TENOCEANConverter::RegisterCountOfEntry(int i) const
{
    if (i < 0 || i >= EntryCount)
        return 0;
    return ModbusDatatypeRegisters(Entries[size_t(i)].MODBUSDataType);
}

int TENOCEANConverter::InitEntry(int i)
{
    // A register past 65535 does not exist: such an entry is refused rather than wrapped to 0.
    if (i > 0 && i <= EntryCount && Entries[size_t(i - 1)].MODBUSRegister + RegisterCountOfEntry(i - 1) > 0xFFFF)
        return -1;
    return InitTableRow(Entries, EntryCount, i, [&](ENOCEANConfigStruct& e) {
        e.MODBUSRegister = i > 0 ? uint16_t(Entries[size_t(i - 1)].MODBUSRegister + RegisterCountOfEntry(i - 1)) : 0;
        e.MODBUSDataType = 1;
        e.MODBUSInterval = 0;
        e.ENOCEANID = 0;
        e.ENOCEANRorgType = 0xA5;
        e.ENOCEANDataType = 2;
        e.ENOCEANInterpretation = 1;
        e.ENOCEANDirection = 1;
        e.ENOCEANStart = 0;
        e.ENOCEANLength = 0;
        e.ENOCEANEnumValue = 1;
        e.MODBUSFactor = 1.0;
        e.ENOCEANInScaleMin = e.ENOCEANInScaleMax = 0.0;
        e.ENOCEANOutScaleMin = e.ENOCEANOutScaleMax = 0.0;
        e.ReservedValue = 0.0;
        e.Comment = QStringLiteral("no comment");
    });
}

int TENOCEANConverter::DeleteEntry(int i)
{
    return DeleteTableRow(Entries, EntryCount, i);
}

void TENOCEANConverter::Assign(const TSerialPort& source)
{
    if (typeid(source) == typeid(*this)) {
        const auto& gateway = static_cast<const TENOCEANConverter&>(source);
        DeviceSettings.Assign(gateway.DeviceSettings);
        EntryCount = gateway.EntryCount;
        for (int i = 0; i < EntryCount; ++i)
            Entries[size_t(i)] = gateway.Entries[size_t(i)];
    }
    TBaseConverter::Assign(source);
}

void TENOCEANConverter::DownloadConfig()
{
    ThrowNotInThisVersion("Downloading", GetCaption());
}

void TENOCEANConverter::UploadConfig()
{
    ThrowNotInThisVersion("Uploading", GetCaption());
}

void TENOCEANConverter::SaveToXML(QXmlStreamWriter& element)
{
    {
        TScopedValue<uint8_t> parity(Parity, ModbusParity);
        TScopedValue<uint8_t> stops(StopBits, ModbusTwoStopBits);
        TBaseConverter::SaveToXML(element);
    }
    element.writeAttribute(QStringLiteral("modbus_adr"), QString::number(ModbusAddress));
    element.writeAttribute(QStringLiteral("modbus_br"), QString::number(ModbusBaudrate));
    element.writeAttribute(QStringLiteral("enocean_config_max"), QString::number(MaxEntryCount));
    element.writeAttribute(QStringLiteral("enocean_config_size"), QString::number(EntryCount));
    for (int i = 0; i < EntryCount; ++i) {
        const ENOCEANConfigStruct& e = Entries[size_t(i)];
        element.writeStartElement(QStringLiteral("ENOCEAN"));
        element.writeAttribute(QStringLiteral("index"), QString::number(i));
        element.writeAttribute(QStringLiteral("MODBUSRegister"), QString::number(e.MODBUSRegister));
        element.writeAttribute(QStringLiteral("MODBUSDataType"), ModbusDatatypeToStr(e.MODBUSDataType));
        element.writeAttribute(QStringLiteral("MODBUSInterval"), QString::number(e.MODBUSInterval));
        element.writeAttribute(QStringLiteral("MODBUSFactor"), FloatText(e.MODBUSFactor));
        element.writeAttribute(QStringLiteral("ENOCEANID"), HexText(e.ENOCEANID, 8));
        element.writeAttribute(QStringLiteral("ENOCEANRorgType"), RorgToStr(e.ENOCEANRorgType));
        element.writeAttribute(QStringLiteral("ENOCEANDataType"), EnoceanDatatypeToStr(e.ENOCEANDataType));
        element.writeAttribute(QStringLiteral("ENOCEANInterpretation"), InterpretationToStr(e.ENOCEANInterpretation));
        element.writeAttribute(QStringLiteral("ENOCEANDirection"), DirectionToStr(e.ENOCEANDirection));
        element.writeAttribute(QStringLiteral("ENOCEANStart"), QString::number(e.ENOCEANStart));
        element.writeAttribute(QStringLiteral("ENOCEANLength"), QString::number(e.ENOCEANLength));
        element.writeAttribute(QStringLiteral("ENOCEANEnumValue"), QString::number(e.ENOCEANEnumValue));
        element.writeAttribute(QStringLiteral("ENOCEANInScaleMin"), FloatText(e.ENOCEANInScaleMin));
        element.writeAttribute(QStringLiteral("ENOCEANInScaleMax"), FloatText(e.ENOCEANInScaleMax));
        element.writeAttribute(QStringLiteral("ENOCEANOutScaleMin"), FloatText(e.ENOCEANOutScaleMin));
        element.writeAttribute(QStringLiteral("ENOCEANOutScaleMax"), FloatText(e.ENOCEANOutScaleMax));
        element.writeAttribute(QStringLiteral("Comment"), e.Comment);
        element.writeEndElement();
    }
}

void TENOCEANConverter::LoadFromXML(const QDomElement& element)
{
    TBaseConverter::LoadFromXML(element);
    ModbusAddress = uint8_t(XmlInteger(element, QStringLiteral("modbus_adr"), 0, 255));
    SetModbusBaudrate(uint32_t(XmlInteger(element, QStringLiteral("modbus_br"), 0, UINT32_MAX)));
    SetModbusParity(uint8_t(XmlIntegerOr(element, QStringLiteral("parity"), 0)));
    SetModbusTwoStopBits(uint8_t(XmlIntegerOr(element, QStringLiteral("stops"), 0)));
    EntryCount = int32_t(XmlInteger(element, QStringLiteral("enocean_config_size"), 0, MaxEntryCount));
    auto unsigned16 = [](const QDomElement& e, const char* name) {
        return uint16_t(XmlInteger(e, QString::fromLatin1(name), 0, 0xFFFF));
    };
    ForEachChildElement(element, [&](const QDomElement& child) {
        ENOCEANConfigStruct& e = Entries[size_t(XmlInteger(child, QStringLiteral("index"), 0, MaxEntryCount - 1))];
        e.MODBUSRegister = unsigned16(child, "MODBUSRegister");
        e.MODBUSDataType = uint8_t(StrToModbusDatatype(XmlText(child, QStringLiteral("MODBUSDataType"))));
        e.MODBUSInterval = unsigned16(child, "MODBUSInterval");
        e.MODBUSFactor = XmlFloat(child, QStringLiteral("MODBUSFactor"));
        e.ENOCEANID = uint32_t(XmlInteger(child, QStringLiteral("ENOCEANID"), 0, UINT32_MAX));
        e.ENOCEANRorgType = uint16_t(StrToRorg(XmlText(child, QStringLiteral("ENOCEANRorgType"))));
        e.ENOCEANDataType = uint8_t(StrToEnoceanDatatype(XmlText(child, QStringLiteral("ENOCEANDataType"))));
        e.ENOCEANInterpretation = uint8_t(StrToInterpretation(XmlText(child, QStringLiteral("ENOCEANInterpretation"))));
        e.ENOCEANDirection = uint8_t(StrToDirection(XmlText(child, QStringLiteral("ENOCEANDirection"))));
        e.ENOCEANStart = unsigned16(child, "ENOCEANStart");
        e.ENOCEANLength = unsigned16(child, "ENOCEANLength");
        e.ENOCEANEnumValue = int32_t(XmlInteger(child, QStringLiteral("ENOCEANEnumValue"), INT32_MIN, INT32_MAX));
        e.ENOCEANInScaleMin = XmlFloat(child, QStringLiteral("ENOCEANInScaleMin"));
        e.ENOCEANInScaleMax = XmlFloat(child, QStringLiteral("ENOCEANInScaleMax"));
        e.ENOCEANOutScaleMin = XmlFloat(child, QStringLiteral("ENOCEANOutScaleMin"));
        e.ENOCEANOutScaleMax = XmlFloat(child, QStringLiteral("ENOCEANOutScaleMax"));
        e.ReservedValue = 0.0;
        e.Comment = XmlText(child, QStringLiteral("Comment"));
    });
}

void TENOCEANConverter::GetInfoText(QStringList& lines)
{
    lines.clear();
    lines << GatewayModbusLines(ModbusAddress, QString::number(ModbusBaudrate), DeviceSettings)
          << QString()
          << QStringLiteral("ENOCEAN config max size: %1").arg(MaxEntryCount)
          << QStringLiteral("ENOCEAN config size: %1").arg(EntryCount)
          << QString();
    for (int i = 0; i < EntryCount; ++i) {
        const ENOCEANConfigStruct& e = Entries[size_t(i)];
        lines << e.Comment
              << QStringLiteral("ENOCEAN[%1]=R:4x%2,MB DT:%3,I:%4,F:%5")
                     .arg(i).arg(e.MODBUSRegister + 1).arg(ModbusDatatypeToStr(e.MODBUSDataType))
                     .arg(e.MODBUSInterval).arg(ReportFloatText(e.MODBUSFactor))
              << QStringLiteral("        ID:%1,RORG:%2,DT:%3,INT:%4,DIR:%5")
                     .arg(HexText(e.ENOCEANID, 8), RorgToStr(e.ENOCEANRorgType),
                          EnoceanDatatypeToStr(e.ENOCEANDataType),
                          InterpretationToStr(e.ENOCEANInterpretation), DirectionToStr(e.ENOCEANDirection))
              << QStringLiteral("        START:%1,LEN:%2     IN:%3...%4     OUT:%5...%6     ENUM:%7")
                     .arg(e.ENOCEANStart).arg(e.ENOCEANLength)
                     .arg(ReportFloatText(e.ENOCEANInScaleMin), ReportFloatText(e.ENOCEANInScaleMax),
                          ReportFloatText(e.ENOCEANOutScaleMin), ReportFloatText(e.ENOCEANOutScaleMax))
                     .arg(e.ENOCEANEnumValue)
              << QString();
    }
}

void TENOCEANConverter::SetupValueGrid(TStringGrid& grid, bool header)
{
    SetupValueGridColumns(grid, 4, header);
}

void TENOCEANConverter::ReadValues(TStringGrid& grid)
{
    ShowCurrentValueColumn(grid);
}
