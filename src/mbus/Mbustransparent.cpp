// The transparent M-Bus channel of the gateways: link frames written into holding registers,
// the transfer triggered at 7000 and the meter's answer read back, and the meter exchanges of
// EN 13757-2 built on it (link reset, REQ_UD2 with its frame-count bit, selection, application
// reset, address change, whole readouts).

#include "mbus/Mbusconverter.h"

#include "comm/Commflags.h"
#include "comm/Serialport.h"
#include "comm/Trace.h"
#include "comm/Uipulse.h"
#include "mbus/Mbusfamily.h"
#include "mbus/Mbusparser.h"
#include "mbus/Mbusrecord.h"
#include "platform/Exception.h"
#include "platform/Lookup.h"
#include "platform/Sleep.h"

#include <array>
#include <span>

namespace {

// Writing 1 here starts the transfer of the frame already placed in the registers behind it, and a
// later read of 0 tells TransferDone that the transfer has ended.
constexpr int TriggerRegister = 7000;
// Counts bytes, not registers. SendChannelFrame writes the length and the data words in one block
// from here, so the first data word lands in DataRegister.
constexpr int LengthRegister = 7001;
constexpr int DataRegister = 7002;
// A long frame is at most 4 + 255 + 2 bytes; two stray bytes before it still fit.
constexpr int LongestAnswer = 263;
// The older gateways are not asked for a length, so the whole area is read: (263 + 1) / 2 = 132
// registers, or 264 bytes.
constexpr int OlderAnswerRegisters = (LongestAnswer + 1) / 2;

// Registers written after the length, whatever the frame's own length.
struct TFrameLayoutRow {
    // Matched against the integer value of TChannelFrame. SendChannelFrame relies on finding a
    // row, so a new frame kind needs one here.
    int Kind;
    // Counts 16-bit registers: 10 of them carry 20 bytes, and what the frame leaves unused goes
    // out as zeros.
    int Registers;
};
constexpr TFrameLayoutRow FrameLayout[] = {
    {0, 10}, // short frame (SND_NKE, REQ_UD2)
    {1, 10}, // application reset
    {2, 20}, // selection by secondary address
    {3, 12}, // primary-address change
};

enum TAnswerCheck { acNone, acAckAfterReset, acAck, acLongFrame };
struct TControlCheckRow {
    uint8_t Control;
    TAnswerCheck Check;
};
// Maps the control field of the last request to the answer that ProcessAnswer accepts. A control
// field without a row is treated as acNone, and then no answer is accepted.
constexpr TControlCheckRow ControlChecks[] = {
    {0x40, acAckAfterReset}, {0x53, acAck}, {0x73, acAck}, {0x5B, acLongFrame}, {0x7B, acLongFrame},
};

struct TNewerTimingRow {
    uint8_t First, Last;
    int TotalMs;
};
// First and Last are inclusive baud codes. A code above 9 has no row and keeps the 1500 ms default
// set in RequestUserData.
constexpr TNewerTimingRow NewerTiming[] = {
    {0, 0, 10000}, {1, 2, 5000}, {3, 3, 2500}, {4, 9, 1500},
};

struct TOlderTimingRow {
    uint8_t First, Last;
    int TotalMs;
    // Shortest time that must pass before an empty data register counts as silence and ends a try
    // ahead of TotalMs.
    int QuietMs;
};
// The last row runs to 255, so every one-byte baud code finds its times here.
constexpr TOlderTimingRow OlderTiming[] = {
    {0, 0, 10000, 1150}, {1, 1, 5000, 600}, {2, 2, 2500, 325}, {3, 3, 1500, 188},
    {4, 4, 700, 119},    {5, 5, 400, 85},   {6, 6, 200, 68},   {7, 255, 1500, 188},
};

// Gives two upper-case digits and a space per byte, so 0x68 0x0A becomes "68 0A ". A count beyond
// the vector is cut to its size.
QString HexList(const std::vector<uint8_t>& bytes, size_t count)
{
    QString text;
    for (size_t i = 0; i < count && i < bytes.size(); ++i)
        text += QStringLiteral("%1 ").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

bool AnyNonZero(const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes)
        if (b)
            return true;
    return false;
}

// Identification digits (BCD, F a wildcard digit) against a meter's number.
bool MatchesPattern(uint32_t pattern, uint32_t id)
{
    // Goes from the lowest digit up. Pattern FFFF1234 accepts 56781234, because the four upper
    // digits are skipped, but refuses 56781235 at shift 0.
    for (int shift = 0; shift < 32; shift += 4) {
        const uint32_t digit = (pattern >> shift) & 0xF;
        if (digit != 0xF && digit != ((id >> shift) & 0xF))
            return false;
    }
    return true;
}

} // namespace

