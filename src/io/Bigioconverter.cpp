/*
 * Holds a BIG IO module's settings and carries them to and from the project file, the info text
 * and the value grid, with TBaseConverter doing the shared part. Address and baud code live in
 * DeviceSettings, which ModbusAddress and BaudCode merely refer to. The 8RTD channels are a
 * separate heap block that the first non-const Rtd() call makes.
 */
#include "io/Bigioconverter.h"

#include "comm/Valuegrid.h"
#include "io/Iomodule.h"
#include "platform/Modelbudget.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <algorithm>
#include <typeinfo>

namespace {
constexpr int16_t RtdTypes[] = {41, 42, 180, 181, 251, 252};
}

bool TBIGIOConverter::Is8RTDType(int typeCode)
{
    return std::find(std::begin(RtdTypes), std::end(RtdTypes), typeCode) != std::end(RtdTypes);
}

TBIGIOConverter::TBIGIOConverter(int16_t typeCode) : TBaseConverter(typeCode)
{
    DeviceSettings.SetBaudCode(1);
}

const TEightRtdChannels& TBIGIOConverter::Rtd() const
{
    // All modules without a block share this one default object, so reading allocates nothing. A
    // reference taken here does not follow the block a later non-const Rtd() makes.
    static const TEightRtdChannels NewModule;
    return RtdChannels ? *RtdChannels : NewModule;
}

TEightRtdChannels& TBIGIOConverter::Rtd()
{
    if (!RtdChannels)
        RtdChannels = std::make_unique<TEightRtdChannels>();
    return *RtdChannels;
}

qint64 TBIGIOConverter::ModelBytes() const
{
    return ConverterBytes(sizeof(*this)) + (RtdChannels ? HeapBlock(sizeof(TEightRtdChannels)) : 0);
}

void TBIGIOConverter::Assign(const TSerialPort& source)
{
    // Only an exact type match makes the static_cast valid; from any other source just the base
    // part is taken.
    if (typeid(source) == typeid(*this)) {
        const auto& module = static_cast<const TBIGIOConverter&>(source);
        DeviceSettings.Assign(module.DeviceSettings);
    }
    TBaseConverter::Assign(source);
}

void TBIGIOConverter::DownloadConfig()
{
    // The module's address is set by its own page command; the download only restarts it.
    DoStatus(QStringLiteral("Starting download into IO converter..."), 333);
    ClearTxRegisters();
    Restart();
    DoStatus(QStringLiteral("Successfully finsihed download into IO module!"), 1000);
}

void TBIGIOConverter::SaveToXML(TXmlWriter& element)
{
    TBaseConverter::SaveToXML(element);
    element.writeAttribute(QStringLiteral("modbus_adr"), QString::number(ModbusAddress));
    element.writeAttribute(QStringLiteral("modbus_br"), QString::number(BaudCode));
}

void TBIGIOConverter::LoadFromXML(const TXmlElement& element)
{
    TBaseConverter::LoadFromXML(element);
    ModbusAddress = uint8_t(XmlInteger(element, QStringLiteral("modbus_adr")));
    // The attribute holds the code, so 2 means 38400 bit/s, not a rate of 2.
    SetModbusBaudIndex(uint8_t(XmlInteger(element, QStringLiteral("modbus_br"))));
}

void TBIGIOConverter::GetInfoText(QStringList& lines)
{
    lines.clear();
    lines << QStringLiteral("Modbus address: %1").arg(ModbusAddress)
          << QStringLiteral("Modbus baudrate: %1 bps").arg(BaudCodeText(BaudCode))
          << QString();
}

void TBIGIOConverter::SetupValueGrid(TStringGrid& grid, bool header)
{
    SetupValueGridColumns(grid, 4, header);
}

void TBIGIOConverter::ReadValues(TStringGrid& grid)
{
    ShowCurrentValueColumn(grid);
}
