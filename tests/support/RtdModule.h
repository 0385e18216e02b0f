#pragma once

// A simulated RTD temperature module (2RTD: two channels, 8RTD: eight) behind the fake gateway:
// the channels' configuration blocks at 6020 + 20 x (channel - 1) take effect only when the
// module restarts (a write of 1 to its restart register), as the real module applies a new
// configuration at start-up; until then a read shows the configuration in force. A request can be
// made to go unanswered, to model a module that stops answering part-way.

#include "support/FakeGateway.h"

#include <array>
#include <cstdint>
#include <vector>

class TRtdModule : public TFakeDeviceBehaviour {
public:
    // The device's configuration blocks start as given (0xFFFF: a module fresh from the factory).
    TRtdModule(TFakeDevice& device, int channels, uint16_t fill = 0xFFFF, int restartRegister = 6000);

    // The block of a channel (from 1) in force.
    std::array<uint16_t, 5> Block(int channel) const;
    void SetBlock(int channel, const std::array<uint16_t, 5>& block);
    // Requests of this function code at this first address get no answer.
    void SilenceAt(int function, int address);
    int Restarts() const { return RestartCount; }

    bool Answers(TFakeDevice& device, const TFakeRequest& request) override;
    void AfterWrite(TFakeDevice& device, int address, const std::vector<uint16_t>& values) override;

private:
    bool InBlocks(int address) const;

    TFakeDevice& Device;
    int Channels;
    int RestartRegister;
    std::vector<uint16_t> Applied; // the blocks in force, 20 registers per channel
    std::vector<uint16_t> Pending; // written since the last restart
    std::vector<std::pair<int, int>> Silenced;
    int RestartCount = 0;
};
