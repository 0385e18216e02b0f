/*
 * Keeps two copies of the channel blocks, Applied and Pending, and lets the device's registers
 * show the first. A write inside the blocks lands in Pending and the registers are put back; a
 * restart copies Pending over Applied and publishes it. SetBlock changes both copies at once, so a
 * test's setup needs no restart.
 */
#include "support/RtdModule.h"

namespace {
constexpr int FirstBlock = 6020;
constexpr int Stride = 20;
} // namespace

// Pending is copied from Applied, which relies on Applied being declared first in the class.
TRtdModule::TRtdModule(TFakeDevice& device, int channels, uint16_t fill, int restartRegister)
    : Device(device), Channels(channels), RestartRegister(restartRegister),
      Applied(size_t(channels * Stride), fill), Pending(Applied)
{
    Device.SetRegisters(FirstBlock, Applied);
}

std::array<uint16_t, 5> TRtdModule::Block(int channel) const
{
    std::array<uint16_t, 5> block{};
    const std::vector<uint16_t> values = Device.Registers(FirstBlock + Stride * (channel - 1), 5);
    std::copy(values.begin(), values.end(), block.begin());
    return block;
}

void TRtdModule::SetBlock(int channel, const std::array<uint16_t, 5>& block)
{
    const size_t at = size_t(Stride * (channel - 1));
    std::copy(block.begin(), block.end(), Applied.begin() + long(at));
    std::copy(block.begin(), block.end(), Pending.begin() + long(at));
    Device.SetRegisters(FirstBlock + int(at), block);
}

void TRtdModule::SilenceAt(int function, int address) { Silenced.emplace_back(function, address); }

bool TRtdModule::Answers(TFakeDevice&, const TFakeRequest& request)
{
    for (const auto& [function, address] : Silenced)
        if (request.Function == function && request.Address == address)
            return false;
    return true;
}

bool TRtdModule::InBlocks(int address) const
{
    return address >= FirstBlock && address < FirstBlock + Channels * Stride;
}

void TRtdModule::AfterWrite(TFakeDevice& device, int address, const std::vector<uint16_t>& values)
{
    // Only a single-register write of 1 restarts; a longer write that covers the register does
    // not.
    if (address == RestartRegister && values.size() == 1 && values[0] == 1) {
        ++RestartCount;
        Applied = Pending;
        device.SetRegisters(FirstBlock, Applied);
        return;
    }
    bool touched = false;
    // A write may lie partly outside the blocks, so registers are checked one by one. Address 6042
    // goes to Pending[22], the third register of channel 2.
    for (size_t k = 0; k < values.size(); ++k)
        if (InBlocks(address + int(k))) {
            Pending[size_t(address + int(k) - FirstBlock)] = values[k];
            touched = true;
        }
    // What was written waits for the restart; the registers keep showing the blocks in force.
    if (touched)
        device.SetRegisters(FirstBlock, Applied);
}
