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
// The commissioning special commands act as IEC 62386-102/103 describe them: INITIALISE (all,
// without short address, one address), RANDOMISE (scripted random addresses), SEARCHADDRH/M/L,
// COMPARE, WITHDRAW, PROGRAM SHORT ADDRESS, VERIFY and QUERY SHORT ADDRESS, TERMINATE and, for
// the gear, PHYSICAL SELECTION (a test takes a lamp out with SelectPhysically).
// With a monitor source set, every frame on the line enters its record queue as a TX record
// and every answer as an 8-bit RX record (RX collision when several units answer).

#include "support/FakeGateway.h"

class TDaliMonitorSource;

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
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

        // Memory banks 0 and 1 (READ MEMORY LOCATION: bank in DTR1, location in DTR0, which
        // moves on after each read); a location of -1 or past the end gives no answer.
        std::array<std::vector<int>, 2> Banks;
        // The type ENABLE DEVICE TYPE named for the next command (-1 none): device-type
        // commands 224..254 act only right after it names the gear's own type.
        int EnabledType = -1;
        // The gateway's data mode of the gear, switched by 243 after ENABLE DEVICE TYPE of the
        // gear's own type (sent twice; DTR0 0 for 16-bit, 1 for 8-bit). In 16-bit mode the level
        // stores take DTR1:DTR0 and the level queries answer the high byte, leaving the low byte
        // in DTR0 for QUERY CONTENT DTR.
        bool Wide = false;
        std::map<uint8_t, uint16_t> WideLevels;  // by the query that answers them (161..164, 176..)
        // Device type 6 answers (IEC 62386-207): 237..241, 252..254.
        std::array<uint8_t, 8> Dt6{};
        // Device type 8 (IEC 62386-209): status bytes, and colours by colour index (0 x, 1 y,
        // 2 Tc in mirek, 3..8 primaries, 9..14 RGBWAF channels held as their high byte, 15 RGBWAF
        // control, 16 colour type), 0xFFFF MASK. The level queries choose which colour the report
        // selectors 224..240 give: -1 actual, 0..15 a scene, 16 power on, 17 system failure.
        uint8_t GearFeatures = 0, ColourStatus = 0, ColourTypeFeatures = 0, RgbwafControl = 0;
        using TColour = std::array<uint16_t, 17>;
        static TColour MaskColour() { TColour c; c.fill(0xFFFF); return c; }
        TColour ActualColour = MaskColour(), TemporaryColour = MaskColour(), PowerOnColour = MaskColour(),
                FailureColour = MaskColour();
        std::array<TColour, 16> SceneColour = [] { std::array<TColour, 16> a; a.fill(MaskColour()); return a; }();
        uint16_t TcCoolest = 0xFFFF, TcWarmest = 0xFFFF, TcPhysicalCoolest = 0xFFFF, TcPhysicalWarmest = 0xFFFF;
        int ReportState = -1;
        // Queries this gear leaves unanswered (a faulty gear of a test).
        std::vector<uint8_t> Unanswered;
        // Commissioning (IEC 62386-102 special commands): the 24-bit random and search addresses,
        // the initialisation state, withdrawal from the search, physical selection mode and
        // whether the installer has selected this gear's lamp. RANDOMISE takes the next scripted
        // address (the last one again when the script is used up).
        uint32_t RandomAddress = 0xFFFFFF, SearchAddress = 0xFFFFFF;
        std::deque<uint32_t> NextRandom;
        bool Initialising = false, Withdrawn = false, PhysicalSelection = false, Selected = false;
    };
    // One instance of a control device (IEC 62386-103) with the variables of its type: push
    // button 1 (part 301), absolute input 2 (302), occupancy sensor 3 (303), light sensor 4 (304).
    // Timer and hysteresis values are the raw bytes of the set commands.
    struct TInstance {
        uint8_t Type = 0;
        uint8_t Status = 0;            // bit 0 instance error, bit 1 instance active
        uint8_t Error = 0;
        uint8_t Resolution = 8;
        uint8_t Priority = 4;          // 2..5
        bool Enabled = true;
        uint8_t PrimaryGroup = 0xFF;   // 0..31, 0xFF none
        uint8_t Group1 = 0xFF, Group2 = 0xFF;
        uint8_t Scheme = 0;            // 0..4
        uint32_t Filter = 0xFFFFFF;    // 24 bits
        uint8_t ShortTimer = 25, ShortTimerMin = 10, DoubleTimer = 0, DoubleTimerMin = 10,
                RepeatTimer = 8, StuckTimer = 20;                     // type 1
        uint8_t DeadtimeTimer = 0, ReportTimer = 30, HoldTimer = 90; // types 2, 3, 4
        uint8_t Switch = 0;                                          // type 2
        uint8_t Hysteresis = 5, HysteresisMin = 10;                  // type 4
    };
    // One control device; 255 = no short address.
    struct TControlDevice {
        uint8_t ShortAddress = 255;
        uint8_t Status = 0;            // quiescent mode bit 1 and application active bit 3 follow
                                       // the commands
        uint8_t InstanceCount = 1;     // the answer of QUERY NUMBER OF INSTANCES
        uint8_t Capabilities = 0;      // bit 0 application controller, bit 1 instances present
        uint32_t Groups = 0;           // device groups 0..31
        uint8_t Dtr0 = 0, Dtr1 = 0, Dtr2 = 0;
        // Memory banks by number: entry 0 is the last accessible location, the vector holds
        // locations 0 up to it. A bank that is not here is not implemented.
        std::map<uint8_t, std::vector<uint8_t>> Banks;
        std::vector<TInstance> Instances;
        int Identifies = 0;            // IDENTIFY DEVICE commands that took effect
        // Whether the device answers a query (instance byte, opcode); unset: every query it knows.
        std::function<bool(uint8_t instanceByte, uint8_t opcode)> Answers;
        // Commissioning (IEC 62386-103), as for the gear.
        uint32_t RandomAddress = 0xFFFFFF, SearchAddress = 0xFFFFFF;
        std::deque<uint32_t> NextRandom;
        bool Initialising = false, Withdrawn = false;

        // Appends an instance of the type and counts it in InstanceCount.
        TInstance& AddInstance(uint8_t type);
        // Bank b with locations 1..last holding the values first, first + 1, ... (mod 256).
        void SetBank(uint8_t bank, uint8_t last, uint8_t first);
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
    // A copy of control device i as it stands now.
    TControlDevice Device(size_t i) const;
    // The installer takes gear i's lamp out of its socket: in physical selection mode that gear
    // alone answers and takes a programmed short address.
    void SelectPhysically(size_t i);
    // Changes gear or device i in place (the line's lock held).
    void EditGear(size_t i, const std::function<void(TGear&)>& edit);
    void EditDevice(size_t i, const std::function<void(TControlDevice&)>& edit);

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
    // Every slot of unit 1 answers that it holds no DALI-2 device ("#1,ERR:NO DALI20 DEVICE DATA").
    void ReplyNoDali2Devices();
    // The RD20D lines received.
    std::vector<std::string> DeviceTypeRequests() const;
    // The device-type table as the gateway keeps it: "CD20D" empties it ("#<unit>,OK"), each
    // "AD20D:<fields>" appends a slot ("#<unit>,OK:<slot>", at most 8) and "RD20D:<slot>" reads
    // one back as "#<unit>,D20DEVICE:I:<slot>=<fields>" once the table was written this way
    // (a reply set with SetDeviceTypeReply wins). "VERSION" answers "#<unit>,VERSION:5.0.0".
    std::vector<std::string> DeviceTypeTable() const;
    // An empty table, as after "CD20D": every slot reads back "ERR:NO DALI20 DEVICE DATA".
    void ClearDeviceTypeTable();
    // Every ASCII line received, in order, without its carriage return.
    std::vector<std::string> AsciiLines() const;
    // The reply to the next line that starts with "#<unit>," + command (instead of the table's),
    // once; an empty reply is none.
    void ScriptAsciiReply(const std::string& command, const std::string& reply);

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
    // One addressed command or level reaching a control gear (DaliGear.cpp).
    static void GearFrame(TGear& gear, uint8_t addressByte, uint8_t data, bool twice, std::vector<uint8_t>& answers);
    static void GearCommand(TGear& gear, uint8_t addressByte, uint8_t data, bool twice, std::vector<uint8_t>& answers);
    // A commissioning special command (address bytes 0xA1..0xBD) to every gear (DaliGear.cpp);
    // false for an address byte that is not one.
    bool GearSpecial(uint8_t addressByte, uint8_t data, bool twice, std::vector<uint8_t>& answers);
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
    std::vector<std::string> TypeTable;
    bool TypeTableWritten = false;
    std::vector<std::string> Lines;
    std::vector<std::pair<std::string, std::string>> ScriptedAscii;
};

// A query of the simulated line that answers one byte field of a gear, device or instance.
template <class TOwner> struct TDaliFieldQuery {
    uint8_t Opcode;
    uint8_t TOwner::*Field;
};

// A RANDOMISE: the next scripted random address, the last one again when the script is used up.
inline uint32_t NextRandomAddress(std::deque<uint32_t>& script, uint32_t current)
{
    if (script.empty())
        return current;
    const uint32_t next = script.front() & 0xFFFFFF;
    if (script.size() > 1)
        script.pop_front();
    return next;
}

// One byte of the search address a gear or device compares its random address with.
template <class TUnit> void SetSearchByte(TUnit& unit, int shift, uint8_t data)
{
    unit.SearchAddress = (unit.SearchAddress & ~(0xFFu << shift)) | uint32_t(data) << shift;
}
