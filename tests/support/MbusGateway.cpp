#include "support/MbusGateway.h"

#include <vector>

namespace {

// The word of a write that lands on a register, or -1.
int WrittenAt(int address, const std::vector<uint16_t>& values, int target)
{
    const int offset = target - address;
    return offset >= 0 && offset < int(values.size()) ? values[size_t(offset)] : -1;
}

} // namespace

void TMBusGatewayModel::Erase(TFakeDevice& device)
{
    const int start = Newer ? NewerImageStart : OlderImageStart;
    const int count = Newer ? NewerImageWords : OlderImageWords;
    device.SetRegisters(start, std::vector<uint16_t>(size_t(count), 0xFFFF));
    device.SetRegisters(CommitRegister, std::vector<uint16_t>{0xFFFF, 0xFFFF});
    ++EraseCount;
}

void TMBusGatewayModel::Commit(TFakeDevice& device)
{
    constexpr int SlotWords = 12;
    constexpr int DatapointWords = 9;
    const std::vector<uint16_t> slotWords = device.Registers(NewerImageStart, MeterSlots * SlotWords);
    int datapoints = 0;
    bool anyMeter = false;
    for (int s = 0; s < MeterSlots; ++s) {
        const uint16_t address = slotWords[size_t(s * SlotWords)];
        if (address == 0xFFFF)
            continue;
        anyMeter = true;
        datapoints += slotWords[size_t(s * SlotWords + 1)];
    }
    ++CommitCount;
    if (!anyMeter) {
        device.SetRegisters(CommitRegister, std::vector<uint16_t>{0xFFFF, 0xFFFF});
        return;
    }
    const int words = MeterSlots * SlotWords + datapoints * DatapointWords;
    uint32_t sum = 0;
    for (uint16_t w : device.Registers(NewerImageStart, words))
        sum += w;
    device.SetRegisters(CommitRegister, std::vector<uint16_t>{uint16_t(sum), uint16_t(sum >> 16)});
}

void TMBusGatewayModel::BeforeAnswer(TFakeDevice& device, const TFakeRequest& request)
{
    if (request.Function != 3 || ModeRegister < request.Address || ModeRegister >= request.Address + request.Count)
        return;
    ++Reads;
    if (PendingMode >= 0 && ConfirmOnRead > 0 && Reads >= ConfirmOnRead) {
        CurrentMode = uint16_t(PendingMode);
        PendingMode = -1;
    }
    device.SetRegister(ModeRegister, CurrentMode);
}

void TMBusGatewayModel::AfterWrite(TFakeDevice& device, int address, const std::vector<uint16_t>& values)
{
    if (const int mode = WrittenAt(address, values, ModeRegister); mode >= 0) {
        PendingMode = mode;
        Reads = 0;
        device.SetRegister(ModeRegister, CurrentMode);
    }
    if (WrittenAt(address, values, EraseRegister) == 1)
        Erase(device);
    if (Newer && address == CommitRegister && values.size() == 1 && values[0] == 1)
        Commit(device);
}
