/*
 * Simulates a gateway that carries M-Bus frames between Modbus registers and a set of simulated
 * meters. AfterWrite looks at what the master wrote and starts a mode change, an erase, a transfer
 * or a commit. A transfer unpacks the frame from the data registers, takes a scripted answer or
 * asks the meters through BusAnswer, and packs the result into the same registers. BeforeAnswer
 * then decides, by counting reads, when the master sees the trigger cleared and a new mode
 * confirmed. BusLock guards the meters, the scripted answers and the recorded frames.
 */
#include "support/MbusGateway.h"

#include <algorithm>
#include <vector>

namespace {

// The word of a write that lands on a register, or -1.
int WrittenAt(int address, const std::vector<uint16_t>& values, int target)
{
    // A write of 3 words at 100 covers target 102 with offset 2. A word is at most 65535, so -1
    // can't be mistaken for one.
    const int offset = target - address;
    return offset >= 0 && offset < int(values.size()) ? values[size_t(offset)] : -1;
}

uint8_t Sum(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    uint8_t sum = 0;
    for (size_t i = from; i < to; ++i)
        sum = uint8_t(sum + bytes[i]);
    return sum;
}

// A long frame of the bytes from C onward, checksum and stop byte added.
std::vector<uint8_t> LongFrame(const std::vector<uint8_t>& body)
{
    // The length stands twice in one byte each, so a body may have at most 255 bytes; 3 body bytes
    // make a frame of 9.
    std::vector<uint8_t> frame{0x68, uint8_t(body.size()), uint8_t(body.size()), 0x68};
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(Sum(body, 0, body.size()));
    frame.push_back(0x16);
    return frame;
}

// A digit F in the pattern matches any digit: 0x1234FFFF fits 0x12345678. An F in the id is no
// wildcard.
bool MatchesDigits(uint32_t pattern, uint32_t id)
{
    for (int shift = 0; shift < 32; shift += 4) {
        const uint32_t digit = (pattern >> shift) & 0xF;
        if (digit != 0xF && digit != ((id >> shift) & 0xF))
            return false;
    }
    return true;
}

// Overwrites bytes already there, low byte first, so the caller sizes the vector: 0x12345678 with
// count 4 becomes 78 56 34 12.
void PutLe(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

} // namespace

TSimMeter TSimMeter::Make(uint8_t primary, uint64_t secondary, const std::vector<std::vector<uint8_t>>& records)
{
    TSimMeter meter;
    meter.Primary = primary;
    // The secondary address is packed from the low end: 32 bits id, 16 manufacturer, 8 version, 8
    // medium. SecondaryAddress puts it together the same way.
    meter.Id = uint32_t(secondary);
    meter.Manufacturer = uint16_t(secondary >> 32);
    meter.Version = uint8_t(secondary >> 48);
    meter.Medium = uint8_t(secondary >> 56);
    for (size_t t = 0; t < records.size(); ++t) {
        std::vector<uint8_t> data(13, 0);
        data[0] = 0x72;
        PutLe(data, 1, meter.Id, 4);
        PutLe(data, 5, meter.Manufacturer, 2);
        data[7] = meter.Version;
        data[8] = meter.Medium;
        data[9] = uint8_t(t); // access number
        data.insert(data.end(), records[t].begin(), records[t].end());
        // Each telegram but the last ends in 0x1F, M-Bus's sign that more records follow; of three
        // telegrams the first two carry it.
        if (t + 1 < records.size())
            data.push_back(0x1F);
        meter.UserData.push_back(data);
    }
    return meter;
}

TSimMeter TSimMeter::FromFrame(const std::vector<uint8_t>& frame)
{
    TSimMeter meter;
    const size_t l = frame.at(1);
    meter.Primary = frame.at(5);
    // The length counts from byte 4, so the user data ends at 4 + l, before checksum and stop
    // byte: with l = 15 it is bytes 6 to 18. The frame must be whole; its checksum is not looked
    // at.
    meter.UserData.emplace_back(frame.begin() + 6, frame.begin() + 4 + ptrdiff_t(l));
    const auto& d = meter.UserData.front();
    if (d.size() >= 9 && d[0] == 0x72) {
        meter.Id = uint32_t(d[1] | (d[2] << 8) | (d[3] << 16) | (uint32_t(d[4]) << 24));
        meter.Manufacturer = uint16_t(d[5] | (d[6] << 8));
        meter.Version = d[7];
        meter.Medium = d[8];
    }
    return meter;
}

uint64_t TSimMeter::SecondaryAddress() const
{
    return uint64_t(Id) | (uint64_t(Manufacturer) << 32) | (uint64_t(Version) << 48) | (uint64_t(Medium) << 56);
}

void TMBusGatewayModel::AddMeter(const TSimMeter& meter)
{
    std::lock_guard lock(BusLock);
    Meters.push_back(meter);
}

TSimMeter TMBusGatewayModel::Meter(int index) const
{
    std::lock_guard lock(BusLock);
    return Meters.at(size_t(index));
}

void TMBusGatewayModel::ScriptAnswers(std::vector<std::vector<uint8_t>> answers)
{
    std::lock_guard lock(BusLock);
    Scripted = std::move(answers);
}

std::vector<std::vector<uint8_t>> TMBusGatewayModel::Frames() const
{
    std::lock_guard lock(BusLock);
    return Received;
}

int TMBusGatewayModel::Transfers() const
{
    return int(Frames().size());
}

// Called with BusLock held. Collects what each addressed meter would send, then merges it as one
// bus would carry it. An empty result is silence, which a frame with a wrong length or checksum
// also gets.
std::vector<uint8_t> TMBusGatewayModel::BusAnswer(const std::vector<uint8_t>& frame)
{
    std::vector<std::vector<uint8_t>> answers;
    auto addressed = [&](const TSimMeter& m, uint8_t a) { return a == 253 ? m.Selected : a == m.Primary; };
    const uint8_t ack = 0xE5;
    if (frame.size() == 5 && frame[0] == 0x10 && frame[4] == 0x16 && Sum(frame, 1, 3) == frame[3]) {
        const uint8_t c = frame[1];
        const uint8_t a = frame[2];
        for (TSimMeter& m : Meters) {
            if (!addressed(m, a) || m.Fault == TSimMeter::TFault::Silent)
                continue;
            if (c == 0x40) {
                // With no last telegram, the next request starts at the first one whatever its
                // frame count bit is.
                m.LastTelegram = -1;
                m.NextTelegram = 0;
                m.LastFcb = 0;
                answers.push_back({ack});
            } else if ((c & 0xCF) == 0x4B && (c & 0x10) && m.Fault != TSimMeter::TFault::AckOnly && !m.UserData.empty()) {
                const int fcb = (c >> 5) & 1;
                int t = m.LastTelegram;
                // A changed frame count bit asks for the next telegram, the same bit for a repeat.
                // With two telegrams after a reset, 0x7B gives telegram 0, 0x7B again repeats it,
                // 0x5B gives telegram 1, and 0x7B wraps round to 0.
                if (fcb != m.LastFcb || t < 0) {
                    t = m.NextTelegram;
                    m.NextTelegram = (t + 1) % int(m.UserData.size());
                }
                if (m.Fault == TSimMeter::TFault::Stalls && t > 0)
                    continue;
                m.LastTelegram = t;
                m.LastFcb = fcb;
                std::vector<uint8_t> body{0x08, m.Primary};
                if (m.Fault == TSimMeter::TFault::ForeignAddress)
                    body[1] = uint8_t(m.Primary + 1);
                std::vector<uint8_t> data = m.UserData[size_t(t)];
                if (m.Fault == TSimMeter::TFault::ForeignId && data.size() > 4 && data[0] == 0x72)
                    data[1] ^= 0x11;
                body.insert(body.end(), data.begin(), data.end());
                answers.push_back(LongFrame(body));
            }
        }
    } else if (frame.size() >= 9 && frame[0] == 0x68 && frame[3] == 0x68 && frame[1] == frame[2] &&
               frame.size() == size_t(frame[1]) + 6 && Sum(frame, 4, 4 + frame[1]) == frame[4 + frame[1]]) {
        const uint8_t a = frame[5];
        const uint8_t ci = frame[6];
        if (a == 253 && ci == 0x52 && frame.size() == 17) {
            const uint32_t id = uint32_t(frame[7] | (frame[8] << 8) | (frame[9] << 16) | (uint32_t(frame[10]) << 24));
            const uint16_t man = uint16_t(frame[11] | (frame[12] << 8));
            for (TSimMeter& m : Meters) {
                // Set for every meter, so a new selection also drops those that no longer match. A
                // silent meter is selected too but does not acknowledge.
                m.Selected = MatchesDigits(id, m.Id) && (man == 0xFFFF || man == m.Manufacturer) &&
                             (frame[13] == 0xFF || frame[13] == m.Version) &&
                             (frame[14] == 0xFF || frame[14] == m.Medium);
                if (m.Selected && m.Fault != TSimMeter::TFault::Silent)
                    answers.push_back({ack});
            }
        } else {
            for (TSimMeter& m : Meters) {
                if (!addressed(m, a) || m.Fault == TSimMeter::TFault::Silent)
                    continue;
                if (ci == 0x50) {
                    m.NextTelegram = 0;
                    m.LastTelegram = -1;
                    answers.push_back({ack});
                } else if (ci == 0x51 && frame.size() == 12 && frame[7] == 0x01 && frame[8] == 0x7A) {
                    // Later answers carry the new address at once, as the frame is built from
                    // Primary and not from stored bytes.
                    m.Primary = frame[9];
                    answers.push_back({ack});
                }
            }
        }
    }
    if (answers.empty())
        return {};
    if (answers.size() == 1)
        return answers.front();
    // Several meters at once: acknowledges run one after the other, telegrams overlay.
    bool allAcks = true;
    for (const auto& a : answers)
        allAcks = allAcks && a.size() == 1;
    // Seven meters acknowledging give 5 bytes, the most returned here.
    if (allAcks)
        return std::vector<uint8_t>(std::min<size_t>(answers.size(), 5), ack);
    std::vector<uint8_t> garbled;
    for (const auto& a : answers) {
        // Shorter telegrams count as zeros past their end; bytes 0x12 and 0x21 at one place become
        // 0x33, so the checksum will hardly fit.
        garbled.resize(std::max(garbled.size(), a.size()), 0);
        for (size_t i = 0; i < a.size(); ++i)
            garbled[i] |= a[i];
    }
    return garbled;
}

void TMBusGatewayModel::Transfer(TFakeDevice& device)
{
    const int length = device.Registers(LengthRegister, 1)[0];
    // Two bytes share a word, the low one first: 5 bytes take 3 words, and the word 0x6810 holds
    // 0x10, then 0x68.
    const std::vector<uint16_t> words = device.Registers(DataRegister, (length + 1) / 2);
    std::vector<uint8_t> frame;
    for (int i = 0; i < length; ++i)
        frame.push_back(uint8_t(words[size_t(i / 2)] >> (8 * (i % 2))));
    std::vector<uint8_t> answer;
    int answerLength = -1;
    {
        std::lock_guard lock(BusLock);
        Received.push_back(frame);
        if (!Scripted.empty()) {
            answer = Scripted.front();
            Scripted.erase(Scripted.begin());
        } else {
            answer = BusAnswer(frame);
        }
        // Takes the forced length and leaves -1 behind, so it holds for one transfer only.
        std::swap(answerLength, ForcedLength);
    }
    // All 140 words are written each time, so nothing of the request or an older answer stays
    // behind a short one; bytes past 280 are dropped.
    std::vector<uint16_t> area(140, 0);
    for (size_t i = 0; i < answer.size() && i / 2 < area.size(); ++i)
        area[i / 2] = uint16_t(area[i / 2] | (answer[i] << (8 * (i % 2))));
    device.SetRegisters(DataRegister, area);
    if (Newer)
        device.SetRegister(LengthRegister, uint16_t(answerLength >= 0 ? answerLength : int(answer.size())));
    TriggerReads = 0;
    TriggerPending = true;
    // With 1 the first read must already see 0, so it is cleared now. A higher number leaves it to
    // BeforeAnswer; with 0 it stays set.
    if (TriggerClearRead == 1) {
        device.SetRegister(TriggerRegister, 0);
        TriggerPending = false;
    }
}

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
        // Free slots are skipped, not taken as the end, so used slots may have gaps between them.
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
    // The sum covers the whole slot table, free slots included, and the datapoints packed behind
    // it. It is stored low word first: 0x00012345 becomes 0x2345, 0x0001.
    const int words = MeterSlots * SlotWords + datapoints * DatapointWords;
    uint32_t sum = 0;
    for (uint16_t w : device.Registers(NewerImageStart, words))
        sum += w;
    device.SetRegisters(CommitRegister, std::vector<uint16_t>{uint16_t(sum), uint16_t(sum >> 16)});
}

