#pragma once

// What the DALI gateway page's test tabs send and show, without widgets: the frames of a test
// send and the memo lines that report them, the free frame of any bit count, the level pulse,
// the test-mode texts of the lamp-status and DALI-2 instance lists, and the monitor log file.
// The gateway must be open for every function that sends or reads.

#include "dali/Dalipagedata.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TDaliConverter;
class TDaliMonitorList;

// The destination of a test send: one short address or group (Index 0-based) or all lamps.
struct TDaliTarget {
    enum TKind { Lamp, Group, All } Kind = Lamp;
    int Index = 0;
};

// A memo line's text after its time stamp; the sends hand them over in the order sent.
using TDaliLogSink = std::function<void(const QString& text)>;

// "HH:mm:ss dd.MM.yyyy", the time stamp in front of every memo line.
QString DaliLogStamp(const QDateTime& moment);

// An entry of a DTR box or of the value box: decimal, or hexadecimal with "0x"; 0..255 or none.
std::optional<uint8_t> DaliByteEntry(const QString& text);
// The entered level read as an integer, -1 when it is not one (the range check follows).
int DaliLevelEntry(const QString& text);
// The meaning of an answer word: no answer, collision, bad bit length, or a valid byte.
QString DaliAnswerMeaning(int answerWord);

// The direct arc power frame of a level to the target, and the memo text of its send (fixed:
// one of the options 0, 128, 254 with their round percentages).
uint16_t DaliLevelFrame(TDaliTarget target, int level);
QString DaliLevelLogText(TDaliTarget target, int level, bool fixed);
// Sends the level as a direct arc power command and reports it.
void DaliSendLevel(TDaliConverter& converter, TDaliTarget target, int level, bool fixed, const TDaliLogSink& log);

// The DTR values to write before a command row, and the row's data byte.
struct TDaliRowInputs {
    std::optional<uint8_t> Dtr, Dtr1, Dtr2;
    uint8_t Value = 0;
};
// The frame of a row to the target; special rows ignore the target.
uint16_t DaliRowFrame(TDaliTarget target, const DaliCommandEntry& row, uint8_t value);
// DTR2, DTR1, DTR, ENABLE DEVICE TYPE as they apply, then the row (with its answer read when it
// has one); a line after each frame and one for the answer's meaning.
void DaliSendRow(TDaliConverter& converter, TDaliTarget target, const DaliCommandEntry& row,
                 const TDaliRowInputs& inputs, const TDaliLogSink& log);

// A free frame's text read as a 32-bit integer, sign-extended and cut to its low `bits` bits;
// none when the text is no such number.
std::optional<uint64_t> DaliFrameValue(const QString& text, int bits);
QString DaliFrameLogText(int bits, uint64_t value);
// The short-address byte of the special commands that carry one: 2 x (n - 1) + 1 as "0xHH".
QString DaliShortAddressByteText(int shortAddressOneBased);

// The pulse level at a millisecond of the second: falls from 254 to 154 once a second.
int DaliPulseLevel(int millisecond);
// One pulse tick on the open gateway: when the target's index is not the last one sent to, all
// lamps go to 0 first; then the level goes to the target. Without a target: all lamps to 0 and
// the last index forgotten.
void DaliPulseSend(TDaliConverter& converter, std::optional<TDaliTarget> target, int level, int& lastIndex);

// The bits from count - 1 down to 0, a "." between groups of four counted from bit 0.
QString DaliBitsText(uint64_t value, int count);

// Test-mode registers of the DALI-2 gateways: the lamps' levels and status words, and the five
// instance kinds' words of the eight device slots.
inline constexpr int DaliLampLevelRegister = 40100;
inline constexpr int DaliLampStatusRegister = 40200;
inline constexpr int DaliInstanceRegister = 50000; // + 100 per kind: generic, button, analogue, occupancy, light
struct TDaliLampStates {
    std::vector<uint16_t> Levels, States; // 64 each
};
using TDaliInstanceWords = std::array<std::array<uint16_t, 8>, 5>; // [kind][slot]
TDaliLampStates ReadDaliLampStates(TDaliConverter& converter);
TDaliInstanceWords ReadDaliInstanceWords(TDaliConverter& converter);

// The sub-item texts of lamp s's row (after its caption): the eight status texts, the level,
// the register references and the empty serial number.
QStringList DaliLampStateTexts(int shortAddress, uint16_t level, uint16_t status);
// The sub-item texts of slot n's instance row: button, analogue, occupancy, light, generic,
// name.
QStringList DaliInstanceTexts(const TDaliInstanceWords& words, int slot, const QString& name);
QString DaliPushButtonText(uint16_t word);
QString DaliAnalogText(uint16_t word);
QString DaliOccupancyText(uint16_t word);
QString DaliLightText(uint16_t word);
QString DaliGenericText(uint16_t word);

// Writes the monitor list as its export lines, each ended by CR LF; an existing file is
// replaced only when the whole text was written. Raises "Cannot save to file <path>".
void SaveDaliMonitorLog(const TDaliMonitorList& list, const QString& path);
