#pragma once

// Process-wide settings of device traffic that the window sets and the converters read. They live
// here, below the families, so that a converter never reaches up to the window for them.

// Raised only by releasing ESC in the main window. Every abortable operation lowers it when it
// starts and polls it after each status update or message pump.
extern bool AbortRequested;

// Largest number of registers per Modbus request of the 2020 M-Bus models on "TCP/IP" or
// "MB/TCP"; set only from the command line ("ETH_REGS" <n>).
extern int EthRegsPerRequest;

constexpr int DefaultEthRegsPerRequest = 64;
// A read request carries at most 125 holding registers.
constexpr int MaxRegistersPerRequest = 125;
