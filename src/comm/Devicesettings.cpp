/*
 * Converts the communication settings between the five-register block and the struct. Reading
 * forces every value into a known range, and writing checks parity and stop bits once more because
 * the fields are public.
 */
#include "comm/Devicesettings.h"

#include <algorithm>

namespace {

// Readers' limits of the communication settings block.
constexpr uint16_t MaxDeviceAddress = 255;
constexpr uint32_t MaxDeviceBaudRate = 256000;
constexpr uint32_t FallbackBaudRate = 57600;

} // namespace

void TCommSettings::Assign(const TCommSettings& source)
{
    Address = source.Address;
    BaudRate = source.BaudRate;
    SetParity(source.Parity);
    SetTwoStopBits(source.StopBits);
}

TCommSettings TCommSettings::FromRegisters(const uint16_t* registers)
{
    TCommSettings settings;
    // The limit is applied before narrowing: 256 cast straight to eight bits would become address
    // 0.
    settings.Address = uint8_t(std::min<uint16_t>(registers[0], MaxDeviceAddress));
    // Registers 0x0001 and 0xC200 give 0x1C200, which is 115200 bit/s.
    const uint32_t baud = uint32_t(registers[1]) << 16 | registers[2];
    settings.BaudRate = baud > MaxDeviceBaudRate ? FallbackBaudRate : baud;
    // Compared as a full word, so 257 reads as none instead of narrowing to 1.
    settings.SetParity(uint8_t(registers[3] == 1 || registers[3] == 2 ? registers[3] : 0));
    settings.SetTwoStopBits(registers[4] == 1 ? 1 : 0);
    return settings;
}

std::array<uint16_t, CommSettingsRegisterCount> TCommSettings::ToRegisters() const
{
    return {Address, uint16_t(BaudRate >> 16), uint16_t(BaudRate & 0xFFFF),
            uint16_t(Parity == 1 || Parity == 2 ? Parity : 0), uint16_t(StopBits != 0 ? 1 : 0)};
}

const char* TCommSettings::ParityText() const
{
    return Parity == 1 ? "EVEN" : Parity == 2 ? "ODD" : "NONE";
}
