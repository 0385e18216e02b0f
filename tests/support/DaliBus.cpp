#include "support/DaliBus.h"

#include "support/DaliMonitorSource.h"

#include "platform/Clock.h"

namespace {

constexpr uint16_t NoAnswer = 0x8000;
constexpr uint8_t Yes = 0xFF;

// Queries of control gear that answer one field (IEC 62386-102).
struct TGearQuery {
    uint8_t Opcode;
    uint8_t TDaliBus::TGear::*Field;
};
constexpr TGearQuery GearQueries[] = {
    {144, &TDaliBus::TGear::Status},       {152, &TDaliBus::TGear::Dtr0},
    {153, &TDaliBus::TGear::DeviceType},   {154, &TDaliBus::TGear::PhysicalMin},
    {156, &TDaliBus::TGear::Dtr1},         {157, &TDaliBus::TGear::Dtr2},
    {160, &TDaliBus::TGear::ActualLevel},  {161, &TDaliBus::TGear::MaxLevel},
    {162, &TDaliBus::TGear::MinLevel},     {163, &TDaliBus::TGear::PowerOnLevel},
    {164, &TDaliBus::TGear::SystemFailureLevel},
};

// Configuration commands that store DTR0 into one field; like all of 32..129 they act only when
// received twice.
constexpr TGearQuery GearStores[] = {
    {42, &TDaliBus::TGear::MaxLevel},     {43, &TDaliBus::TGear::MinLevel},
    {44, &TDaliBus::TGear::SystemFailureLevel}, {45, &TDaliBus::TGear::PowerOnLevel},
    {46, &TDaliBus::TGear::FadeTime},     {47, &TDaliBus::TGear::FadeRate},
};

bool IsConfigurationCommand(uint8_t opcode) { return opcode >= 32 && opcode <= 129; }

// Control device queries (IEC 62386-103), instance byte 0xFE.
struct TDeviceQuery {
    uint8_t Opcode;
    uint8_t TDaliBus::TControlDevice::*Field;
};
constexpr TDeviceQuery DeviceQueries[] = {
    {0x30, &TDaliBus::TControlDevice::Status},
    {0x35, &TDaliBus::TControlDevice::InstanceCount},
    {0x36, &TDaliBus::TControlDevice::Dtr0},
};

double Now() { return ClockSeconds(); }

} // namespace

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

std::vector<TDaliBus::TFrame> TDaliBus::Frames() const
{
    std::lock_guard guard(Lock);
    return Log;
}

void TDaliBus::ClearFrames()
{
    std::lock_guard guard(Lock);
    Log.clear();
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
        FlushToMonitor();
        return;
    }
    if (request.Function != 3)
        return;
    // Serve the answer words of the registers asked for; the map holds what was last written.
    for (int a = request.Address; a < request.Address + request.Count; ++a) {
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
            frame = uint16_t((addressByte | selector) << 8 | (word & 0xFF));
        }
        Deliver(reg, Frame16(frame, twice));
    }
}