void TMBusConverter::Trace(const QString& text)
{
    WriteTraceLine(MBusTraceModule, text);
}

// The build callback fills the zeroed buffer and returns the frame's length in bytes. Sending
// takes two writes, first length and data, then the trigger, and the result tells which of them
// failed. Done means only that the gateway took both writes; the meter's answer has to be fetched
// separately.
template <typename Build>
TMBusConverter::TChannelWrite TMBusConverter::SendChannelFrame(TChannelFrame kind, Build build)
{
    const auto* row = FindRow(FrameLayout, int(kind), &TFrameLayoutRow::Kind);
    std::vector<uint8_t> bytes(size_t(row->Registers) * 2, 0);
    const uint16_t length = build(std::span<uint8_t>(bytes));
    std::vector<uint16_t> words(size_t(row->Registers));
    // The first byte of each pair goes into the low half of the register: 0x10, 0x7B becomes
    // 0x7B10. ReadChannelAnswer undoes the same order.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    ClearTxRegisters();
    PushTxRegister(length);
    PushTxRegisters(words);
    if (!WriteRegisters(LengthRegister))
        return TChannelWrite::LengthFailed;
    // The trigger is written only after length and data have been accepted; otherwise the gateway
    // could send whatever the registers held before.
    ClearTxRegisters();
    PushTxRegister(1);
    if (!WriteRegisters(TriggerRegister))
        return TChannelWrite::TriggerFailed;
    return TChannelWrite::Done;
}

// A failed read counts as not done, so callers keep polling until their own deadline. The register
// is popped only after a successful read.
bool TMBusConverter::TransferDone()
{
    ClearRxRegisters();
    return ReadHoldingRegisters(TriggerRegister, 1) && PopRxRegister() == 0;
}

// Returns on completion or at the deadline without telling which; callers find out by looking for
// an answer. The register is polled at least once, since it is asked before the deadline is.
void TMBusConverter::WaitForTransfer(int milliseconds)
{
    TTimeout deadline;
    deadline.SetDuration(uint64_t(milliseconds));
    deadline.Start();
    while (!TransferDone() && !deadline.Expired()) {
        ProcessPendingMessages();
        Sleep(10);
    }
}

// Fetches the raw answer bytes without judging them. The newer group reports a length and gets
// exactly that many bytes, while the others get the full fixed area including whatever follows the
// frame. After false the vector may already be resized, so its content must not be used.
bool TMBusConverter::ReadChannelAnswer(std::vector<uint8_t>& bytes)
{
    bytes.clear();
    ClearRxRegisters();
    int registers = OlderAnswerRegisters;
    if (IsNewerGroup()) {
        if (!ReadHoldingRegisters(LengthRegister, 1))
            return false;
        const int length = PopRxRegister();
        // Zero means that no answer has arrived yet, which lets RequestUserData go on polling.
        if (length == 0)
            return false;
        // A length beyond any link frame is a fault of the gateway, not an answer to read.
        if (length > LongestAnswer) {
            Trace(QStringLiteral("RX FRAME:LEN:%1:TOO LONG-IGNORED!").arg(length));
            return false;
        }
        // Rounds up for odd lengths: 7 bytes need 4 registers, which yield 8 bytes, and the copy
        // at the end drops the eighth.
        registers = (length + 1) / 2;
        bytes.resize(size_t(length));
    } else {
        // Without a length, a first data register of zero is the sign that nothing has arrived.
        if (!ReadHoldingRegisters(DataRegister, 1) || PopRxRegister() == 0)
            return false;
        bytes.resize(size_t(registers) * 2);
    }
    ClearRxRegisters();
    if (!ReadHoldingRegisters(DataRegister, registers))
        return false;
    std::vector<uint8_t> area(size_t(registers) * 2);
    for (int i = 0; i < registers; ++i) {
        const uint16_t word = PopRxRegister();
        area[size_t(2 * i)] = uint8_t(word);
        area[size_t(2 * i + 1)] = uint8_t(word >> 8);
    }
    std::copy(area.begin(), area.begin() + ptrdiff_t(bytes.size()), bytes.begin());
    return true;
}

