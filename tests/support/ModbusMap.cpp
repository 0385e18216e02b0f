/*
 * Turns wire addresses into indexes of the libmodbus tables and reads or writes the cells there.
 * Each accessor goes through RegisterIndex or CoilIndex first, and their -1 keeps an address
 * beyond the layout away from the arrays. The block calls loop over the single ones, so a range
 * may run over the edge of the layout.
 */
#include "support/ModbusMap.h"

TModbusMap::TModbusMap(TSlaveMap layout) : Layout(layout)
{
    // The zero pairs leave out discrete inputs and input registers.
    Raw = modbus_mapping_new_start_address(
        unsigned(Layout.FirstCoil), unsigned(Layout.CoilCount), 0, 0,
        unsigned(Layout.FirstRegister), unsigned(Layout.RegisterCount), 0, 0);
}

TModbusMap::~TModbusMap()
{
    if (Raw)
        modbus_mapping_free(Raw);
}

int TModbusMap::RegisterIndex(int address) const
{
    // With FirstRegister 100 and RegisterCount 10, address 109 gives 9 and 110 gives -1.
    const int index = address - Layout.FirstRegister;
    return (index >= 0 && index < Layout.RegisterCount) ? index : -1;
}

int TModbusMap::CoilIndex(int address) const
{
    const int index = address - Layout.FirstCoil;
    return (index >= 0 && index < Layout.CoilCount) ? index : -1;
}

void TModbusMap::SetRegister(int address, uint16_t value)
{
    if (const int index = RegisterIndex(address); index >= 0)
        Raw->tab_registers[index] = value;
}

void TModbusMap::SetRegisters(int address, std::span<const uint16_t> values)
{
    for (size_t i = 0; i < values.size(); ++i)
        SetRegister(address + int(i), values[i]);
}

uint16_t TModbusMap::Register(int address) const
{
    const int index = RegisterIndex(address);
    return index >= 0 ? Raw->tab_registers[index] : 0;
}

std::vector<uint16_t> TModbusMap::Registers(int address, int count) const
{
    std::vector<uint16_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(Register(address + i));
    return values;
}

void TModbusMap::SetCoil(int address, bool on)
{
    if (const int index = CoilIndex(address); index >= 0)
        Raw->tab_bits[index] = on ? 1 : 0;
}

bool TModbusMap::Coil(int address) const
{
    const int index = CoilIndex(address);
    return index >= 0 && Raw->tab_bits[index] != 0;
}
