#pragma once

#include "comm/Baseconverter.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <span>

class TXmlElement;
class TXmlWriter;

// The design the small I/O modules share (2RI, 1RO, 1LED, 2RTD, 4DI, and the SLIM IO modules):
// the module's own communication settings, which the download writes into the module, the
// project file stores and the report lists. They are kept apart from the connection settings of
// TBaseConverter (with which the tool reaches the module now). Each module family is a class of
// its own derived from this one; Assign copies only between objects of the same class.
class TIOModuleConverter : public TBaseConverter {
public:
    // The module's own Modbus settings under the family's names (they hide the port's parity
    // and stop bits here).
    uint8_t& ModbusAddress = DeviceSettings.Address; // assigned directly, no setter
    uint32_t& BaudRate = DeviceSettings.BaudRate;    // bit/s
    uint8_t& Parity = DeviceSettings.Parity;         // 0 none, 1 even, 2 odd
    uint8_t& StopBits = DeviceSettings.StopBits;     // 0 one, 1 two

    // Copies the four settings from a source of the very same class, then the base part.
    void Assign(const TSerialPort& source) override;
    // Base attributes, then "modbus_adr", "modbus_br", "modbus_pa", "modbus_st".
    void SaveToXML(TXmlWriter& element) override;
    // All four are required; the address and the two codes keep their low 8 bits.
    void LoadFromXML(const TXmlElement& element) override;
    // "Modbus address: ", "Modbus baudrate: ... bps", "Modbus parity: ", "Modbus stop bits: ", "".
    void GetInfoText(QStringList& lines) override;
    void SetupValueGrid(TStringGrid& grid, bool header) override;
    void ReadValues(TStringGrid& grid) override;

protected:
    explicit TIOModuleConverter(int16_t typeCode) : TBaseConverter(typeCode) {}

    // How a module family downloads its settings: the SIO/ETH models take the whole settings
    // block, the older models their address and then, one register at a time, what the plan
    // names.
    struct TDownloadPlan {
        std::span<const int16_t> SioEthTypes;
        const char* FirstText;       // posted with FirstProgress before anything is written
        int FirstProgress;
        const char* StepText;        // older models: posted at 666 after the address; null none
        bool WriteParity;            // older models: Parity at 65222
        bool WriteStopBits;          // older models: StopBits at 65223
        int SkipFurtherForFirmware;  // older models: no further register on this firmware; -1 none
        bool StepTextBeforeStopBits; // older models: StepText once more before the stop bits
        const char* FinalText;       // posted at 1000
        const char* ErrorText;       // raised when a write fails
    };
    void DownloadSettings(const TDownloadPlan& plan);
    // The five registers from 65221: address, baud rate high and low word, parity, stop bits.
    void QueueSettingsBlock() const;
};

// "9600", "19200", "38400", "57600" for the baud-rate codes 0..3 of the BIG IO modules and the
// DMX gateway (the report's only codes; others cannot be set).
QString BaudCodeText(uint8_t code);
