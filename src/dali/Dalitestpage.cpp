/*
 * Builds the frames of the test sends, passes them to the gateway and reports each as a memo line,
 * and turns raw register words into list texts. A level or command send looks up its target in one
 * table of address bases and destinations, so the frame and the wording come from the same row.
 * Lines reach the log sink only after the gateway call returns, in the order sent. The register
 * readers fetch fixed blocks, which the text functions then decode bit by bit without touching the
 * gateway. The open gateway, the log sink and the pulse's last index all belong to the caller.
 */
#include "dali/Dalitestpage.h"

#include "dali/Daliconverter.h"
#include "dali/Dalimonitorlist.h"
#include "platform/Exception.h"
#include "platform/Lookup.h"
#include "platform/Numbertext.h"

#include <QLocale>
#include <QSaveFile>

namespace {

// Pads to at least `digits` but never cuts, so a larger value simply prints longer; callers narrow
// the value first where the width matters.
QString Hex(uint64_t value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// 254 is the full level, so 254 gives 100.00 and 128 gives 50.39, with the decimal separator of
// the user's locale.
QString Percent(int level) { return QLocale().toString(level * 100.0 / 254.0, 'f', 2); }

constexpr TCodeText kAnswerMeanings[] = {
    {DaliNoAnswer, "Timeout or no answer,NO DALI result 0x8000"},
    {DaliCollision, "Collision on DALI,Answer is YES,0x10FF"},
    {DaliBadBitLength, "No valid DALI answer bit length,0x20FF"},
};

// The destination texts of the memo: level lines and command lines name a group differently.
struct TTargetTexts {
    TDaliTarget::TKind Kind;
    const char* Level;    // followed by N (not for all lamps)
    const char* Command;  // followed by N ":" (not for all lamps)
    // Bit 8, the lowest bit of the address byte, is clear here and set in CommandBase: it tells
    // the gear whether the low byte is a level or a command.
    uint16_t LevelBase;   // the address byte of a level frame, before the index
    uint16_t CommandBase; // the address byte of a command frame, before the index
    DaliDestination Destination;
};
constexpr TTargetTexts kTargets[] = {
    {TDaliTarget::Lamp, ":DALI single lamp:", ":DALI single lamp:", 0x0000, 0x0100, 0},
    {TDaliTarget::Group, ":DALI group of lamps:", ":DALI lamp group:", 0x8000, 0x8100, 1},
    {TDaliTarget::All, ":DALI all lamps:", ":DALI all lamps:", 0xFE00, 0xFF00, 2},
};

// The result of FindRow is dereferenced unchecked, which holds because kTargets has a row for each
// TKind; a new kind needs its row there first.
const TTargetTexts& Texts(TDaliTarget target) { return *FindRow(kTargets, target.Kind, &TTargetTexts::Kind); }

QString CommandPrefix(TDaliTarget target)
{
    if (target.Kind == TDaliTarget::All)
        return QLatin1String(Texts(target).Command);
    return QLatin1String(Texts(target).Command) + QString::number(target.Index + 1) + QLatin1Char(':');
}

// The address byte's index bits: short addresses and groups sit above the selector bit.
uint16_t IndexBits(TDaliTarget target) { return target.Kind == TDaliTarget::All ? 0 : uint16_t(target.Index << 9); }

} // namespace

QString DaliLogStamp(const QDateTime& moment) { return moment.toString(QStringLiteral("HH:mm:ss dd.MM.yyyy")); }

// The range is tested before the cast, so "256" gives no value instead of wrapping to 0. Text that
// StrToInt rejects ends the same way.
std::optional<uint8_t> DaliByteEntry(const QString& text)
{
    try {
        const int32_t value = StrToInt(text);
        if (value >= 0 && value <= 255)
            return uint8_t(value);
    } catch (const Exception&) {
    }
    return std::nullopt;
}

// A typed "-1" and unreadable text give the same result; both lie outside the level range, so the
// caller's one range check covers them.
int DaliLevelEntry(const QString& text)
{
    try {
        return StrToInt(text);
    } catch (const Exception&) {
        return -1;
    }
}

// Only the listed words are special; whatever else comes in is reported as a valid answer, printed
// with its low 16 bits.
QString DaliAnswerMeaning(int answerWord)
{
    if (const auto* row = FindRow(kAnswerMeanings, answerWord))
        return QLatin1String(row->Text);
    return QStringLiteral("DALI answer is valid:8 bits 0x") + Hex(uint16_t(answerWord), 4);
}

// Lamp index 4 at level 128 gives 0x0000 | 0x0800 | 0x80 = 0x0880; group index 2 at level 254
// gives 0x84FE. The cast keeps a level outside 0..255 from spilling into the address byte.
uint16_t DaliLevelFrame(TDaliTarget target, int level)
{
    return uint16_t(Texts(target).LevelBase | IndexBits(target) | uint8_t(level));
}

QString DaliLevelLogText(TDaliTarget target, int level, bool fixed)
{
    // A fixed option shows its round figure, so 128 reads 50 instead of the computed 50.39. With
    // `fixed` set, a level other than 0 and 128 reads 100.
    const QString amount = fixed ? QString::number(level == 0 ? 0 : level == 128 ? 50 : 100) : Percent(level);
    QString text = QLatin1String(Texts(target).Level);
    if (target.Kind == TDaliTarget::All)
        text += QStringLiteral("Set to ") + amount + QStringLiteral("% brightness");
    else
        text += QString::number(target.Index + 1) + QStringLiteral(" to ") + amount + QStringLiteral("% brightness");
    return text + QStringLiteral(",DALI command 16 bits:0x") + Hex(DaliLevelFrame(target, level), 4);
}

// The gateway gets destination, address and level rather than the 16-bit frame; the frame in the
// log line is worked out separately by DaliLevelFrame, so a change to one must be matched in the
// other. The level has to be range-checked before, since -1 would become a huge unsigned number
// here.
void DaliSendLevel(TDaliConverter& converter, TDaliTarget target, int level, bool fixed, const TDaliLogSink& log)
{
    const int address = target.Kind == TDaliTarget::All ? 0 : target.Index;
    converter.WriteCommand(Texts(target).Destination, address, uint32_t(level), 0);
    log(DaliLevelLogText(target, level, fixed));
}

uint16_t DaliRowFrame(TDaliTarget target, const DaliCommandEntry& row, uint8_t value)
{
    // A special row's command already is the whole frame, with the entered byte filling its low
    // byte if the row needs one. For other rows command 0x90 to lamp index 4 becomes 0x0100 |
    // 0x0800 | 0x90 = 0x0990.
    if (row.IsSpecial())
        return uint16_t(row.command | (row.needsValue == 1 ? value : 0));
    return uint16_t(Texts(target).CommandBase | IndexBits(target) | uint8_t(row.command));
}

void DaliSendRow(TDaliConverter& converter, TDaliTarget target, const DaliCommandEntry& row,
                 const TDaliRowInputs& inputs, const TDaliLogSink& log)
{
    const QString prefix = CommandPrefix(target);
    // The data transfer registers go highest first, so that DTR0 is the last one a gear saw.
    const struct {
        const std::optional<uint8_t>& Value;
        uint16_t Frame;
        const char* Name;
    } dtrs[] = {{inputs.Dtr2, 0xC500, "DTR2="}, {inputs.Dtr1, 0xC300, "DTR1="}, {inputs.Dtr, 0xA300, "DTR="}};
    for (const auto& dtr : dtrs) {
        // An empty entry leaves that register as it is in the gear. A value of 10 for DTR0 goes
        // out as 0xA30A and is logged as "DTR=10,0x0A".
        if (!dtr.Value)
            continue;
        converter.DirectCommand(uint16_t(dtr.Frame | *dtr.Value), false, false);
        log(prefix + QStringLiteral("Send command:") + QLatin1String(dtr.Name) + QString::number(*dtr.Value) +
            QStringLiteral(",0x") + Hex(*dtr.Value, 2));
    }
    // ENABLE DEVICE TYPE holds only for the command that follows it, so it must stay after the DTR
    // frames and directly before the row's own frame.
    if (row.deviceType > 0) {
        const uint16_t frame = uint16_t(0xC100 | uint8_t(row.deviceType));
        converter.DirectCommand(frame, false, false);
        log(prefix + QStringLiteral("Send command:") + Hex(frame, 4) + QStringLiteral(":ENABLE DEVICE TYPE,DT=") +
            QString::number(row.deviceType) + QStringLiteral(",0x") + Hex(uint8_t(row.deviceType), 2));
    }
    // A row of another kind has no frame of its own; the register and device type frames above
    // have been sent by then.
    if (row.kind < 0 || row.kind > 3)
        return;
    const uint16_t frame = DaliRowFrame(target, row, inputs.Value);
    const bool wantAnswer = row.answer == 1;
    const int answer = converter.DirectCommand(frame, row.SentTwice(), wantAnswer);
    const QString answerText = QStringLiteral(",Answer:") + QString::number(answer) + QStringLiteral(",0x") + Hex(uint16_t(answer), 4);
    const QString itemText = DaliCommandItemText(row);
    if (row.IsSpecial()) {
        const QString special = QStringLiteral(":DALI special command:");
        // The item text of a special row starts with four hexadecimal digits and ":"; mid(5) drops
        // them because the frame printed before already carries the entered byte. There is no
        // target prefix, as special frames ignore the target.
        QString line = special + Hex(frame, 4) + QLatin1Char(':') + itemText.mid(5);
        if (row.needsValue == 1)
            line += QString::number(inputs.Value) + QStringLiteral(",0x") + Hex(inputs.Value, 2);
        log(wantAnswer ? line + answerText : line);
        if (wantAnswer)
            log(special + DaliAnswerMeaning(answer));
        return;
    }
    log(prefix + QStringLiteral("Send command:") + itemText + (wantAnswer ? answerText : QString()));
    if (wantAnswer)
        log(prefix + DaliAnswerMeaning(answer));
}

std::optional<uint64_t> DaliFrameValue(const QString& text, int bits)
{
    int32_t number = 0;
    try {
        number = StrToInt(text);
    } catch (const Exception&) {
        return std::nullopt;
    }
    // Shifting a 64-bit value by 64 is undefined in C++, hence the separate case for the full
    // mask. "-1" is widened with its sign first, so it gives 0xFFFF for 16 bits and all ones for
    // 64.
    const uint64_t mask = bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
    return uint64_t(int64_t(number)) & mask;
}

// At least eight digits are shown whatever the bit count: a 16-bit 0xA30A reads 0x0000A30A, while
// a value above 32 bits prints longer.
QString DaliFrameLogText(int bits, uint64_t value)
{
    return QStringLiteral(":DALI send %1 bit DALI frame:0x").arg(bits) + Hex(value, 8);
}

// Address 1 gives 0x01 and address 64 gives 2 x 63 + 1 = 127, 0x7F.
QString DaliShortAddressByteText(int shortAddressOneBased)
{
    return QStringLiteral("0x") + Hex(uint8_t(2 * (shortAddressOneBased - 1) + 1), 2);
}

// The cast cuts the fraction: 0 ms gives 254, 5 ms gives 253 and 999 ms gives 154 (from 154.1).
int DaliPulseLevel(int millisecond) { return int(254 - millisecond / 10.0); }

void DaliPulseSend(TDaliConverter& converter, std::optional<TDaliTarget> target, int level, int& lastIndex)
{
    if (!target) {
        converter.WriteCommand(2, 0, 0, 0);
        // No target has index -1, so the next tick with a target starts by switching all lamps to
        // 0 again.
        lastIndex = -1;
        return;
    }
    if (target->Index != lastIndex) {
        converter.WriteCommand(2, 0, 0, 0);
        lastIndex = target->Index;
    }
    converter.WriteCommand(Texts(*target).Destination, target->Index, uint32_t(level), 0);
}

// 0xA5 with count 8 gives "1010.0101"; with a count of 6 the first group is short, "10.0101". The
// count must not exceed 64.
QString DaliBitsText(uint64_t value, int count)
{
    QString text;
    for (int bit = count - 1; bit >= 0; --bit) {
        text += (value >> bit) & 1 ? QLatin1Char('1') : QLatin1Char('0');
        if (bit > 0 && bit % 4 == 0)
            text += QLatin1Char('.');
    }
    return text;
}

namespace {

// Callers may index all `count` words of the result without a check of their own.
std::vector<uint16_t> ReadBlock(TDaliConverter& converter, int start, int count)
{
    std::vector<uint16_t> words = converter.ReadRegisters(start, count);
    // A reply shorter than asked for must not pass as the state of every lamp.
    if (int(words.size()) < count)
        throw Exception(QStringLiteral("MODBUS driver error: Reading past buffer end!"));
    return words;
}

// The status bits' texts, bit 0 first: set, clear.
constexpr std::array<std::pair<const char*, const char*>, 8> kStatusBits{{
    {"Error", "OK"},
    {"Yes", "No"},
    {"On", "Off"},
    {"Yes", "No"},
    {"in progress", "finished"},
    {"Yes", "No"},
    {"Yes", "No"},
    {"Yes", "No"},
}};

// The push button's long-press phases, bits 4..3.
constexpr TCodeText kLongPress[] = {{1, ",LONG START"}, {2, ",LONG REPEAT"}, {3, ",LONG STOP"}};

QString WordHead(uint16_t word) { return QStringLiteral("0x") + Hex(word, 4); }

// Bit 15 of a button or occupancy word; while it is set the other bits are not decoded.
constexpr uint16_t NoEventSincePowerOn = 0x8000;

} // namespace

// Both vectors are indexed by the 0-based short address. They come from two separate reads, so a
// lamp's level and status can stem from slightly different moments.
TDaliLampStates ReadDaliLampStates(TDaliConverter& converter)
{
    TDaliLampStates states;
    states.Levels = ReadBlock(converter, DaliLampLevelRegister, 64);
    states.States = ReadBlock(converter, DaliLampStatusRegister, 64);
    return states;
}

TDaliInstanceWords ReadDaliInstanceWords(TDaliConverter& converter)
{
    TDaliInstanceWords words{};
    for (size_t kind = 0; kind < words.size(); ++kind) {
        // The kinds' blocks lie 100 registers apart, from 50000 for kind 0 to 50400 for kind 4,
        // with eight slots read from each.
        const std::vector<uint16_t> block = ReadBlock(converter, DaliInstanceRegister + 100 * int(kind), 8);
        std::copy_n(block.begin(), 8, words[kind].begin());
    }
    return words;
}

QStringList DaliLampStateTexts(int shortAddress, uint16_t level, uint16_t status)
{
    QStringList texts;
    // Only this exact word means no ballast; bit 7 along with other bits is decoded normally.
    // Seven empty texts keep the level in the ninth column in both cases.
    if (status == 0x0080) {
        texts << QStringLiteral("no ballast");
        for (int i = 0; i < 7; ++i)
            texts << QString();
    } else {
        for (size_t bit = 0; bit < kStatusBits.size(); ++bit)
            texts << QLatin1String((status >> bit) & 1 ? kStatusBits[bit].first : kStatusBits[bit].second);
    }
    // The level register counts hundredths of a percent, so 5039 reads 50.4%; 0xFFFF leaves the
    // cell empty.
    texts << (level == 0xFFFF ? QString() : QLocale().toString(level * 0.01, 'f', 1) + QLatin1Char('%'));
    const int s = shortAddress;
    // Each register is named twice, counted from 1 and then from 0: lamp 0's level is 40101 and
    // I:40100.
    texts << QStringLiteral("3x,4x%1,I:%2 3x,4x%3,I:%4")
                 .arg(DaliLampLevelRegister + 1 + s)
                 .arg(DaliLampLevelRegister + s)
                 .arg(DaliLampStatusRegister + 1 + s)
                 .arg(DaliLampStatusRegister + s);
    texts << QString();
    return texts;
}

// Three 3-bit fields sit in bits 14..6, the flags below them. 0x1249 reads
// "BTN:LP:1,DP:1,SP:1,LONG START,PRESSED"; a long-press phase of 0 adds no text.
QString DaliPushButtonText(uint16_t w)
{
    QString text = WordHead(w) + QStringLiteral(" - ");
    if (w & NoEventSincePowerOn)
        return text + QStringLiteral("no event since power on");
    text += QStringLiteral("BTN:LP:%1,DP:%2,SP:%3").arg((w >> 12) & 7).arg((w >> 9) & 7).arg((w >> 6) & 7);
    if (w & 0x20)
        text += QStringLiteral(",STUCK");
    text += QLatin1String(CodeText(kLongPress, (w >> 3) & 3, ""));
    if (w & 0x04)
        text += QStringLiteral(",DOUBLE");
    if (w & 0x02)
        text += QStringLiteral(",SHORT");
    return text + (w & 0x01 ? QStringLiteral(",PRESSED") : QStringLiteral(",RELEASED"));
}

// The low ten bits are a share of 1023 and the top four bits follow "C:", so 0x31FF gives 49.95%
// and C:3.
QString DaliAnalogText(uint16_t w)
{
    return WordHead(w) + QStringLiteral(" - ") + QLocale().toString((w & 0x3FF) * 100.0 / 1023.0, 'f', 2) +
           QStringLiteral("% - C:") + QString::number(w >> 12);
}

QString DaliOccupancyText(uint16_t w)
{
    QString text = WordHead(w) + QStringLiteral(" - ");
    if (w & NoEventSincePowerOn)
        return text + QStringLiteral("no event since power on");
    if (w & 0x80)
        text += QStringLiteral("MS");
    if (w & 0x40)
        text += QStringLiteral("PS");
    // Neither sensor bit is set. With both set the two tags stand side by side as "MSPS".
    if (!(w & 0xC0))
        text += QStringLiteral("??");
    text += w & 0x04 ? QStringLiteral(",STILL OCCUPIED") : QStringLiteral(",STILL VACANT");
    text += w & 0x02 ? QStringLiteral(",OCCUPIED") : QStringLiteral(",VACANT");
    return text + (w & 0x01 ? QStringLiteral(",MOVEMENT") : QStringLiteral(",NO MOVEMENT"));
}

QString DaliLightText(uint16_t w) { return WordHead(w) + QStringLiteral("-Lux: ") + QString::number(w); }

// The bit pattern covers the low byte only, the decimal number the whole word: 0x0105 gives
// "0000.0101" and 261.
QString DaliGenericText(uint16_t w)
{
    return WordHead(w) + QStringLiteral(" - ") + DaliBitsText(w, 8) + QStringLiteral(" - ") + QString::number(w);
}

// The columns do not follow the register order: generic is kind 0 but comes fifth. The slot must
// be 0..7, as it is not checked here.
QStringList DaliInstanceTexts(const TDaliInstanceWords& words, int slot, const QString& name)
{
    const auto n = size_t(slot);
    return {DaliPushButtonText(words[1][n]), DaliAnalogText(words[2][n]), DaliOccupancyText(words[3][n]),
            DaliLightText(words[4][n]),      DaliGenericText(words[0][n]), name};
}

void SaveDaliMonitorLog(const TDaliMonitorList& list, const QString& path)
{
    QSaveFile file(path);
    QByteArray text;
    for (const QString& line : list.ExportLines())
        text += line.toLocal8Bit() + "\r\n";
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // open or a short write throws with the old file intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot save to file ") + path);
}
