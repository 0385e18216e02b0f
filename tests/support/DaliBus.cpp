/*
 * Simulates a DALI line behind a fake gateway: register writes become DALI frames, simulated gear
 * and control devices act on them, and a later read finds the resulting answer word. A write
 * passes from BeforeAnswer through Written to Frame16 or Frame24, which log the frame and gather
 * answers, and then to Deliver, which files the answer under its register with the time it becomes
 * readable. AsciiLine serves the gateway's text commands from separate tables. BeforeAnswer and
 * AsciiLine take Lock; the helpers behind BeforeAnswer rely on it being held.
 */
#include "support/DaliBus.h"

#include "support/DaliMonitorSource.h"

#include "platform/Clock.h"
#include "support/DaliControlDevice.h"

namespace {

constexpr uint16_t NoAnswer = 0x8000;

double Now() { return ClockSeconds(); }

} // namespace

// The lock covers only the insertion. Changes through the returned reference happen outside it;
// once requests are running, EditGear makes them under the lock.
TDaliBus::TGear& TDaliBus::AddGear(uint8_t shortAddress)
{
    std::lock_guard guard(Lock);
    Gears.emplace_back();
    Gears.back().ShortAddress = shortAddress;
    return Gears.back();
}

TDaliBus::TControlDevice& TDaliBus::AddDevice(uint8_t shortAddress)
{
    std::lock_guard guard(Lock);
    Devices.emplace_back();
    Devices.back().ShortAddress = shortAddress;
    return Devices.back();
}

TDaliBus::TGear TDaliBus::Gear(size_t i) const
{
    std::lock_guard guard(Lock);
    return Gears.at(i);
}

TDaliBus::TControlDevice TDaliBus::Device(size_t i) const
{
    std::lock_guard guard(Lock);
    return Devices.at(i);
}

void TDaliBus::SelectPhysically(size_t i)
{
    std::lock_guard guard(Lock);
    for (size_t k = 0; k < Gears.size(); ++k)
        Gears[k].Selected = k == i;
}

void TDaliBus::EditGear(size_t i, const std::function<void(TGear&)>& edit)
{
    std::lock_guard guard(Lock);
    edit(Gears.at(i));
}

void TDaliBus::EditDevice(size_t i, const std::function<void(TControlDevice&)>& edit)
{
    std::lock_guard guard(Lock);
    edit(Devices.at(i));
}

std::vector<TDaliBus::TFrame> TDaliBus::Frames() const
{
    std::lock_guard guard(Lock);
    return Log;
}

void TDaliBus::ClearFrames()
{
    std::lock_guard guard(Lock);
    Log.clear();
    // MonitorSeen is an index into Log, so it must go back with it; a stale 5 would keep the next
    // five frames from the monitor.
    MonitorSeen = 0;
}

int TDaliBus::AnswerReads() const
{
    std::lock_guard guard(Lock);
    return Reads;
}

void TDaliBus::SetAnswerDelay(int milliseconds)
{
    std::lock_guard guard(Lock);
    DelayMs = milliseconds;
}

void TDaliBus::SetSeveralAnswersWord(uint16_t word)
{
    std::lock_guard guard(Lock);
    SeveralWord = word;
}

void TDaliBus::ScriptNextAnswer(uint16_t word)
{
    std::lock_guard guard(Lock);
    Scripted = word;
}

void TDaliBus::BeforeAnswer(TFakeDevice& device, const TFakeRequest& request)
{
    std::lock_guard guard(Lock);
    if (request.Function == 6 || request.Function == 16) {
        Written(request.Address, request.Values);
        // Deliver has already passed on the frames it handled; this catches those of other
        // lengths, which WrittenNBit logs without calling Deliver.
        FlushToMonitor();
        return;
    }
    if (request.Function != 3)
        return;
    // Serve the answer words of the registers asked for; the map holds what was last written.
    for (int a = request.Address; a < request.Address + request.Count; ++a) {
        // Registers 510 to 542 form four blocks of three: 532 gives block 2, offset 2 and so
        // Pending[8]. Registers between the blocks, such as 513, are skipped.
        const int block = a / 10 - 51, offset = a % 10;
        if (a < 510 || a > 542 || block > 3 || offset > 2)
            continue;
        const TPending& pending = Pending[size_t(block * 3 + offset)];
        ++Reads;
        device.SetRegister(a, Now() >= pending.ReadyAt ? pending.Word : NoAnswer);
    }
}