void TDaliBus::WrittenNBit(const std::vector<uint16_t>& values)
{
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

void TDaliBus::FlushToMonitor()
{
    if (!Monitor)
        return;
    for (; MonitorSeen < Log.size(); ++MonitorSeen)
        Monitor->Observed(1, uint16_t(Log[MonitorSeen].Bits), Log[MonitorSeen].Value);
}

void TDaliBus::Deliver(int answerRegister, const std::vector<uint8_t>& answers)
{
    // The monitor sees the forward frame before its answer.
    FlushToMonitor();
    if (Monitor && !answers.empty())
        Monitor->Observed(answers.size() == 1 ? 2 : 3, 8, answers.size() == 1 ? answers[0] : 0xFF);
    TPending& pending = Pending[size_t((answerRegister / 10 - 51) * 3 + answerRegister % 10)];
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

    // Special commands: the data registers (more come with the commissioning simulators).
    const std::pair<uint8_t, uint8_t TGear::*> dataRegisters[] = {
        {0xA3, &TGear::Dtr0}, {0xC3, &TGear::Dtr1}, {0xC5, &TGear::Dtr2}};
    for (const auto& [special, field] : dataRegisters)
        if (addressByte == special) {
            for (TGear& gear : Gears)
                gear.*field = data;
            return answers;
        }
    if (addressByte >= 0xA0 && addressByte <= 0xCB)
        return answers;

    for (TGear& gear : Gears) {
        const uint8_t a = addressByte >> 1;
        const bool reached = (addressByte & 0x80) == 0 ? a == gear.ShortAddress
                             : addressByte < 0xA0     ? (gear.Groups >> (a & 0x0F)) & 1
                                                      : addressByte >= 0xFC;
        if (!reached)
            continue;
        if ((addressByte & 1) == 0) {
            if (data != 0xFF)
                gear.ActualLevel = data;
            continue;
        }
        if (IsConfigurationCommand(data) && !twice)
            continue;
        if (data == 0) {
            gear.ActualLevel = 0;
        } else if (data == 5) {
            gear.ActualLevel = gear.MaxLevel;
        } else if (data == 6) {
            gear.ActualLevel = gear.MinLevel;
        } else if (data >= 16 && data <= 31) {
            if (gear.Scene[data - 16] != 255)
                gear.ActualLevel = gear.Scene[data - 16];
        } else if (data >= 64 && data <= 79) {
            gear.Scene[data - 64] = gear.Dtr0;
        } else if (data >= 80 && data <= 95) {
            gear.Scene[data - 80] = 255;
        } else if (data >= 96 && data <= 111) {
            gear.Groups |= uint16_t(1u << (data - 96));
        } else if (data >= 112 && data <= 127) {
            gear.Groups &= uint16_t(~(1u << (data - 112)));
        } else if (data == 128) {
            gear.ShortAddress = gear.Dtr0 == 0xFF ? 255 : uint8_t((gear.Dtr0 >> 1) & 0x3F);
        } else if (data == 145) {
            answers.push_back(Yes);
        } else if (data == 165) {
            answers.push_back(uint8_t(gear.FadeTime << 4 | (gear.FadeRate & 0x0F)));
        } else if (data >= 176 && data <= 191) {
            answers.push_back(gear.Scene[data - 176]);
        } else if (data == 192 || data == 193) {
            answers.push_back(uint8_t(gear.Groups >> (data == 192 ? 0 : 8)));
        } else {
            for (const auto& store : GearStores)
                if (store.Opcode == data)
                    gear.*store.Field = gear.Dtr0;
            for (const auto& query : GearQueries)
                if (query.Opcode == data)
                    answers.push_back(gear.*query.Field);
        }
    }
    return answers;
}

std::vector<uint8_t> TDaliBus::Frame24(uint32_t frame, bool twice)
{
    Log.push_back({24, frame});
    if (twice)
        Log.push_back({24, frame});
    const uint8_t addressByte = uint8_t(frame >> 16), instance = uint8_t(frame >> 8), opcode = uint8_t(frame);
    std::vector<uint8_t> answers;
    if (addressByte == 0xC1) {
        if (instance == 0x30) // DTR0
            for (TControlDevice& device : Devices)
                device.Dtr0 = opcode;
        return answers;
    }
    if (instance != 0xFE)
        return answers;
    for (TControlDevice& device : Devices) {
        const bool reached = addressByte == 0xFF || addressByte == 0xFD
                             || ((addressByte & 0x81) == 0x01 && (addressByte >> 1) == device.ShortAddress);
        if (!reached)
            continue;
        for (const auto& query : DeviceQueries)
            if (query.Opcode == opcode)
                answers.push_back(device.*query.Field);
    }
    return answers;
}

void TDaliBus::SetDeviceTypeReply(int slot, const std::string& reply)
{
    std::lock_guard guard(Lock);
    TypeReplies[slot] = reply;
}

std::vector<std::string> TDaliBus::DeviceTypeRequests() const
{
    std::lock_guard guard(Lock);
    return TypeRequests;
}

std::optional<std::string> TDaliBus::AsciiLine(TFakeDevice& device, const std::string& line)
{
    std::lock_guard guard(Lock);
    const std::string prefix = "#" + std::to_string(device.UnitAddress()) + ",RD20D:";
    if (line.rfind(prefix, 0) != 0)
        return std::nullopt;
    TypeRequests.push_back(line);
    const auto reply = TypeReplies.find(std::atoi(line.c_str() + prefix.size()));
    if (reply == TypeReplies.end())
        return std::nullopt;
    return reply->second;
}
