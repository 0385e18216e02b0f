#pragma once

#include "io/Iomodule.h"

// The 4DI module: "TULK-4DI-MODBUS", "TULK-4DI-ASCII", "TULK-4DI-SIO" and "TULK-4DI-ETH".
class T4DIConverter : public TIOModuleConverter {
public:
    explicit T4DIConverter(int16_t typeCode) : TIOModuleConverter(typeCode) {}

    // Writes the module settings (the whole block for the SIO/ETH models, the address and the
    // older model's further registers otherwise), then restarts the module.
    void DownloadConfig() override;
    qint64 ModelBytes() const override { return ConverterBytes(sizeof(*this)); }
};
