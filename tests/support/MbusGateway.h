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
#include <mutex>
#include <string>
#include <vector>

// A meter on the simulated M-Bus behind the gateway's transparent channel, answering as
// EN 13757-2/-3 describe: SND_NKE resets its frame-count bit and readout, REQ_UD2 with a toggled
// FCB gets the next telegram (the same FCB repeats the last one), a selection by secondary
// address (F digits, manufacturer FFFFh, version and medium FFh as wildcards) selects or
// deselects it for address 253, application reset and address change (CI 50h, 51h with
// DIF 01h VIF 7Ah) are acknowledged with E5h.
struct TSimMeter {
    enum class TFault {
        None,
        Silent,         // answers nothing
        AckOnly,        // acknowledges, but never sends a telegram
        ForeignAddress, // its telegrams carry address Primary + 1
        ForeignId,      // its telegrams carry another identification number
        Stalls,         // sends its first telegram, then falls silent
    };
    uint8_t Primary = 0;
    uint32_t Id = 0;           // BCD digits as on the wire
    uint16_t Manufacturer = 0;
    uint8_t Version = 0;
    uint8_t Medium = 0;
    TFault Fault = TFault::None;
    std::vector<std::vector<uint8_t>> UserData; // per telegram: CI 72h onward, without checksum

    // A meter whose telegrams carry the 12-byte header and, per telegram, the record bytes given;
    // every telegram but the last ends with DIF 1Fh (more records follow).
    static TSimMeter Make(uint8_t primary, uint64_t secondary, const std::vector<std::vector<uint8_t>>& records);
    // A meter that answers with a captured RSP_UD frame (address and header taken from it).
    static TSimMeter FromFrame(const std::vector<uint8_t>& frame);

    uint64_t SecondaryAddress() const;

    bool Selected = false;
    int NextTelegram = 0;
    int LastTelegram = -1;
    int LastFcb = 0; // after a link reset the first request carries FCB 1
};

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

    // --- transparent channel (7000 trigger, 7001 length, 7002.. bytes) with a simulated bus.
    static constexpr int TriggerRegister = 7000;
    static constexpr int LengthRegister = 7001;
    static constexpr int DataRegister = 7002;
    void AddMeter(const TSimMeter& meter);
    TSimMeter Meter(int index) const;
    // The trigger reads back 0 from the n-th read after a transfer (1: at once); 0: never.
    void ClearTriggerOnRead(int n) { TriggerClearRead = n; }
    // Answers the next transfers with these bytes instead of the bus (one entry per transfer).
    void ScriptAnswers(std::vector<std::vector<uint8_t>> answers);
    // Writes 7001 with this length whatever the answer holds (newer group), once.
    void ScriptAnswerLength(int length) { ForcedLength = length; }
    // Every frame the bus received, in order.
    std::vector<std::vector<uint8_t>> Frames() const;
    int Transfers() const;

    void BeforeAnswer(TFakeDevice& device, const TFakeRequest& request) override;
    void AfterWrite(TFakeDevice& device, int address, const std::vector<uint16_t>& values) override;

private:
    void Commit(TFakeDevice& device);
    void Transfer(TFakeDevice& device);
    std::vector<uint8_t> BusAnswer(const std::vector<uint8_t>& frame);

    mutable std::mutex BusLock;
    std::vector<TSimMeter> Meters;
    std::vector<std::vector<uint8_t>> Received;
    std::vector<std::vector<uint8_t>> Scripted;
    int ForcedLength = -1;
    int TriggerClearRead = 1;
    int TriggerReads = 0;
    bool TriggerPending = false;

    bool Newer;
    int MeterSlots;
    int ConfirmOnRead = 1;
    int Reads = 0;
    int PendingMode = -1;
    uint16_t CurrentMode = 0;
    int CommitCount = 0;
    int EraseCount = 0;
};
