#pragma once

#include "comm/Baseconverter.h"
#include "io/Rowtexts.h"

#include <QStringList>
#include <cstdint>

class TXmlElement;
class TXmlWriter;

// The DMX gateway: "TULK-DMX-MODBUS" and "TULK-DMX-ASCII". (The SLIM IO DMX modules are
// TSLIMIOConverter objects.)
//
// Keeps the gateway's own Modbus settings and one value text and one comment text per DMX
// channel (row i for channel i + 1), which the DMX page shows, edits and sends.
class TDMXConverter : public TBaseConverter {
public:
    static constexpr int ChannelCount = 512;

    explicit TDMXConverter(int16_t typeCode);

    // The gateway's own Modbus settings under the family's names (they hide the port's parity
    // and stop bits here).
    uint8_t& ModbusAddress = DeviceSettings.Address;
    uint32_t& BaudCode = DeviceSettings.BaudRate; // 0 = 9600, 1 = 19200, 2 = 38400, 3 = 57600 bit/s
    uint8_t& Parity = DeviceSettings.Parity;      // 0 none, 1 even, 2 odd; not saved in the project file
    uint8_t& StopBits = DeviceSettings.StopBits;  // 0 one, 1 two; not saved in the project file
    TRowTexts ChannelValues;   // 512 rows, "0,0x00" by default
    TRowTexts ChannelComments; // 512 rows, "no comment" by default

    // The settings of a TDMXConverter source (not the channel texts), then the base part.
    void Assign(const TSerialPort& source) override;
    void DownloadConfig() override;
    void VerifyConfig() override;
    // Base attributes, "modbus_adr", "modbus_br" (the code), then 512 "DMX" children with
    // "index", "value" and "comment".
    void SaveToXML(TXmlWriter& element) override;
    // Every child, whatever its name, sets the channel its "index" names (0..511, else refused);
    // channels without a child keep their texts.
    void LoadFromXML(const TXmlElement& element) override;
    void GetInfoText(QStringList& lines) override;
    void SetupValueGrid(TStringGrid& grid, bool header) override;
    void ReadValues(TStringGrid& grid) override;
    qint64 ModelBytes() const override;

    // Empties the transmit queue and queues the settings block: address, then (full only) parity
    // and stop bits, last the baud code. Full is the layout of firmware 0x1100 and later.
    void QueueSettingsBlock(bool full);
};
