#pragma once

#include "comm/Baseconverter.h"

#include <QStringList>
#include <array>
#include <cstdint>

class TXmlElement;
class TXmlWriter;

// Every BIG IO module: the 16DI8RO, 4LED, 8RTD, 32DI, 12AIU, 12AOU, 14RI, 30DO, 8CO, 48RI, 64DI,
// 60DO, 10SSR, S16DI8PO and S8PO models (the catalogue rows of the BIG IO class).
//
// The module's slave address and baud-rate code are saved, loaded and reported; the module pages
// set the address through their own command. The 8RTD modules also carry the working copy of
// their eight temperature channels (index 0 = channel 1), which is neither saved nor copied.
class TBIGIOConverter : public TBaseConverter {
public:
    static constexpr int ChannelCount = 8;

    explicit TBIGIOConverter(int16_t typeCode);

    static bool Is8RTDType(int typeCode);

    // The module's own Modbus settings under the family's names.
    uint8_t& ModbusAddress = DeviceSettings.Address;
    uint32_t& BaudCode = DeviceSettings.BaudRate; // 0 = 9600, 1 = 19200, 2 = 38400, 3 = 57600 bit/s

    std::array<uint8_t, ChannelCount> SensorType{};
    std::array<uint8_t, ChannelCount> ExcitationCurrent{};
    std::array<uint8_t, ChannelCount> SensorStandard{};
    std::array<uint8_t, ChannelCount> SensorUnit{};
    std::array<uint8_t, ChannelCount> SensorWiring{};  // 4 on a new 8RTD module
    std::array<double, ChannelCount> ZeroOffset{};
    std::array<int32_t, ChannelCount> AvgInterval{};   // 10 on a new 8RTD module
    // A failed Read Config zeroed the channel's SensorType: not written until read or chosen again.
    std::array<bool, ChannelCount> SensorTypeLost{};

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
};
