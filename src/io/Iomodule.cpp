/*
 * Keeps a module's own Modbus settings and carries them between objects, the project file, the
 * report and the device. Storing, loading and copying combine the settings with the base class's
 * part. The download follows a plan supplied by the module family, which selects either one block
 * write or single register writes, and ends with a restart. A failed write leaves the download by
 * exception, so neither the restart nor the final status follows.
 */
#include "io/Iomodule.h"

#include "catalogue/Reconst.h"
#include "comm/Valuegrid.h"
#include "platform/Exception.h"
#include "platform/Stringgrid.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <typeinfo>

QString BaudCodeText(uint8_t code)
{
    static constexpr const char* Rates[] = {"9600", "19200", "38400", "57600"};
    // Code 2 gives "19200" less one step up, that is "38400"; a code past the table, such as 7,
    // comes back as the plain number "7".
    return code < std::size(Rates) ? QString::fromLatin1(Rates[code]) : QString::number(code);
}

void TIOModuleConverter::Assign(const TSerialPort& source)
{
    // Compares dynamic types, so the cast is valid and a source of another module class hands over
    // only its base part.
    if (typeid(source) == typeid(*this)) {
        const auto& module = static_cast<const TIOModuleConverter&>(source);
        DeviceSettings.Assign(module.DeviceSettings);
    }
    TBaseConverter::Assign(source);
}

void TIOModuleConverter::SaveToXML(TXmlWriter& element)
{
    TBaseConverter::SaveToXML(element);
    element.writeAttribute(QStringLiteral("modbus_adr"), QString::number(ModbusAddress));
    element.writeAttribute(QStringLiteral("modbus_br"), QString::number(BaudRate));
    element.writeAttribute(QStringLiteral("modbus_pa"), QString::number(Parity));
    element.writeAttribute(QStringLiteral("modbus_st"), QString::number(StopBits));
}

void TIOModuleConverter::LoadFromXML(const TXmlElement& element)
{
    TBaseConverter::LoadFromXML(element);
    // The module settings keep the low bits of what the file holds, as the module would.
    ModbusAddress = uint8_t(XmlInteger(element, QStringLiteral("modbus_adr")));
    SetModbusBaudrate(uint32_t(XmlInteger(element, QStringLiteral("modbus_br"))));
    SetModbusParity(uint8_t(XmlInteger(element, QStringLiteral("modbus_pa"))));
    SetModbusTwoStopBits(uint8_t(XmlInteger(element, QStringLiteral("modbus_st"))));
}

void TIOModuleConverter::GetInfoText(QStringList& lines)
{
    lines.clear();
    lines << QStringLiteral("Modbus address: %1").arg(ModbusAddress)
          << QStringLiteral("Modbus baudrate: %1 bps").arg(BaudRate)
          << QStringLiteral("Modbus parity: ") + DeviceSettings.ParityText()
          << QStringLiteral("Modbus stop bits: ") + (StopBits == 1 ? "2 STOPBITS" : "1 STOPBIT")
          << QString();
}

void TIOModuleConverter::SetupValueGrid(TStringGrid& grid, bool header)
{
    SetupValueGridColumns(grid, 4, header);
}

void TIOModuleConverter::ReadValues(TStringGrid& grid)
{
    ShowCurrentValueColumn(grid);
}

void TIOModuleConverter::QueueSettingsBlock() const
{
    // Words still queued from an earlier write would otherwise go out ahead of the address and
    // shift the whole block.
    ClearTxRegisters();
    PushTxRegisters(DeviceSettings.ToRegisters());
}

void TIOModuleConverter::DownloadSettings(const TDownloadPlan& plan)
{
    const QString error = QString::fromLatin1(plan.ErrorText);
    auto writeOne = [&](int reg, uint16_t value) {
        ClearTxRegisters();
        PushTxRegister(value);
        if (!WriteRegisters(reg))
            throw Exception(error);
    };

    DoStatus(QString::fromLatin1(plan.FirstText), plan.FirstProgress);
    bool sioEth = false;
    for (int16_t code : plan.SioEthTypes)
        sioEth = sioEth || code == TypeCode;
    // The two layouts differ after the address: the block has the high word of the baud rate at
    // CommSettingsRegister + 1, where the older models take the parity.
    if (sioEth) {
        QueueSettingsBlock();
        if (!WriteRegisters(CommSettingsRegister))
            throw Exception(error);
    } else {
        writeOne(CommSettingsRegister, ModbusAddress);
        // With -1 the firmware is not compared; otherwise a matching version stops both the parity
        // and the stop bits, whatever the plan's write flags say.
        const bool further = plan.SkipFurtherForFirmware < 0
            || Identification.FirmwareVersion() != plan.SkipFurtherForFirmware;
        if (plan.StepText)
            DoStatus(QString::fromLatin1(plan.StepText), 666);
        if (further && plan.WriteParity)
            writeOne(CommSettingsRegister + 1, Parity);
        if (further && plan.WriteStopBits) {
            if (plan.StepTextBeforeStopBits && plan.StepText)
                DoStatus(QString::fromLatin1(plan.StepText), 666);
            writeOne(CommSettingsRegister + 2, StopBits);
        }
    }
    // Comes after the last write, since every setting must have reached the module before it
    // restarts.
    Restart();
    DoStatus(QString::fromLatin1(plan.FinalText), 1000);
}
