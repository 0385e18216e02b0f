#pragma once

// The register map a test slave serves: holding registers and coils of a libmodbus mapping,
// addressed as on the wire. An address the layout does not cover reads 0 and takes no write.
// Not locked: the slave that owns it locks.

#include <modbus.h>

#include <cstdint>
#include <span>
#include <vector>

struct TSlaveMap {
    int FirstRegister = 0;
    int RegisterCount = 65536; // holding registers served from FirstRegister
    int FirstCoil = 0;
    int CoilCount = 65536;
};

class TModbusMap {
public:
    explicit TModbusMap(TSlaveMap layout = {});
    ~TModbusMap();
    TModbusMap(const TModbusMap&) = delete;
    TModbusMap& operator=(const TModbusMap&) = delete;

    void SetRegister(int address, uint16_t value);
    void SetRegisters(int address, std::span<const uint16_t> values);
    uint16_t Register(int address) const;
    std::vector<uint16_t> Registers(int address, int count) const;
    void SetCoil(int address, bool on);
    bool Coil(int address) const;

    // What modbus_reply() answers from.
    modbus_mapping_t* Mapping() const { return Raw; }

private:
    int RegisterIndex(int address) const; // -1 outside the layout
    int CoilIndex(int address) const;

    TSlaveMap Layout;
    modbus_mapping_t* Raw = nullptr;
};
