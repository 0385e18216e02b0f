#pragma once

// Register writes of the I/O-module commands on a module the command has opened. A failed
// transfer shows "Error in communication with IO module" at progress 1000 through the module's
// status and never raises; each operation returns whether it succeeded, so a command can stop
// instead of announcing success after a failed write. They leave the action flag alone: the
// command that calls them holds it from its start to its end.

#include <cstdint>
#include <span>

class TBaseConverter;

inline constexpr char IOModuleErrorText[] = "Error in communication with IO module";

// One holding register (function 6), the value's low 16 bits. A write to the restart register
// 6000, or to 65535 on a newer BIG IO module (FamilyId 0x4000), gets no answer by design: it
// never reports a failure and returns true.
bool WriteIOModuleRegister(TBaseConverter& module, int reg, int value);
// Reads the register, waits 100 ms, writes ((old AND andMask) OR orMask) XOR xorMask. A failed
// read writes nothing.
bool ModifyIOModuleRegisterBits(TBaseConverter& module, int reg, uint16_t andMask, uint16_t orMask, uint16_t xorMask);
// `count` registers from `first` with the low 16 bits of the first count values (function 6 for
// one, else 16 in requests of MaxRegsPerFrame). A count of 0, or more than there are values, is
// a failure and sends nothing.
bool WriteIOModuleRegisters(TBaseConverter& module, int first, int count, std::span<const int> values);
