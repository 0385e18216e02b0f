#pragma once

// An M-Bus gateway of either group as a FakeGateway behaviour, written from the gateways' register
// tables (not from the program's image builder):
//   6001 mode     a write is taken, but the register shows the new mode only from the scripted
//                 read on (ConfirmModeOnRead), or never;
//   6002 erase    a write of 1 fills the image area of the group and 59990/59991 with 0xFFFF;
//   59990 commit  (newer group) a write of 1 parses the image at 30000 (12-word meter slots, the
//                 datapoint count in word 2, 9 words per datapoint) and reports its word sum in
//                 59990 (low) and 59991 (high).
// Settings blocks, slave states, value and header areas are plain registers the test sets; the
// request sizes come from the device's write log.

#include "support/FakeGateway.h"

#include <cstdint>

class TMBusGatewayModel : public TFakeDeviceBehaviour {
public:
    static constexpr int NewerImageStart = 30000;
    static constexpr int NewerImageWords = 12 * 64 + 9 * 600; // largest newer image
    static constexpr int OlderImageStart = 3000;
    static constexpr int OlderImageWords = 5 + 5 * 48 + 2 * 600; // largest older image
    static constexpr int ModeRegister = 6001;
    static constexpr int EraseRegister = 6002;
    static constexpr int CommitRegister = 59990;

    // meterSlots: the model's meter limit (the newer image's slot count).
    TMBusGatewayModel(bool newer, int meterSlots) : Newer(newer), MeterSlots(meterSlots) {}

    // The mode written shows from the n-th read of 6001 after the write (1: at once); 0: never.
    void ConfirmModeOnRead(int n) { ConfirmOnRead = n; }
    int ModeReads() const { return Reads; }
    int Commits() const { return CommitCount; }
    int Erases() const { return EraseCount; }
    // Fills the whole image area of the group and the checksum registers as an erase does.
    void Erase(TFakeDevice& device);

    void BeforeAnswer(TFakeDevice& device, const TFakeRequest& request) override;
    void AfterWrite(TFakeDevice& device, int address, const std::vector<uint16_t>& values) override;

private:
    void Commit(TFakeDevice& device);

    bool Newer;
    int MeterSlots;
    int ConfirmOnRead = 1;
    int Reads = 0;
    int PendingMode = -1;
    uint16_t CurrentMode = 0;
    int CommitCount = 0;
    int EraseCount = 0;
};
