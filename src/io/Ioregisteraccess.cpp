/*
 * Performs the register writes behind the I/O-module commands and turns every outcome into a bool.
 * Each operation runs its Modbus calls inside Transfer, which turns a standard exception into
 * false, and reports a failure through Failed. The transmit queue is reached through static calls
 * and so is shared, which is why each write clears it before filling it.
 */
#include "io/Ioregisteraccess.h"

#include "comm/Baseconverter.h"
#include "platform/Sleep.h"

#include <exception>

namespace {

constexpr int ModuleRestartRegister = 6000;
constexpr int NewerRestartRegister = 65535;
constexpr uint16_t NewerBigIoFamily = 0x4000;
// The module needs a moment between giving a register and taking it back.
constexpr unsigned ReadModifyPauseMs = 100;

bool Failed(TBaseConverter& module)
{
    module.DoStatus(QString::fromLatin1(IOModuleErrorText), 1000);
    return false;
}

// Runs a transfer; a Modbus-layer exception counts as a failed transfer.
template <typename F>
bool Transfer(F&& transfer)
{
    try {
        return transfer();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool WriteIOModuleRegister(TBaseConverter& module, int reg, int value)
{
    const bool ok = Transfer([&] {
        TModbus::ClearTxRegisters();
        TModbus::PushTxRegister(uint16_t(value));
        return module.WriteRegisters(reg);
    });
    // A restart write is not answered: the module is already restarting.
    const bool restart = reg == ModuleRestartRegister ||
                         (reg == NewerRestartRegister && module.GetIdentification().FamilyId() == NewerBigIoFamily);
    // The order matters: Failed posts the error status as a side effect, so it may run only when
    // the write failed and was no restart.
    return ok || restart || Failed(module);
}

bool ModifyIOModuleRegisterBits(TBaseConverter& module, int reg, uint16_t andMask, uint16_t orMask, uint16_t xorMask)
{
    const bool ok = Transfer([&] {
        if (!module.ReadHoldingRegisters(reg, 1))
            return false;
        const uint16_t old = module.PopRxRegister();
        Sleep(ReadModifyPauseMs);
        TModbus::ClearTxRegisters();
        // With old 0x00F5, AND 0xFFF0, OR 0x0003 and XOR 0x0001 the steps give 0x00F0, 0x00F3 and
        // finally 0x00F2.
        TModbus::PushTxRegister(uint16_t(((old & andMask) | orMask) ^ xorMask));
        return module.WriteRegisters(reg);
    });
    return ok || Failed(module);
}

bool WriteIOModuleRegisters(TBaseConverter& module, int first, int count, std::span<const int> values)
{
    // Checked before the queue is touched, so the loop below can't index past the values.
    if (count <= 0 || size_t(count) > values.size())
        return Failed(module);
    const bool ok = Transfer([&] {
        TModbus::ClearTxRegisters();
        for (int i = 0; i < count; ++i)
            TModbus::PushTxRegister(uint16_t(values[size_t(i)]));
        return module.WriteRegisters(first);
    });
    return ok || Failed(module);
}
