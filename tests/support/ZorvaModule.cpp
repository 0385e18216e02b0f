/*
 * Mirrors writes to the relay command registers into the output-state word, so a later read of the
 * states shows what was switched.
 */
#include "support/ZorvaModule.h"

namespace {
constexpr int ZorvaTypeCode = 4;
constexpr int OutputCount = 8;
constexpr int OutputStateRegister = TZorvaModule::StateRegister + 1;
}

void TZorvaModule::SetStates(TFakeDevice& device, const std::array<uint16_t, 4>& words)
{
    device.SetRegisters(StateRegister, words);
}

std::array<uint16_t, 4> TZorvaModule::States(const TFakeDevice& device)
{
    const std::vector<uint16_t> words = device.Registers(StateRegister, 4);
    return {words[0], words[1], words[2], words[3]};
}

void TZorvaModule::AfterWrite(TFakeDevice& device, int address, const std::vector<uint16_t>& values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        // A block write may start below or run past 12..19; only the values landing inside count.
        // Register 15 gives output 3, mask 0x0008.
        const int output = address + int(i) - OutputRegister;
        if (output < 0 || output >= OutputCount)
            continue;
        uint16_t word = device.Register(OutputStateRegister);
        const uint16_t bit = uint16_t(1u << output);
        // Any non-zero value switches on, not just 1; the other outputs' bits stay.
        word = values[i] ? uint16_t(word | bit) : uint16_t(word & ~bit);
        device.SetRegister(OutputStateRegister, word);
    }
}

TZorvaModule& AddZorvaModule(TFakeDevice& device)
{
    device.SetModel(ZorvaTypeCode);
    return device.AddBehaviour<TZorvaModule>();
}
