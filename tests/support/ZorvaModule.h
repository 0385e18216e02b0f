#pragma once

// The 12-input/8-relay module as a device of the fake gateway: it identifies as type code 4,
// keeps its input and output states in holding registers 100..103 and switches relay output o
// when 1 or 0 is written to register 12 + o (bit o of the output-state word 101). Every other
// command register (pulses 200.., jalousies 300.., fan coils 400..) only takes the value.
//
//   TFakeGateway gateway(TFakeLink::ModbusTcp);
//   TZorvaModule& module = AddZorvaModule(gateway.Unit());
//   module.SetStates(gateway.Unit(), {0x0801, 0x0081, 0x1234, 0x0002});

#include "support/FakeGateway.h"

#include <array>
#include <cstdint>

class TZorvaModule : public TFakeDeviceBehaviour {
public:
    static constexpr int StateRegister = 100;   // inputs, outputs, (unused), greyed outputs
    static constexpr int OutputRegister = 12;    // 12..19: output o on (1) or off (0)

    // The four state words as the module reports them.
    static void SetStates(TFakeDevice& device, const std::array<uint16_t, 4>& words);
    static std::array<uint16_t, 4> States(const TFakeDevice& device);

    void AfterWrite(TFakeDevice& device, int address, const std::vector<uint16_t>& values) override;
};

// Makes the device a 12-input/8-relay module: identification of type code 4, all states 0.
TZorvaModule& AddZorvaModule(TFakeDevice& device);
