#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

// One command of the DALI test page's list: how it is sent, which data transfer registers its
// argument comes from, whether it is answered and which device type it belongs to.
struct DaliCommandEntry {
    int32_t kind;       // 0 a command byte once, 1 twice; 2 a whole special frame once, 3 twice
    int32_t command;    // kinds 0, 1: the command byte; 2, 3: the 16-bit frame; -1 in the end row
    int32_t useDtr;     // 1: takes an argument from DTR0
    int32_t useDtr1;
    int32_t useDtr2;
    int32_t answer;     // 1: answered by a backward frame
    int32_t deviceType; // > 0: ENABLE DEVICE TYPE with it goes first
    int32_t needsValue; // 1 (kinds 2, 3): the entered byte is ORed into the frame's low byte
    const char* name;

    constexpr bool IsSpecial() const { return kind == 2 || kind == 3; }
    constexpr bool SentTwice() const { return kind == 1 || kind == 3; }
};

// The 423 commands in list order, then the end row (command -1, "END").
std::span<const DaliCommandEntry> DaliCommandTable();

// Item text of the command list: hexadecimal command (four digits for the special kinds, else
// two), ":", the name and the tags "[DT6,DTR,DTR1,DTR2,Answer,REPEAT]" (empty without tags).
QString DaliCommandItemText(const DaliCommandEntry& row);

// The watchdog action-word functions live with the gateway model (dali/Daliconverter.h).

// "5.0.0" rule of the DALI-2 gateway's settings groups: shown from firmware 5.0.0 on, compared
// as numbers; "????" (never identified) is not a version.
bool ShowsDali2Settings(const QString& version);

// The fixed item lists of the DALI-2 gateway's watchdog actions (82, 20 and 255 items).
QStringList WatchdogTargetItems();
QStringList WatchdogCommandItems();
QStringList WatchdogLevelItems();