// Keeps an answer of another meter from being taken for the requested one. Addresses up to 250
// must match the sender, and 253 is checked by the identification number against the pattern last
// selected.
bool TMBusConverter::FromAddressedMeter(const std::vector<uint8_t>& bytes)
{
    // Reading past the end gives 0, so a truncated answer fails the comparisons instead of running
    // out of bounds.
    auto at = [&](size_t i) -> uint8_t { return i < bytes.size() ? bytes[i] : 0; };
    // The frame may follow up to two stray bytes, as the parser allows.
    size_t start = 0;
    // A long frame starts 68 L L 68, followed by control field, address and CI field, so these sit
    // at start + 4, + 5 and + 6. Offset 2 is assumed when 0 and 1 don't fit; the parser still has
    // to accept the frame afterwards.
    if (!(at(0) == 0x68 && at(3) == 0x68))
        start = at(1) == 0x68 && at(4) == 0x68 ? 1 : 2;
    const uint8_t sender = at(start + 5);
    if (RequestAddress <= 250) {
        if (sender == RequestAddress)
            return true;
        Trace(QStringLiteral("RX LONG FRAME:ANSWER FROM ADDRESS %1 TO REQUEST AT %2-IGNORED!")
                  .arg(sender)
                  .arg(RequestAddress));
        return false;
    }
    // The remaining addresses name no single meter: 254, for instance, is answered by whichever
    // meter is connected. There is nothing to compare.
    if (RequestAddress != 253)
        return true;
    // The identification number arrives lowest byte first: 78 56 34 12 gives 0x12345678.
    const uint32_t id = uint32_t(at(start + 7)) | (uint32_t(at(start + 8)) << 8) |
                        (uint32_t(at(start + 9)) << 16) | (uint32_t(at(start + 10)) << 24);
    // Only a variable data answer (CI field 0x72) carries the identification number at this place,
    // so other answers to 253 are refused.
    if (at(start + 6) == 0x72 && MatchesPattern(SelectedPattern, id))
        return true;
    Trace(QStringLiteral("RX LONG FRAME:ANSWER NOT FROM THE SELECTED METER %1-IGNORED!")
              .arg(SelectedPattern, 8, 16, QLatin1Char('0'))
              .toUpper());
    return false;
}

// LastControlField decides what counts as a good answer, so each sender sets it before its frame
// goes out. False covers no answer yet, a wrong answer and a foreign meter alike, and callers may
// simply try again.
bool TMBusConverter::ProcessAnswer()
{
    std::vector<uint8_t> bytes;
    if (!ReadChannelAnswer(bytes))
        return false;
    if (IsNewerGroup())
        Trace(QStringLiteral("RX FRAME:LEN:%1:").arg(bytes.size()) + HexList(bytes, bytes.size()));
    if (AnyNonZero(bytes))
        Trace(QStringLiteral("ProcessAnswer:%1:").arg(bytes.size()) + HexList(bytes, bytes.size()));
    const auto* row = FindRow(ControlChecks, LastControlField, &TControlCheckRow::Control);
    const int length = int(bytes.size());
    switch (row ? row->Check : acNone) {
    case acAckAfterReset:
        // Set before the acknowledgement is checked, so it takes effect even when the check fails.
        GlobalMBusParser.BlockCounter = 1;
        return GlobalMBusParser.CheckAck(bytes.data(), length) == 1;
    case acAck:
        return GlobalMBusParser.CheckAck(bytes.data(), length) == 1;
    case acLongFrame:
        // The sender is checked first, so a foreign meter's frame never gets to ParseLongFrame,
        // whose header and records ReadMeter uses later.
        return FromAddressedMeter(bytes) && GlobalMBusParser.ParseLongFrame(bytes.data(), length) == 1;
    case acNone:
        break;
    }
    return false;
}

// Classifies whatever came back, regardless of LastControlField and of the sender: 0 for no
// answer, 1 for a valid long frame, 2 for an acknowledgement and 3 for other bytes.
int TMBusConverter::CheckAnswer()
{
    std::vector<uint8_t> bytes;
    if (!ReadChannelAnswer(bytes))
        return 0;
    if (IsNewerGroup() || AnyNonZero(bytes))
        Trace(QStringLiteral("CheckAnswer:%1:").arg(bytes.size()) + HexList(bytes, bytes.size()));
    const int length = int(bytes.size());
    if (GlobalMBusParser.ParseLongFrame(bytes.data(), length) == 1)
        return 1;
    if (GlobalMBusParser.CheckAck(bytes.data(), length) == 1)
        return 2;
    auto at = [&](size_t i) -> uint8_t { return i < bytes.size() ? bytes[i] : 0; };
    // A lone first byte followed by four zeros, or three leading zeros, still counts as no answer:
    // 10 00 00 00 00 gives 0, while 00 00 68 gives 3.
    if ((at(0) != 0xE5 && !at(1) && !at(2) && !at(3) && !at(4)) || (!at(0) && !at(1) && !at(2)))
        return 0;
    return 3;
}

