#pragma once

// Largest number of registers per Modbus request of the newer M-Bus gateways on "TCP/IP" or
// "MB/TCP"; set only from the command line ("ETH_REGS" <n>).
extern int EthRegsPerRequest;

constexpr int DefaultEthRegsPerRequest = 64;