void TMBusGatewayModel::BeforeAnswer(TFakeDevice& device, const TFakeRequest& request)
{
    if (request.Function == 3 && TriggerPending && request.Address <= TriggerRegister &&
        TriggerRegister < request.Address + request.Count) {
        if (TriggerClearRead > 0 && ++TriggerReads >= TriggerClearRead) {
            device.SetRegister(TriggerRegister, 0);
            TriggerPending = false;
        }
    }
    if (request.Function != 3 || ModeRegister < request.Address || ModeRegister >= request.Address + request.Count)
        return;
    ++Reads;
    // Reads are counted from the last mode write: with ConfirmOnRead 3, two reads show the old
    // mode and the third the new one. With 0 the change is never confirmed.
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
        // Puts the old mode back over the written word, so the master can't take its own write for
        // a confirmation.
        device.SetRegister(ModeRegister, CurrentMode);
    }
    // Each register is tested by itself: one write that spans several starts all their actions, in
    // this order.
    if (WrittenAt(address, values, EraseRegister) == 1)
        Erase(device);
    if (WrittenAt(address, values, TriggerRegister) == 1)
        Transfer(device);
    // Only a single word 1 commits; a longer write that starts at this register is plain data.
    if (Newer && address == CommitRegister && values.size() == 1 && values[0] == 1)
        Commit(device);
}