void TDaliBus::Written(int address, const std::vector<uint16_t>& values)
{
    if (values.empty())
        return;
    if (address == 10094 && values.size() >= 6)
        return WrittenNBit(values);
    // 24-bit frames: two registers at 10020 (once) or 10022 (twice); answered in 541/542.
    if ((address == 10020 || address == 10022) && values.size() >= 2) {
        const bool twice = address == 10022;
        Deliver(twice ? 542 : 541, Frame24(uint32_t(values[0] & 0xFF) << 16 | values[1], twice));
        return;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        const int reg = address + int(i);
        const int block = reg / 10 - 51, offset = reg % 10;
        if (reg < 510 || reg > 542 || block > 3 || offset > 2)
            continue;
        const uint16_t word = values[i];
        const bool twice = offset == 2;
        uint16_t frame;
        if (block == 3) {
            frame = word;  // raw frame as it stands
        } else {
            // The gateway forms the address byte: 2A (+1 for a command), 0x80 + 2G, 0xFE.
            const uint8_t selector = offset == 0 ? 0 : 1;
            const uint8_t target = uint8_t(word >> 8);
            const uint8_t addressByte = block == 0 ? uint8_t((target & 0x3F) << 1)
                                        : block == 1 ? uint8_t(0x80 | (target & 0x0F) << 1)
                                                     : uint8_t(0xFE);
            // Register 511 with 0x05A0 gives address byte 0x0A, selector 1 and the frame 0x0BA0;
            // register 520 with 0x0380 gives 0x8680.
            frame = uint16_t((addressByte | selector) << 8 | (word & 0xFF));
        }
        Deliver(reg, Frame16(frame, twice));
    }
}

void TDaliBus::WrittenNBit(const std::vector<uint16_t>& values)
{
    // A zero in values[4] means the frame goes out twice and its length stands in values[5];
    // otherwise values[4] is the length. The frame's low word comes first.
    const bool twice = values[4] == 0;
    const int bits = twice ? values[5] : values[4];
    const uint64_t frame = uint64_t(values[3]) << 48 | uint64_t(values[2]) << 32
                           | uint64_t(values[1]) << 16 | values[0];
    if (bits == 16)
        return Deliver(twice ? 542 : 541, Frame16(uint16_t(frame), twice));
    if (bits == 24)
        return Deliver(twice ? 542 : 541, Frame24(uint32_t(frame & 0xFFFFFF), twice));
    // No unit understands a frame of another length; it still goes over the line.
    for (int i = 0; i < (twice ? 2 : 1); ++i)
        Log.push_back({bits, uint32_t(frame)});
}

void TDaliBus::SetMonitor(TDaliMonitorSource* monitor)
{
    std::lock_guard guard(Lock);
    Monitor = monitor;
    MonitorSeen = Log.size();
}

// No frame is passed on twice: MonitorSeen marks how far the monitor has got. Observed runs with
// Lock held.
void TDaliBus::FlushToMonitor()
{
    if (!Monitor)
        return;
    for (; MonitorSeen < Log.size(); ++MonitorSeen)
        Monitor->Observed(1, uint16_t(Log[MonitorSeen].Bits), Log[MonitorSeen].Value);
}

// The caller has run Frame16 or Frame24 to build `answers`, so the frame is already in Log, twice
// for one sent twice.
void TDaliBus::Deliver(int answerRegister, const std::vector<uint8_t>& answers)
{
    // The monitor sees the forward frame before its answer.
    FlushToMonitor();
    // Observed takes 2 for one answer and 3 for several, shown as 0xFF. The monitor gets the
    // units' own answers even when a scripted word replaces them below.
    if (Monitor && !answers.empty())
        Monitor->Observed(answers.size() == 1 ? 2 : 3, 8, answers.size() == 1 ? answers[0] : 0xFF);
    TPending& pending = Pending[size_t((answerRegister / 10 - 51) * 3 + answerRegister % 10)];
    // Reads before this moment give NoAnswer: with DelayMs at 50 the word shows 0.05 s after the
    // write.
    pending.ReadyAt = Now() + DelayMs / 1000.0;
    if (Scripted) {
        pending.Word = *Scripted;
        Scripted.reset();
    } else if (answers.empty()) {
        pending.Word = NoAnswer;
    } else if (answers.size() == 1) {
        pending.Word = answers[0];
    } else {
        pending.Word = SeveralWord;
    }
}