// Sends the link reset until it is acknowledged. A failed register write uses up a try as well.
bool TMBusConverter::SendSlaveInit(uint8_t address, int tries)
{
    // Makes ProcessAnswer expect an acknowledgement and makes the next RequestUserData start again
    // with 0x7B.
    LastControlField = 0x40;
    for (int t = 0; t < tries; ++t) {
        if (IsNewerGroup())
            Trace(QStringLiteral("MBUS:SEND SLAVE INIT"));
        const auto sent = SendChannelFrame(TChannelFrame::Short, [&](std::span<uint8_t> buffer) {
            return GlobalMBusParser.BuildShortFrame(buffer, 0x40, address);
        });
        if (sent != TChannelWrite::Done)
            continue;
        WaitForTransfer(1000);
        if (ProcessAnswer())
            return true;
    }
    return false;
}

// Asks for one telegram and leaves it parsed in GlobalMBusParser when it returns true. One total
// deadline per try covers both the transfer and the wait for the answer.
bool TMBusConverter::RequestUserData(uint8_t address, int tries)
{
    // The frame-count bit toggles per request so that the meter can tell a repeat from the
    // request for its next telegram; every try of this request repeats the same bit.
    const uint8_t control = LastControlField == 0x40 ? 0x7B : uint8_t(LastControlField ^ 0x20);
    // After a reset the requests carry 0x7B, 0x5B, 0x7B and so on, as 0x7B ^ 0x20 = 0x5B. The
    // field is stored once, outside the loop of tries, so that repeats don't toggle it.
    LastControlField = control;
    RequestAddress = address;
    int totalMs = 1500;
    int quietMs = 188;
    if (IsNewerGroup()) {
        if (const auto* row = FindRange(NewerTiming, MBusBaudCode, &TNewerTimingRow::First, &TNewerTimingRow::Last))
            totalMs = row->TotalMs;
    } else if (const auto* row = FindRange(OlderTiming, MBusBaudCode, &TOlderTimingRow::First, &TOlderTimingRow::Last)) {
        totalMs = row->TotalMs;
        quietMs = row->QuietMs;
    }
    ClearRxRegisters();
    bool lastTryTimedOut = false;
    for (int remaining = tries; remaining >= 1; --remaining) {
        lastTryTimedOut = false;
        Trace(QStringLiteral("MBUS read %1...").arg(remaining));
        if (IsNewerGroup())
            Trace(QStringLiteral("MBUS:SEND SELECT REQUEST UD2"));
        const auto sent = SendChannelFrame(TChannelFrame::Short, [&](std::span<uint8_t> buffer) {
            return GlobalMBusParser.BuildShortFrame(buffer, control, address);
        });
        if (sent == TChannelWrite::LengthFailed) {
            Trace(QStringLiteral("WRITE HOLDING REGISTER 7001 failed!"));
            continue;
        }
        if (sent == TChannelWrite::TriggerFailed) {
            Trace(QStringLiteral("WRITE HOLDING REGISTER 7000 failed!"));
            continue;
        }
        TTimeout total;
        total.SetDuration(uint64_t(totalMs));
        total.Start();
        if (IsNewerGroup()) {
            while (!TransferDone() && !total.Expired())
                ProcessPendingMessages();
            Trace(QStringLiteral("Answer ready!"));
            // A refused or incomplete answer doesn't end the try; the registers are read again
            // until the total time is up.
            while (!total.Expired()) {
                if (ProcessAnswer()) {
                    Trace(QStringLiteral("Answer OK!"));
                    return true;
                }
                ProcessPendingMessages();
            }
            lastTryTimedOut = true;
            continue;
        }
        TTimeout quiet;
        // Starts together with the total time, before the transfer is waited for, so a slow
        // transfer uses up part of it.
        quiet.SetDuration(uint64_t(quietMs));
        quiet.Start();
        while (!TransferDone() && !total.Expired()) {
            ProcessPendingMessages();
            Sleep(10);
        }
        bool silent = false;
        while (!total.Expired() && !silent) {
            if (ProcessAnswer()) {
                Trace(QStringLiteral("Answer OK!"));
                return true;
            }
            ClearRxRegisters();
            const bool empty = ReadHoldingRegisters(DataRegister, 1) && PopRxRegister() == 0;
            // Both conditions are needed: an empty register early on may only mean that the meter
            // hasn't answered yet. A failed read is not taken as empty, so polling goes on.
            silent = empty && quiet.Expired();
            ProcessPendingMessages();
            Sleep(10);
        }
        // Reached after each unanswered try, the last one included, but not after a failed
        // register write, which goes straight to the next try.
        Sleep(1000);
    }
    // In the newer group a last try that failed on a register write has already been traced as
    // such, so no timeout is reported for it.
    if (!IsNewerGroup() || lastTryTimedOut)
        Trace(QStringLiteral("Timeout!"));
    return false;
}

