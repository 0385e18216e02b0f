#pragma once

// A DALI line behind a fake gateway: the gateway's command registers turn writes into forward
// frames on the line, simulated control gear (IEC 62386-102) and control devices
// (IEC 62386-103) act on them, and the answer registers serve the backward frame.
//
//   TFakeGateway gateway;
//   gateway.Unit().SetModel(127, 0x5000);
//   TDaliBus& bus = gateway.Unit().AddBehaviour<TDaliBus>();
//   bus.AddGear(5).ActualLevel = 100;
//
// Registers: 510/520/530 + r take (address << 8) + level or command for a short address, a
// group or broadcast (r 0 level, 1 sent once, 2 sent twice); 541/542 a raw 16-bit frame once or
// twice; 10020/10021 and 10022/10023 a raw 24-bit frame (bits 23-16, bits 15-0) once or twice.
// The register written holds 0x8000 from the write on (541/542 for 24-bit frames) until the
// backward frame arrives after the answer delay: a byte from one answering unit, a collision
// word when several answer, 0x8000 when none does. Configuration commands take effect only when
// the gateway sends them twice. 10094..10099 take a raw frame of any bit count (value bits
// 15-0 .. 63-48, then the count in 10098 for once or in 10099 for twice); 16- and 24-bit ones
// reach the units and are answered in 541/542, others only go over the line.
// With a monitor source set, every frame on the line enters its record queue as a TX record
// and every answer as an 8-bit RX record (RX collision when several units answer).

#include "support/FakeGateway.h"

class TDaliMonitorSource;

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <mutex>
#include <optional>
#include <vector>

class TDaliBus : public TFakeDeviceBehaviour {
public:
    // One control gear; 255 = no short address.
    struct TGear {
        uint8_t ShortAddress = 255;
        uint8_t ActualLevel = 254;
        uint8_t PhysicalMin = 1, MinLevel = 1, MaxLevel = 254, PowerOnLevel = 254, SystemFailureLevel = 254;
        uint8_t FadeTime = 0, FadeRate = 7;
        uint8_t DeviceType = 6;
        uint8_t Status = 0;
        uint16_t Groups = 0;
        std::array<uint8_t, 16> Scene{255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255};
        uint8_t Dtr0 = 0, Dtr1 = 0, Dtr2 = 0;
    };
    // One control device; 255 = no short address.
    struct TControlDevice {
        uint8_t ShortAddress = 255;
        uint8_t Status = 0;
        uint8_t InstanceCount = 1;
        uint8_t Dtr0 = 0;
    };
    // A forward frame as it went over the line.
    struct TFrame {
        int Bits;       // 16 or 24, or the count of a raw frame of any length
        uint32_t Value;
        bool operator==(const TFrame&) const = default;
    };

    TGear& AddGear(uint8_t shortAddress);
    TControlDevice& AddDevice(uint8_t shortAddress);
    // A copy of gear i as it stands now.
    TGear Gear(size_t i) const;

    // Every forward frame, in order (a frame sent twice appears twice).
    std::vector<TFrame> Frames() const;
    void ClearFrames();
    // Reads of the answer registers.
    int AnswerReads() const;
    // The gateway's frame record that the line feeds (nullptr: none).
    void SetMonitor(TDaliMonitorSource* monitor);

    // The backward frame appears this long (program clock) after the write; until then 0x8000.
    void SetAnswerDelay(int milliseconds);
    // The word the answer register holds when several units answer (0x10FF by default; 0x20FF
    // or a garbled byte as gateways may report it).
    void SetSeveralAnswersWord(uint16_t word);
    // The next command's answer word whatever the line does (e.g. 0x20FF), once.
    void ScriptNextAnswer(uint16_t word);

    // The gateway's DALI-2 device-type table: the reply line to "#<unit>,RD20D:<slot>" (without
    // its carriage return); a slot without one gets no reply.
    void SetDeviceTypeReply(int slot, const std::string& reply);
    // The RD20D lines received.
    std::vector<std::string> DeviceTypeRequests() const;

    void BeforeAnswer(TFakeDevice& device, const TFakeRequest& request) override;
    std::optional<std::string> AsciiLine(TFakeDevice& device, const std::string& line) override;

private:
    struct TPending {
        uint16_t Word = 0x8000;
        double ReadyAt = 0;  // program clock, seconds
    };
    // The answer of one frame: the backward frames of every unit it reaches.
    std::vector<uint8_t> Frame16(uint16_t frame, bool twice);
    std::vector<uint8_t> Frame24(uint32_t frame, bool twice);
    void Deliver(int answerRegister, const std::vector<uint8_t>& answers);
    void Written(int address, const std::vector<uint16_t>& values);
    void WrittenNBit(const std::vector<uint16_t>& values);
    // Hands the frames logged since the last call to the monitor source.
    void FlushToMonitor();

    mutable std::mutex Lock;
    std::deque<TGear> Gears;
    std::deque<TControlDevice> Devices;
    std::vector<TFrame> Log;
    TDaliMonitorSource* Monitor = nullptr;
    size_t MonitorSeen = 0; // Log entries the monitor has had
    std::array<TPending, 3 * 3 + 3> Pending{}; // 510..512, 520..522, 530..532, 540..542
    int Reads = 0;
    int DelayMs = 0;
    uint16_t SeveralWord = 0x10FF;
    std::optional<uint16_t> Scripted;
    std::map<int, std::string> TypeReplies;
    std::vector<std::string> TypeRequests;
};
