#pragma once

#include "io/Iomodule.h"

// The 1LED module: "TULK-1LED-MODBUS", "TULK-1LED-ASCII", "TULK-1LED-SIO" and "TULK-1LED-ETH".
class T1LEDConverter : public TIOModuleConverter {
public:
    explicit T1LEDConverter(int16_t typeCode) : TIOModuleConverter(typeCode) {}

    // Writes the module settings (the whole block for the SIO/ETH models, the address and the
    // older model's further registers otherwise), then restarts the module.
    void DownloadConfig() override;
    qint64 ModelBytes() const override { return ConverterBytes(sizeof(*this)); }
};