// Selects a meter by its secondary address and waits for the acknowledgement. The selected meter
// is then reached at address 253.
bool TMBusConverter::SelectSecondary(uint32_t identification, uint32_t high, int tries)
{
    LastControlField = 0x53;
    // Kept for FromAddressedMeter, which compares later answers at address 253 with it.
    SelectedPattern = identification;
    const uint64_t pattern = uint64_t(identification) | (uint64_t(high) << 32);
    for (int t = 0; t < tries; ++t) {
        if (IsNewerGroup())
            Trace(QStringLiteral("MBUS:SEND SELECT SECONDARY"));
        const auto sent = SendChannelFrame(TChannelFrame::Selection, [&](std::span<uint8_t> buffer) {
            return GlobalMBusParser.BuildSecondaryAddressFrame(buffer, pattern);
        });
        if (sent != TChannelWrite::Done)
            continue;
        WaitForTransfer(3000);
        if (ProcessAnswer())
            return true;
    }
    return false;
}

// Sends a single selection with F digits allowed in the pattern. True says only that the frame was
// handed over; the answer is left in the registers for the caller to examine.
bool TMBusConverter::SendSelectWildcard(uint32_t pattern)
{
    LastControlField = 0x73;
    SelectedPattern = pattern;
    if (IsNewerGroup())
        Trace(QStringLiteral("MBUS:SEND SELECT SECONDARY"));
    // With the upper half all ones, manufacturer, version and medium are wildcards, and the
    // identification digits alone decide.
    const uint64_t frame = uint64_t(pattern) | (uint64_t(0xFFFFFFFFu) << 32);
    const auto sent = SendChannelFrame(TChannelFrame::Selection, [&](std::span<uint8_t> buffer) {
        return GlobalMBusParser.BuildSecondaryAddressFrame(buffer, frame);
    });
    if (sent != TChannelWrite::Done)
        return false;
    WaitForTransfer(1000);
    return true;
}

void TMBusConverter::SendApplicationReset(uint8_t address)
{
    LastControlField = 0x40;
    Trace(QStringLiteral("MBUS:SEND APPLICATION RESET"));
    const auto sent = SendChannelFrame(TChannelFrame::ApplicationReset, [&](std::span<uint8_t> buffer) {
        return GlobalMBusParser.BuildApplicationResetFrame(buffer, address);
    });
    // The newer group pauses 100 ms only after an acknowledgement. The other branch waits a full
    // second before polling and another at the end, even if the write failed. Neither reports the
    // result to the caller.
    if (IsNewerGroup()) {
        if (sent != TChannelWrite::Done)
            return;
        WaitForTransfer(1000);
        if (ProcessAnswer())
            Sleep(100);
        return;
    }
    if (sent == TChannelWrite::Done) {
        Sleep(1000);
        WaitForTransfer(1000);
        ProcessAnswer();
    }
    Sleep(1000);
}

