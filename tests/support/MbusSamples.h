#pragma once

// Gateway models of the two M-Bus groups and the meters and telegrams the simulated bus answers
// with in the tests of scans, reads and commands.

#include <cstdint>
#include <vector>

namespace MBusSamples {

constexpr int Older = 0;
constexpr int Newer = 117;
// Manufacturer "ABC" (1 x 1024 + 2 x 32 + 3), version 1, medium 7.
constexpr uint64_t AbcMeter = 0x0701044312345678ull;
constexpr uint64_t KamMeter = 0x07012C2D00000000ull;

// Telegram 1: volume (DIF 04h VIF 13h) and flow temperature (DIF 02h VIF 5Ah), more follows;
// telegram 2: energy (DIF 04h VIF 06h).
inline const std::vector<std::vector<uint8_t>> TwoTelegrams{
    {0x04, 0x13, 0x78, 0x56, 0x34, 0x12, 0x02, 0x5A, 0x10, 0x01},
    {0x04, 0x06, 0x11, 0x00, 0x00, 0x00},
};
inline const std::vector<std::vector<uint8_t>> OneTelegram{{0x04, 0x13, 0x01, 0x00, 0x00, 0x00}};

} // namespace MBusSamples
