#pragma once

// The EIB gateway as a device of the fake gateway: mode register 46001, erase at 46002 over the
// image area 40000..45121, values from 200, history at 0..47, restarts counted at 46000.
//
//   TFakeGateway gateway;
//   TEibDevice& eib = AddEibDevice(gateway.Unit());   // identifies as type code 5
//   eib.SetModeAnswer(TEibDevice::TMode::Sticks);      // never reports the mode written
//   eib.LeaveAfterErase(40100, 0x1234);               // one register the erase misses
//
// Scripting is done before the converter talks to the device.

#include "support/FakeGateway.h"

#include <atomic>
#include <cstdint>
#include <span>

class TEibDevice : public TFakeDeviceBehaviour {
public:
    enum class TMode {
        Follows, // 46001 reads back what was written at once
        Lags,    // ... after a number of reads of the old mode
        Sticks,  // ... never: it keeps the old mode
    };

    void SetModeAnswer(TMode mode, int lagReads = 0);
    // After an erase this register holds this value instead of 0xFFFF.
    void LeaveAfterErase(int address, uint16_t value);
    // Writes starting at this register get no answer and change nothing.
    void RefuseWritesAt(int address);
    // Reads of the mode register so far.
    int ModeReads() const { return ModeReadCount; }

    // One history entry (0..15) in the device's map.
    static void SetHistoryEntry(TFakeDevice& device, int entry, uint16_t address, uint32_t value);

    bool Answers(TFakeDevice& device, const TFakeRequest& request) override;
    void BeforeAnswer(TFakeDevice& device, const TFakeRequest& request) override;
    void AfterWrite(TFakeDevice& device, int address, const std::vector<uint16_t>& values) override;

private:
    TMode ModeAnswer = TMode::Follows;
    int LagReads = 0;
    int LagLeft = 0;
    uint16_t ReportedMode = 0;
    uint16_t WrittenMode = 0;
    int LeftAddress = -1;
    uint16_t LeftValue = 0;
    int RefusedAddress = -1;
    std::atomic<int> ModeReadCount{0};
};

// Makes the device an EIB gateway (type code 5 unless given): identification, restart register
// 46000, an erased image area and the behaviour above.
TEibDevice& AddEibDevice(TFakeDevice& device, int typeCode = 5);
