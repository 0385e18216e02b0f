/*
 * Imitates the mode switch and image erase of an EIB gateway on top of a device's register map.
 * AfterWrite reacts to writes that cover the mode or erase register, and BeforeAnswer refreshes
 * the mode register just before a read of it is answered. WrittenMode holds what was asked for and
 * ReportedMode what reads show; ModeAnswer decides when the first reaches the second.
 */
#include "support/EibDevice.h"

#include "knx/Eibconverter.h"

#include <vector>

void TEibDevice::SetModeAnswer(TMode mode, int lagReads)
{
    ModeAnswer = mode;
    LagReads = lagReads;
}

void TEibDevice::LeaveAfterErase(int address, uint16_t value)
{
    LeftAddress = address;
    LeftValue = value;
}

void TEibDevice::RefuseWritesAt(int address)
{
    RefusedAddress = address;
}

void TEibDevice::SetHistoryEntry(TFakeDevice& device, int entry, uint16_t address, uint32_t value)
{
    // The value goes low word first: 0x00012345 is stored as 0x2345, 0x0001.
    const uint16_t words[] = {address, uint16_t(value), uint16_t(value >> 16)};
    device.SetRegisters(TEibConverter::HistoryRegister + 3 * entry, words);
}

bool TEibDevice::Answers(TFakeDevice&, const TFakeRequest& request)
{
    const bool write = request.Function == 6 || request.Function == 16;
    return !(write && request.Address == RefusedAddress);
}

void TEibDevice::BeforeAnswer(TFakeDevice& device, const TFakeRequest& request)
{
    const bool readsMode = request.Function == 3 && request.Address <= TEibConverter::ModeRegister &&
                           request.Address + request.Count > TEibConverter::ModeRegister;
    if (!readsMode)
        return;
    ++ModeReadCount;
    // With LagReads 3, the first two reads show the old mode and the third the new one.
    if (ModeAnswer == TMode::Lags && LagLeft > 0 && --LagLeft == 0)
        ReportedMode = WrittenMode;
    device.SetRegister(TEibConverter::ModeRegister, ReportedMode);
}

void TEibDevice::AfterWrite(TFakeDevice& device, int address, const std::vector<uint16_t>& values)
{
    const int last = address + int(values.size()) - 1;
    if (address <= TEibConverter::ModeRegister && last >= TEibConverter::ModeRegister) {
        WrittenMode = values[size_t(TEibConverter::ModeRegister - address)];
        // A lag of 0 is handled like Follows, because a countdown starting at 0 would not run.
        if (ModeAnswer == TMode::Follows || (ModeAnswer == TMode::Lags && LagReads == 0))
            ReportedMode = WrittenMode;
        else if (ModeAnswer == TMode::Lags)
            LagLeft = LagReads;
        // Puts the reported mode in the register in place of the written one, so a lagging or
        // sticking device shows its old mode.
        device.SetRegister(TEibConverter::ModeRegister, ReportedMode);
    }
    if (address <= TEibConverter::EraseRegister && last >= TEibConverter::EraseRegister &&
        values[size_t(TEibConverter::EraseRegister - address)] == 1) {
        const std::vector<uint16_t> blank(size_t(TEibConverter::ImageCapacity), 0xFFFF);
        device.SetRegisters(TEibConverter::ImageRegister, blank);
        // Has to follow the blanking, which would otherwise wipe the left-over value.
        if (LeftAddress >= 0)
            device.SetRegister(LeftAddress, LeftValue);
    }
}

TEibDevice& AddEibDevice(TFakeDevice& device, int typeCode)
{
    device.SetModel(typeCode);
    device.SetRestartRegister(TEibConverter::GatewayRestartRegister);
    const std::vector<uint16_t> blank(size_t(TEibConverter::ImageCapacity), 0xFFFF);
    device.SetRegisters(TEibConverter::ImageRegister, blank);
    return device.AddBehaviour<TEibDevice>();
}
