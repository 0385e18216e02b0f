#pragma once

#include "io/Iomodule.h"

// The 2RTD temperature module: "TULK-2RTD-MODBUS",
// "TULK-2RTD-ASCII", "TULK-2RTD-ETH OLD", "TULK-2RTD-SIO", "TULK-2RTD-ETH".
//
// Besides the module settings it carries the two channels' sensor settings (index 0 = CH1) as
// working values of the 2RTD page: they are neither saved, copied, reported nor downloaded. A byte
// code is 0 while nothing is chosen, else the 1-based position of the choice in the page's list.
class T2RTDConverter : public TIOModuleConverter {
public:
    static constexpr int ChannelCount = 2;

    explicit T2RTDConverter(int16_t typeCode) : TIOModuleConverter(typeCode) {}

    std::array<uint8_t, ChannelCount> SensorType{};
    std::array<uint8_t, ChannelCount> ExcitationCurrent{};
    std::array<uint8_t, ChannelCount> SensorStandard{};
    std::array<uint8_t, ChannelCount> SensorUnit{};
    std::array<double, ChannelCount> ZeroOffset{};
    std::array<int32_t, ChannelCount> AvgInterval{10, 10};

    void DownloadConfig() override;
    qint64 ModelBytes() const override { return ConverterBytes(sizeof(*this)); }
};
