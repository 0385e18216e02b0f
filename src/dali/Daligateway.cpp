// The DALI gateway's open and close with its settings read back, its DALI-2 device-type table,
// and the DALI frames written to its command registers and polled from its answer registers.
#include "dali/Daliconverter.h"

#include "dali/Dali2slots.h"

#include "comm/Trace.h"
#include "dali/Dalifamily.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Sleep.h"

#include <array>
#include <optional>

namespace {

// Where each destination's commands are written and its answers read.
struct TDestinationRow {
    int CommandBase;
    int AnswerBase;
};

// The destination number is the row index: 0 short address, 1 group, 2 broadcast, so the order of
// the rows must not change. 24-bit frames have a command base of their own, but their answers come
// back in the registers of the raw 16-bit frame.
constexpr TDestinationRow DestinationRows[] = {
    {DaliShortCommandRegister, DaliShortCommandRegister},
    {DaliGroupCommandRegister, DaliGroupCommandRegister},
    {DaliBroadcastCommandRegister, DaliBroadcastCommandRegister},
    {DaliFrameRegister, DaliFrameRegister},
    {DaliFrame24Register, DaliFrameRegister},
};
constexpr DaliDestination RawFrame = 3;
constexpr DaliDestination RawFrame24 = 4;

// The older gateways know no 24-bit frames.
bool ValidDestination(DaliDestination dest)
{
    return dest < std::size(DestinationRows) && (dest != RawFrame24 || Edition().HasDali2Devices);
}

void DaliTrace(const QString& text)
{
    // The older build forms the text and drops it.
    if (Edition().DaliTraceWritten)
        WriteTraceLine(DaliTraceModule, text);
}

// Upper-case hex, padded with zeros to at least the given number of digits; a longer value is not
// cut. Hex(5, 2) gives "05", Hex(0x12345, 4) gives "12345".
QString Hex(uint32_t value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// Gateway text in an error message: control characters written as \xNN, so that a garbled answer
// can neither break the log's lines nor hide part of itself.
QString Printable(const QByteArray& text)
{
    QString out;
    for (const char c : text) {
        // The cast matters where char is signed: a byte such as 0xE4 would be negative there and
        // pass the test for values below 0x20. With it the byte goes out as the Latin-1 character
        // U+00E4.
        const auto byte = uint8_t(c);
        if (byte < 0x20 || byte == 0x7F)
            out += QStringLiteral("\\x") + Hex(byte, 2);
        else
            out += QChar(byte);
    }
    return out;
}

// The two-register settings block of the older gateways: the address and a code word with the
// baud code in bits 0-3, two stop bits in bit 4, parity in bits 7-6 (01 even, 10 odd).
constexpr uint32_t OldBaudRates[] = {9600, 19200, 38400};
constexpr uint32_t OldBaudRateOtherwise = 57600;
constexpr uint16_t OldTwoStopBits = 0x10;
constexpr uint16_t OldParityBits[] = {0x00, 0x40, 0x80};  // by parity 0 none, 1 even, 2 odd
// The inverse of OldParityBits; the pattern 11, which that table does not contain, reads as no
// parity.
constexpr uint8_t OldParityOfBits[] = {0, 1, 2, 0};        // by bits 7-6

} // namespace

// Builds the word that ReadOldSettings takes apart. 19200 baud with even parity and modbus_st 1
// gives 0x01 | 0x40 | 0x10 = 0x51.
uint16_t TDaliConverter::OldSettingsCodeWord() const
{
    uint16_t code = 3;
    // A modbus_br below 10 is taken as the baud code itself; larger values are rates and are
    // looked up. A rate not in the table keeps code 3, which reads back as 57600.
    if (modbus_br < 10) {
        code = uint16_t(modbus_br & 0x0F);
    } else {
        for (size_t i = 0; i < std::size(OldBaudRates); ++i)
            if (OldBaudRates[i] == modbus_br)
                code = uint16_t(i);
    }
    if (modbus_pa < std::size(OldParityBits))
        code |= OldParityBits[modbus_pa];
    if (modbus_st == 1)
        code |= OldTwoStopBits;
    return code;
}

void TDaliConverter::ReadOldSettings(uint16_t address, uint16_t codeWord)
{
    // 0xFFFF counts as no settings word: as 0 it decodes to 9600 baud, no parity and StopBits 0.
    // Decoded as it stands it would give 57600 and StopBits 1.
    const uint16_t code = codeWord == 0xFFFF ? 0 : codeWord;
    const uint16_t baudCode = code & 0x0F;
    TCommSettings settings;
    settings.Address = address > 255 ? 255 : uint8_t(address);
    settings.BaudRate = baudCode < std::size(OldBaudRates) ? OldBaudRates[baudCode] : OldBaudRateOtherwise;
    settings.Parity = OldParityOfBits[(code >> 6) & 3];
    settings.StopBits = (code & OldTwoStopBits) ? 1 : 0;
    DeviceSettings = settings;
}

bool TDaliConverter::FirmwareAtLeast(int major, int minor, int build) const
{
    return FirmwareVersionAtLeast(FirmwareVersionText(Identification.FirmwareVersion()), major, minor, build);
}

bool FirmwareVersionAtLeast(const QString& version, int major, int minor, int build)
{
    // Major, minor and build are numbers: a text comparison put 10.x below 5.x.
    const QStringList parts = version.split(QLatin1Char('.'));
    // Text with fewer or more than three parts counts as too old, as does a part that is not a
    // number, so "5.0" fails even for 5, 0, 0.
    if (parts.size() != 3)
        return false;
    std::array<int, 3> have{};
    for (size_t i = 0; i < have.size(); ++i) {
        bool ok = false;
        have[i] = parts[qsizetype(i)].toInt(&ok);
        if (!ok)
            return false;
    }
    // std::array compares element by element from the left, so 10.0.0 beats 5.9.9, and 5.0.12
    // satisfies 5, 0, 0.
    return have >= std::array<int, 3>{major, minor, build};
}

bool TDaliConverter::Open(bool connectOnly)
{
    if (!Edition().DaliGatewayReadBack)
        return TBaseConverter::Open(connectOnly);
    return OpenDali(connectOnly, false);
}

// Opens the connection, then reads the settings, the auto-function words, the watchdog block and
// the device-type table, in that order. A register block that cannot be read ends the open with
// false; a failure in the device-type table is thrown instead.
bool TDaliConverter::OpenDali(bool connectOnly, bool stopDaliMaster)
{
    WriteRetries = 1;
    ReadRetries = 3;
    stopDali = stopDaliMaster;
    DaliTrace(QStringLiteral("DALI Open ..."));
    DaliTrace(stopDali ? QStringLiteral("DALI StopDali=true") : QStringLiteral("DALI StopDali=false"));
    if (!monitorActive) {
        DaliTrace(QStringLiteral("DALI Monitor Active ..."));
        TBaseConverter::Open(connectOnly);
        if (stopDali)
            DisableDaliMaster();
    }
    if (connectOnly)
        return true;

    auto read = [&](int start, int count) -> std::optional<std::vector<uint16_t>> {
        try {
            return ReadRegisters(start, count);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    // An unidentified gateway matches neither branch below, and DeviceSettings keeps what it held.
    const bool newer = Identified && HasDali2();
    if (newer) {
        const auto block = read(CommSettingsRegister, CommSettingsRegisterCount);
        if (!block)
            return false;
        DeviceSettings = TCommSettings::FromRegisters(block->data());
    } else if (Identified) {
        const auto block = read(CommSettingsRegister, 2);
        if (!block)
            return false;
        ReadOldSettings((*block)[0], (*block)[1]);
    }

    const bool hasAutoFunctions = newer && FirmwareAtLeast(5, 0, 0);
    // Cleared before the read, so that a gateway without these registers does not keep the values
    // of an earlier open.
    auto_functions = 0;
    auto_functions_run = 0;
    if (hasAutoFunctions) {
        const auto block = read(DaliAutoFunctionRegister, 4);
        if (!block)
            return false;
        DALI10_AF_polling_pause = (*block)[0];
        DALI20_AF_polling_pause = (*block)[1];
        auto_functions_run = (*block)[2];
        auto_functions = (*block)[3];
    }

    WD_time = 0;
    for (int command = 1; command <= 4; ++command) {
        *WatchdogCmd(command, 'A') = 0;
        *WatchdogCmd(command, 'B') = 0;
    }
    if (hasAutoFunctions) {
        const auto block = read(DaliWatchdogRegister, 10);
        if (!block)
            return false;
        // Word 0 is the time, with 0xFFFF taken as 0. Words 1 to 8 follow as pairs: k = 0 goes to
        // command 1 'A', k = 1 to command 1 'B', k = 7 to command 4 'B'.
        WD_time = (*block)[0] == 0xFFFF ? 0 : (*block)[0];
        for (int k = 0; k < 8; ++k)
            *WatchdogCmd(k / 2 + 1, k % 2 ? 'B' : 'A') = (*block)[size_t(k + 1)];
    }

    ReadDeviceTypeTable(hasAutoFunctions);
    return true;
}

// Fills D20DeviceCfg with catalogue indexes. A slot without device data stays -1; a key the
// catalogue does not know becomes catalogue->Count(), one past the last index. Code that uses a
// slot as an index must check for both.
void TDaliConverter::ReadDeviceTypeTable(bool gatewayHasTable)
{
    for (int slot = 1; slot <= 8; ++slot)
        D20DeviceCfg(slot) = -1;
    if (!gatewayHasTable)
        return;
    for (int slot = 1; slot <= 8; ++slot) {
        const QByteArray command = QStringLiteral("#%1,RD20D:%2\r").arg(modbus_adr).arg(slot).toLatin1();
        if (!SendAscii(command.constData(), int(command.size())))
            throw Exception(QStringLiteral("Cannot read DALI 2.0 device table in %1 gateway!").arg(Name));
        Sleep(100);
        char line[AsciiLineSize] = {};
        if (!ReceiveAscii(line))
            throw Exception(Name + QStringLiteral(" gives no answer!"));
        const QByteArray answer(line);
        const TDali2SlotReply reply = ParseDali2SlotReply(answer, modbus_adr, slot);
        switch (reply.Kind) {
        case TDali2SlotReply::NoDeviceData:
            continue;
        case TDali2SlotReply::WrongAnswer:
            throw Exception(Name + QStringLiteral(" gives wrong answer!") + Printable(answer) + QLatin1Char(':')
                            + QString::fromLatin1(Dali2SlotReplyHead(modbus_adr, slot)));
        case TDali2SlotReply::BadKey:
            throw Exception(Name + QStringLiteral(" wrong KEY value!"));
        case TDali2SlotReply::BadValue:
            throw Exception(Name + QStringLiteral(" wrong parameter value!"));
        case TDali2SlotReply::Key:
            break;
        }
        int index = -1;
        if (!catalogue->FindByKey(int32_t(reply.KeyValue), &index))
            index = catalogue->Count();
        D20DeviceCfg(slot) = index;
    }
}

void TDaliConverter::Close()
{
    if (!Edition().DaliGatewayReadBack)
        return TBaseConverter::Close();
    DaliTrace(QStringLiteral("DALI Close..."));
    if (monitorActive)
        return;
    DaliTrace(QStringLiteral("DALI Monitor Active ..."));
    // Comes before the base class closes, because EnableDaliMaster does nothing once IsOpen() is
    // false.
    if (stopDali)
        EnableDaliMaster();
    TBaseConverter::Close();
}

void TDaliConverter::DisableDaliMaster()
{
    if (IsOpen())
        DaliTrace(QStringLiteral("Disable DALI master..."));
}

void TDaliConverter::EnableDaliMaster()
{
    if (!IsOpen())
        return;
    try {
        DaliTrace(QStringLiteral("Enable DALI master..."));
    } catch (...) {
        DaliTrace(QStringLiteral("ERROR"));
    }
}

// repeat is 1 to send once and 2 to send twice; it selects the register written and is not part of
// the data. address counts only for destinations 0 to 2, since raw frames carry everything in
// value.
void TDaliConverter::WriteCommand(DaliDestination dest, int address, uint32_t value, int repeat)
{
    const QString failure = dest == RawFrame24 ? QStringLiteral("Couldn't execute 24BIT command!")
                                               : QStringLiteral("Couldn't execute command!");
    if (!ValidDestination(dest))
        throw Exception(failure);
    ClearTxRegisters();
    int target;
    if (dest == RawFrame24) {
        // High word first: frame 0x123456 goes out as 0x0012, 0x3456.
        PushTxRegister(uint16_t(value >> 16));
        PushTxRegister(uint16_t(value & 0xFFFF));
        if (repeat == 1)
            DaliTrace(QStringLiteral("WRITECOMMAND:24BIT:Value:%1:Func:%2").arg(Hex(value, 8)).arg(repeat));
        else if (repeat == 2)
            DaliTrace(QStringLiteral("WRITECOMMAND:24BIT:REPEAT:Value:%1:Func:%2").arg(Hex(value, 8)).arg(repeat));
        else
            return;
        // A 24-bit frame takes two registers, so repeat 1 writes at the base and repeat 2 at base
        // + 2.
        target = DestinationRows[dest].CommandBase + (repeat - 1) * 2;
    } else {
        // Address 5 with command 144 gives 0x0590.
        const uint16_t word = dest == RawFrame ? uint16_t(value) : uint16_t(((address & 0xFF) << 8) + (value & 0xFF));
        PushTxRegister(word);
        DaliTrace(QStringLiteral("WRITECOMMAND:dest:%1:Value:%2:Func:%3").arg(dest).arg(Hex(word, 4)).arg(repeat));
        target = DestinationRows[dest].CommandBase + repeat;
    }
    if (Edition().DaliWritePauseMs > 0)
        Sleep(unsigned(Edition().DaliWritePauseMs));
    if (!WriteRegisters(target))
        throw Exception(failure);
}

// Polls until something other than DaliNoAnswer is in the register or the time is up. On false,
// *answer holds DaliNoAnswer.
bool TDaliConverter::ReadAnswer(DaliDestination dest, int repeat, int* answer)
{
    if (!ValidDestination(dest))
        throw Exception(QStringLiteral("Couldn't read answer from device!"));
    const int reg = DestinationRows[dest].AnswerBase + repeat;
    TTimeout timeout;
    timeout.SetDuration(uint64_t(Edition().DaliAnswerPollMs));
    timeout.Start();
    for (;;) {
        std::vector<uint16_t> word;
        try {
            word = ReadRegisters(reg, 1, QStringLiteral("Couldn't read answer from device!"));
        } catch (const Exception&) {
            throw;
        } catch (const std::exception&) {
            throw Exception(QStringLiteral("Couldn't read answer from device!"));
        }
        *answer = word[0];
        // The time is checked after the read, so the register is read at least once and a value
        // that arrives with the last read still counts.
        if (timeout.Expired() || *answer != DaliNoAnswer)
            break;
    }
    return *answer != DaliNoAnswer;
}

// DaliNoAnswer is returned both when no answer was wanted and when none came in time.
int TDaliConverter::DirectCommand(uint16_t frame, bool sendTwice, bool wantAnswer)
{
    const int n = sendTwice ? 2 : 1;
    WriteCommand(RawFrame, 0, frame, n);
    if (!wantAnswer) {
        DaliTrace(QStringLiteral("DIRECTCOMMAND:Reg:%1:Cmd:%2").arg(n).arg(Hex(frame, 4)));
        return DaliNoAnswer;
    }
    int answer = DaliNoAnswer;
    ReadAnswer(RawFrame, n, &answer);
    DaliTrace(QStringLiteral("DIRECTCOMMAND:Reg:%1:Cmd:%2:Answer:%3").arg(n).arg(Hex(frame, 4)).arg(Hex(uint32_t(answer), 4)));
    return answer;
}

int TDaliConverter::DirectCommand24(uint32_t frame, bool sendTwice, bool wantAnswer)
{
    const int n = sendTwice ? 2 : 1;
    WriteCommand(RawFrame24, 0, frame, n);
    if (!wantAnswer) {
        DaliTrace(QStringLiteral("DIRECTCOMMAND24:Reg:%1:Cmd:%2").arg(n).arg(Hex(frame, 6)));
        return DaliNoAnswer;
    }
    int answer = DaliNoAnswer;
    ReadAnswer(RawFrame24, n, &answer);
    DaliTrace(QStringLiteral("DIRECTCOMMAND24:Reg:%1:Cmd:%2:Answer:%3").arg(n).arg(Hex(frame, 6)).arg(Hex(uint32_t(answer), 4)));
    return answer;
}

// *out is written only on true and takes the low byte of the answer word: 0x00FE gives 254.
bool TDaliConverter::QueryValue(int shortAddress, int command, uint8_t* out)
{
    WriteCommand(0, shortAddress, uint32_t(command), 1);
    int answer = DaliNoAnswer;
    if (!ReadAnswer(0, 1, &answer))
        return false;
    *out = uint8_t(answer & 0xFF);
    return true;
}

// The value must be in DTR0 before the command that uses it, so the order of the two frames
// matters. dtr 200 makes the first frame 0xA3C8; both are sent twice.
void TDaliConverter::SendWithDtr0(int shortAddress, int command, uint8_t dtr)
{
    DirectCommand(uint16_t(0xA300 | dtr), true, false);
    WriteCommand(0, shortAddress, uint32_t(command), 2);
}
