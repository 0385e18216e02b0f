#pragma once

#include "io/Iomodule.h"

// The 1RO module: "TULK-1RO-MODBUS", "TULK-1RO-ASCII", "TULK-1RO-SIO" and "TULK-1RO-ETH".
class T1ROConverter : public TIOModuleConverter {
public:
    explicit T1ROConverter(int16_t typeCode) : TIOModuleConverter(typeCode) {}

    // Writes the module settings (the whole block for the SIO/ETH models, the address and the
    // older model's further registers otherwise), then restarts the module.
    void DownloadConfig() override;
    qint64 ModelBytes() const override { return ConverterBytes(sizeof(*this)); }
};
