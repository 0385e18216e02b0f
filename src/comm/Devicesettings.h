#pragma once

#include <array>
#include <cstdint>

constexpr int CommSettingsRegister = 65221;     // 5 registers, 65221..65225
constexpr int CommSettingsRegisterCount = 5;

// The device's own Modbus settings: what a download writes into the device (the communication
// settings block from 65221 holds them in this order) and the project keeps, as opposed to the
// connection settings with which the tool reaches the device now. The setters hold the values
// in the ranges the devices know.
struct TCommSettings {
    uint8_t Address = 255;      // 65221
    // 65222 high word, 65223 low word: bit/s. The families that keep a baud-rate code instead
    // (0 = 9600, 1 = 19200, 2 = 38400, 3 = 57600) keep the code here.
    uint32_t BaudRate = 57600;
    uint8_t Parity = 0;         // 65224: 0 none, 1 even, 2 odd (port parity codes)
    uint8_t StopBits = 0;       // 65225: 0 one, 1 two (port stop-bit codes)

    void SetBaudRate(uint32_t value) { BaudRate = value; }
    // Codes 0..3 only; any other value leaves the setting as it is.
    void SetBaudCode(uint32_t code)
    {
        if (code < 4)
            BaudRate = code;
    }
    // 1 even, 2 odd; anything else none.
    void SetParity(uint8_t value) { Parity = value == 1 || value == 2 ? value : 0; }
    // 1 two stop bits; anything else one.
    void SetTwoStopBits(uint8_t value) { StopBits = value == 1 ? 1 : 0; }
    // Another device's settings: address and baud rate as they stand, parity and stop bits
    // through their setters.
    void Assign(const TCommSettings& source);

    // Reads the five registers with the readers' rules: an address above 255 is 255, a baud rate
    // above 256000 is 57600, parity 1 even / 2 odd / else none, stop bits 1 two / else one.
    static TCommSettings FromRegisters(const uint16_t* registers);
    // The five register values as a device expects them.
    std::array<uint16_t, CommSettingsRegisterCount> ToRegisters() const;
    // "EVEN", "ODD" or "NONE", as the reports name the parity.
    const char* ParityText() const;
};
