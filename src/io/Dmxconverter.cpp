/*
 * Models the DMX gateway as a converter: it writes its Modbus settings to the device, checks them
 * against it, and keeps the 512 channel texts that go to the project file and the info text.
 * Download and verify build the settings with the same QueueSettingsBlock, so the layout sent and
 * the layout compared cannot drift apart. Both choose the long or short layout by the identified
 * firmware version, so the identification has to be known before either runs. The channel texts
 * take no part in either.
 */
#include "io/Dmxconverter.h"

#include "catalogue/Reconst.h"
#include "comm/Valuegrid.h"
#include "io/Iomodule.h"
#include "platform/Exception.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <typeinfo>

namespace {
// Firmware from which the gateway keeps parity and stop bits in its settings block.
constexpr uint16_t FullSettingsFirmware = 0x1100;

// Matches what DMXChannelText gives for 0, so an untouched row looks like one read from the
// gateway.
QString DefaultChannelValue(int) { return QStringLiteral("0,0x00"); }
QString DefaultChannelComment(int) { return QStringLiteral("no comment"); }

} // namespace

TDMXConverter::TDMXConverter(int16_t typeCode)
    : TBaseConverter(typeCode),
      ChannelValues(ChannelCount, &DefaultChannelValue),
      ChannelComments(ChannelCount, &DefaultChannelComment)
{
    // Code 1 is 19200 bit/s.
    DeviceSettings.SetBaudCode(1);
}

qint64 TDMXConverter::ModelBytes() const
{
    // sizeof counts the two text tables only as members, so what they hold on the heap is added
    // separately.
    return ConverterBytes(sizeof(*this)) + ChannelValues.HeapBytes() + ChannelComments.HeapBytes();
}

void TDMXConverter::Assign(const TSerialPort& source)
{
    // The types must match exactly; another kind of port hands over its base part only. The public
    // references stay bound to this object's own settings and show the copied values.
    if (typeid(source) == typeid(*this)) {
        const auto& gateway = static_cast<const TDMXConverter&>(source);
        DeviceSettings.Assign(gateway.DeviceSettings);
    }
    TBaseConverter::Assign(source);
}

void TDMXConverter::QueueSettingsBlock(bool full)
{
    ClearTxRegisters();
    // The queue order is the register order from CommSettingsRegister on, and VerifyConfig
    // compares by the same index.
    PushTxRegister(ModbusAddress);
    if (full) {
        PushTxRegister(Parity);
        PushTxRegister(StopBits);
    }
    PushTxRegister(BaudCode);
}

void TDMXConverter::DownloadConfig()
{
    DoStatus(LoadResString(SCheckingConfig), 333);
    CheckConfig();
    DoStatus(LoadResString(SDownloading), 667);
    // Firmware 0x10FF still gets the two-register block, 0x1100 the one with four.
    const bool full = Identification.FirmwareVersion() >= FullSettingsFirmware;
    QueueSettingsBlock(full);
    SetMaxRegsPerFrame(32);
    if (!WriteRegisters(CommSettingsRegister))
        throw Exception(LoadResString(SDownloadFailed));
    // Restart needs a working connection, so on the older firmware the reconnect has to come
    // between the write and the restart.
    if (!full) {
        // The older firmware answers on its new settings at once: reconnect before the restart.
        Close();
        Open(true);
    }
    SetMaxRegsPerFrame(50);
    Restart();
    DoStatus(LoadResString(SDownloadingDone), 1000);
}

void TDMXConverter::VerifyConfig()
{
    const bool full = Identification.FirmwareVersion() >= FullSettingsFirmware;
    // Must equal the number of registers QueueSettingsBlock pushes for the same layout.
    const int n = full ? 4 : 2;
    const std::vector<uint16_t> read = ReadRegisters(CommSettingsRegister, n, LoadResString(SConfigDifferent));
    // The block is queued just to have the expected values at hand; nothing is written to the
    // gateway here.
    QueueSettingsBlock(full);
    for (int i = 0; i < n; ++i)
        if (read[size_t(i)] != TxBuffer()[i])
            throw Exception(LoadResString(SConfigDifferent));
}

void TDMXConverter::SaveToXML(TXmlWriter& element)
{
    TBaseConverter::SaveToXML(element);
    element.writeAttribute(QStringLiteral("modbus_adr"), QString::number(ModbusAddress));
    element.writeAttribute(QStringLiteral("modbus_br"), QString::number(BaudCode));
    // Attributes have to precede child elements, so the channels come last. Rows that still hold
    // their default are written too.
    for (int i = 0; i < ChannelCount; ++i) {
        element.writeStartElement(QStringLiteral("DMX"));
        element.writeAttribute(QStringLiteral("index"), QString::number(i));
        element.writeAttribute(QStringLiteral("value"), ChannelValues.Text(i));
        element.writeAttribute(QStringLiteral("comment"), ChannelComments.Text(i));
        element.writeEndElement();
    }
}

void TDMXConverter::LoadFromXML(const TXmlElement& element)
{
    TBaseConverter::LoadFromXML(element);
    ModbusAddress = uint8_t(XmlInteger(element, QStringLiteral("modbus_adr")));
    SetModbusBaudIndex(uint8_t(XmlInteger(element, QStringLiteral("modbus_br"))));
    ForEachChildElement(element, [&](const TXmlElement& child) {
        // The index counts from 0. If two children name the same one, the later child wins.
        const int n = int(XmlInteger(child, QStringLiteral("index"), 0, ChannelCount - 1));
        ChannelValues.SetText(n, XmlText(child, QStringLiteral("value")));
        ChannelComments.SetText(n, XmlText(child, QStringLiteral("comment")));
    });
}

void TDMXConverter::GetInfoText(QStringList& lines)
{
    lines.clear();
    lines << QStringLiteral("Modbus address: %1").arg(ModbusAddress)
          << QStringLiteral("Modbus baudrate: %1 bps").arg(BaudCodeText(BaudCode))
          << QString();
    // An untouched first channel reads "DMX[0]=0,0x00,no comment". Both texts go into one arg
    // call, so a "%3" inside a value is not taken for a placeholder.
    for (int i = 0; i < ChannelCount; ++i)
        lines << QStringLiteral("DMX[%1]=%2,%3").arg(i).arg(ChannelValues.Text(i), ChannelComments.Text(i));
}

void TDMXConverter::SetupValueGrid(TStringGrid& grid, bool header)
{
    SetupValueGridColumns(grid, 4, header);
}

void TDMXConverter::ReadValues(TStringGrid& grid)
{
    ShowCurrentValueColumn(grid);
}
