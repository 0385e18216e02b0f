#pragma once

#include "comm/Baseconverter.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

class TXmlElement;
class TXmlWriter;

// The working copy of an 8RTD module's eight temperature channels (index 0 = channel 1).
struct TEightRtdChannels {
    static constexpr int Count = 8;
    std::array<uint8_t, Count> SensorType{};
    std::array<uint8_t, Count> ExcitationCurrent{};
    std::array<uint8_t, Count> SensorStandard{};
    std::array<uint8_t, Count> SensorUnit{};
    std::array<uint8_t, Count> SensorWiring{4, 4, 4, 4, 4, 4, 4, 4};
    std::array<double, Count> ZeroOffset{};
    std::array<int32_t, Count> AvgInterval{10, 10, 10, 10, 10, 10, 10, 10};
    // A failed Read Config zeroed the channel's SensorType: not written until read or chosen again.
    std::array<bool, Count> SensorTypeLost{};
};

// Every BIG IO module: the 16DI8RO, 4LED, 8RTD, 32DI, 12AIU, 12AOU, 14RI, 30DO, 8CO, 48RI, 64DI,
// 60DO, 10SSR, S16DI8PO and S8PO models (the catalogue rows of the BIG IO class).
//
// The module's slave address and baud-rate code are saved, loaded and reported; the module pages
// set the address through their own command. The 8RTD modules also carry the working copy of
// their eight temperature channels, which is neither saved nor copied.
class TBIGIOConverter : public TBaseConverter {
public:
    static constexpr int ChannelCount = TEightRtdChannels::Count;

    explicit TBIGIOConverter(int16_t typeCode);

    static bool Is8RTDType(int typeCode);

    // The module's own Modbus settings under the family's names.
    uint8_t& ModbusAddress = DeviceSettings.Address;
    uint32_t& BaudCode = DeviceSettings.BaudRate; // 0 = 9600, 1 = 19200, 2 = 38400, 3 = 57600 bit/s

    // The 8RTD channels. Only the 8RTD page and its commands use them: a module makes them when
    // they are first reached for a change, and until then they read as a new 8RTD module's.
    const TEightRtdChannels& Rtd() const;
    TEightRtdChannels& Rtd();

    // Address and baud code from a TBIGIOConverter (not the channels), then the base part.
    void Assign(const TSerialPort& source) override;
    // Only restarts the module: the BIG IO modules take no settings block.
    void DownloadConfig() override;
    // Base attributes, "modbus_adr", "modbus_br" (the code, not the rate).
    void SaveToXML(TXmlWriter& element) override;
    void LoadFromXML(const TXmlElement& element) override;
    void GetInfoText(QStringList& lines) override;
    void SetupValueGrid(TStringGrid& grid, bool header) override;
    void ReadValues(TStringGrid& grid) override;
    qint64 ModelBytes() const override;

private:
    std::unique_ptr<TEightRtdChannels> RtdChannels;
};