// Needs a valid meter index, since the meter is used at once. Failure is reported by throwing,
// whichever step went wrong.
void TMBusConverter::ChangePrimaryAddress(int meterIndex)
{
    const TMBusMeter& meter = *Meters.GetMeter(meterIndex);
    const QString digits = meter.GetSecondaryAddressText();
    DoStatus(QStringLiteral("Selecting meter with secondary address ") + digits + QStringLiteral("..."), 500);
    // The low 32 bits of the secondary address are the identification number, the high 32 bits the
    // rest.
    bool ok = SelectSecondary(uint32_t(meter.SecondaryAddress), uint32_t(meter.SecondaryAddress >> 32), 3);
    if (ok) {
        DoStatus(QStringLiteral("Changing primary address of meter with secondary address %1 to %2...")
                     .arg(digits)
                     .arg(meter.PrimaryAddress),
                 750);
        if (IsNewerGroup())
            Trace(QStringLiteral("MBUS:SEND ADDRESS CHANGE"));
        // Address 253 reaches the meter just selected, so this must follow a successful selection.
        // LastControlField is still 0x53 from there, which makes ProcessAnswer expect an
        // acknowledgement.
        const auto sent = SendChannelFrame(TChannelFrame::AddressChange, [&](std::span<uint8_t> buffer) {
            return GlobalMBusParser.BuildAddressChangeFrame(buffer, 253, meter.PrimaryAddress);
        });
        ok = sent == TChannelWrite::Done;
        if (ok) {
            WaitForTransfer(3000);
            ok = ProcessAnswer();
        }
    }
    if (!ok)
        throw Exception(QStringLiteral("Couldn't change address of meter with secondary address %1!").arg(digits));
    DoStatus(QStringLiteral("Changed primary address successfully!"), 1000);
}

// Resets the link, collects telegrams until none is announced and turns the records into
// datapoints. The result points to ScratchMeter, which the converter owns and the next readout
// overwrites, so callers must copy what they want to keep. Any failure gives nullptr.
TMBusMeter* TMBusConverter::ReadMeter(uint8_t address, int resetTries, int requestTries, bool refuseConfigured)
{
    if (!SendSlaveInit(address, resetTries))
        return nullptr;
    LastControlField = 0x40;
    GlobalMBusParser.ClearRecords();
    int telegrams = 0;
    for (;;) {
        if (IsNewerGroup())
            Sleep(25);
        if (!RequestUserData(address, requestTries)) {
            // The telegram before announced more records: a readout cut short is not the meter's,
            // however the wait for the rest ended.
            if (telegrams > 0) {
                Trace(QStringLiteral("READ METER:TELEGRAM %1 MISSING-READOUT REFUSED!").arg(telegrams + 1));
                return nullptr;
            }
            break;
        }
        ++telegrams;
        if (IsNewerGroup() && refuseConfigured && Meters.ContainsId(GlobalMBusParser.Id)) {
            Trace(QStringLiteral("SCAN METER:METER ALREADY ADDED-IGNORED!"));
            return nullptr;
        }
        // The last record tells whether another telegram follows; a telegram without records ends
        // the readout.
        const int records = GlobalMBusParser.RecordCount();
        if (records == 0 || GlobalMBusParser.GetRecord(records - 1).LastInTelegram != 0)
            break;
        // A meter that always announces more records would keep the readout going for ever.
        if (telegrams >= MaxReadoutTelegrams) {
            Trace(QStringLiteral("READ METER:MORE THAN %1 TELEGRAMS-READOUT REFUSED!").arg(MaxReadoutTelegrams));
            return nullptr;
        }
        ProcessPendingMessages();
        // Checked only between telegrams, so a running request finishes first. An aborted readout
        // returns nothing rather than a partial meter.
        if (AbortRequested) {
            Trace(QStringLiteral("READ METER:ABORTED!"));
            return nullptr;
        }
    }
    // Without an accepted telegram the parser still holds an earlier meter's header.
    if (telegrams == 0)
        return nullptr;
    if (!ScratchMeter)
        ScratchMeter = std::make_unique<TMBusMeter>();
    TMBusMeter& meter = *ScratchMeter;
    meter.Datapoints.Clear();
    meter.PrimaryAddress = address;
    meter.SecondaryAddress = GlobalMBusParser.GetSecondaryAddress();
    if (IsNewerGroup()) {
        meter.Manufacturer = QString::fromLatin1(GlobalMBusParser.ManufacturerText);
        meter.Status = GlobalMBusParser.Status;
        meter.AddressMode = 0;
    }
    // Counts only the records kept, so skipped kinds leave no gaps in the datapoint numbering.
    int16_t index = 0;
    for (int r = 0; r < GlobalMBusParser.RecordCount(); ++r) {
        const TVariableDataBlock& record = GlobalMBusParser.GetRecord(r);
        if (record.RecordKind != rkDataRecord && record.RecordKind != rkManufacturerBlock)
            continue;
        FillDatapointFromRecord(*meter.Datapoints.AddDatapoint(index++), record);
    }
    return &meter;
}