std::vector<uint8_t> TDaliBus::Frame16(uint16_t frame, bool twice)
{
    Log.push_back({16, frame});
    if (twice)
        Log.push_back({16, frame});
    const uint8_t addressByte = uint8_t(frame >> 8), data = uint8_t(frame & 0xFF);
    std::vector<uint8_t> answers;

    // Special commands: the data registers, then the commissioning commands (DaliGear.cpp).
    const std::pair<uint8_t, uint8_t TGear::*> dataRegisters[] = {
        {0xA3, &TGear::Dtr0}, {0xC3, &TGear::Dtr1}, {0xC5, &TGear::Dtr2}};
    for (const auto& [special, field] : dataRegisters)
        if (addressByte == special) {
            for (TGear& gear : Gears)
                gear.*field = data;
            // Returning here skips the EnabledType reset at the end, so loading a data register
            // between 0xC1 and its command keeps the enabled type.
            return answers;
        }
    if (GearSpecial(addressByte, data, twice, answers))
        return answers;
    if (addressByte == 0xC1) {
        for (TGear& gear : Gears)
            gear.EnabledType = data;
        return answers;
    }
    // The remaining special commands address no gear and leave EnabledType alone.
    if (addressByte >= 0xA0 && addressByte <= 0xCB)
        return answers;

    for (TGear& gear : Gears) {
        const uint8_t a = addressByte >> 1;
        // Below 0x80 the byte holds a short address, below 0xA0 a group, from 0xFC a broadcast;
        // 0xCC to 0xFB reach nobody. So 0x0B means address 5, and 0x87 means group 3, tested as
        // bit 3 of Groups.
        const bool reached = (addressByte & 0x80) == 0 ? a == gear.ShortAddress
                             : addressByte < 0xA0     ? (gear.Groups >> (a & 0x0F)) & 1
                                                      : addressByte >= 0xFC;
        if (!reached)
            continue;
        GearFrame(gear, addressByte, data, twice, answers);
    }
    // ENABLE DEVICE TYPE holds for the one command that follows it.
    for (TGear& gear : Gears)
        gear.EnabledType = -1;
    return answers;
}

std::vector<uint8_t> TDaliBus::Frame24(uint32_t frame, bool twice)
{
    Log.push_back({24, frame});
    if (twice)
        Log.push_back({24, frame});
    return ControlDeviceFrame(Devices, frame, twice);
}

void TDaliBus::SetDeviceTypeReply(int slot, const std::string& reply)
{
    std::lock_guard guard(Lock);
    TypeReplies[slot] = reply;
}

void TDaliBus::ReplyNoDali2Devices()
{
    for (int slot = 1; slot <= 8; ++slot)
        SetDeviceTypeReply(slot, "#1,ERR:NO DALI20 DEVICE DATA");
}

std::vector<std::string> TDaliBus::DeviceTypeRequests() const
{
    std::lock_guard guard(Lock);
    return TypeRequests;
}

std::vector<std::string> TDaliBus::DeviceTypeTable() const
{
    std::lock_guard guard(Lock);
    return TypeTable;
}

void TDaliBus::ClearDeviceTypeTable()
{
    std::lock_guard guard(Lock);
    TypeTable.clear();
    // Marks the empty table as known, so that RD20D answers with an error instead of silence.
    TypeTableWritten = true;
}

std::vector<std::string> TDaliBus::AsciiLines() const
{
    std::lock_guard guard(Lock);
    return Lines;
}

void TDaliBus::ScriptAsciiReply(const std::string& command, const std::string& reply)
{
    std::lock_guard guard(Lock);
    ScriptedAscii.emplace_back(command, reply);
}

std::optional<std::string> TDaliBus::AsciiLine(TFakeDevice& device, const std::string& line)
{
    std::lock_guard guard(Lock);
    // The comma is part of the match, so unit 1 does not take a line for #12. Lines for other
    // units are neither logged nor answered.
    const std::string unit = "#" + std::to_string(device.UnitAddress()) + ",";
    if (line.rfind(unit, 0) != 0)
        return std::nullopt;
    Lines.push_back(line);
    const std::string command = line.substr(unit.size());
    // The first script whose command is a prefix of this one is used up, before any regular
    // handling; an empty reply means the unit stays silent.
    for (auto s = ScriptedAscii.begin(); s != ScriptedAscii.end(); ++s)
        if (command.rfind(s->first, 0) == 0) {
            const std::string reply = s->second;
            ScriptedAscii.erase(s);
            if (reply.empty())
                return std::nullopt;
            return reply;
        }
    if (command == "VERSION")
        return unit + "VERSION:5.0.0";
    if (command == "CD20D") {
        TypeTable.clear();
        TypeTableWritten = true;
        return unit + "OK";
    }
    if (command.rfind("AD20D:", 0) == 0) {
        if (TypeTable.size() >= 8)
            return unit + "ERR:TABLE FULL";
        TypeTable.push_back(command.substr(6));
        return unit + "OK:" + std::to_string(TypeTable.size());
    }
    if (command.rfind("RD20D:", 0) != 0)
        return std::nullopt;
    TypeRequests.push_back(line);
    const int slot = std::atoi(command.c_str() + 6);
    // A reply set for the slot goes out as it stands, unit prefix included, and wins over the
    // table.
    const auto reply = TypeReplies.find(slot);
    if (reply != TypeReplies.end())
        return reply->second;
    if (!TypeTableWritten)
        return std::nullopt;
    // Text that is no number becomes slot 0 through atoi and gets the error too. A row starting
    // with this pair of values counts as an empty slot.
    if (slot < 1 || size_t(slot) > TypeTable.size() || TypeTable[size_t(slot - 1)].rfind("0x00000000,0xFFFFFFFF", 0) == 0)
        return unit + "ERR:NO DALI20 DEVICE DATA";
    return unit + "D20DEVICE:I:" + std::to_string(slot) + "=" + TypeTable[size_t(slot - 1)];
}
