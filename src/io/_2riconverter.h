#pragma once

#include "io/Iomodule.h"

// The 2RI module: "TULK-2RI-MODBUS", "TULK-2RI-ASCII", "TULK-2RI-SIO" and "TULK-2RI-ETH".
class T2RIConverter : public TIOModuleConverter {
public:
    explicit T2RIConverter(int16_t typeCode) : TIOModuleConverter(typeCode) {}

    // Writes the module settings (the whole block for the SIO/ETH models, the address and the
    // older model's further registers otherwise), then restarts the module.
    void DownloadConfig() override;
    qint64 ModelBytes() const override { return ConverterBytes(sizeof(*this)); }
};
