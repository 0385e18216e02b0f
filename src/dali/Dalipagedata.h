#pragma once

#include <QString>
#include <cstdint>
#include <span>

// One row of the DALI command list of the DALI test page.
struct DaliCommandTable {
    int32_t Kind;        // 0 ordinary, 1 sent twice, 2 special (16-bit code), 3 special sent twice;
                         // 10..13 are listed like 0..3
    int32_t Command;     // -1 in the end row
    uint8_t NeedsDTR;
    uint8_t NeedsDTR1;
    uint8_t NeedsDTR2;
    uint8_t HasAnswer;
    uint8_t DeviceType;  // 0 none
    uint8_t TakesValue;
    uint16_t Reserved;
    const char* Name;
};

// The command list, end row included (the DALI test page's unit provides the rows).
std::span<const DaliCommandTable> DaliCommands();

// Item text of the command list: hexadecimal command (four digits for the special kinds, else
// two), ":", the name and the tags "[DT6,DTR,DTR1,DTR2,Answer,REPEAT]" (empty without tags).
QString DaliCommandItemText(const DaliCommandTable& row);

// Watchdog action word (target kind in bits 15..14, group or short address in 13..8, command in
// 7..0) and level word to the item indices of the watchdog lists.
int DaliActionTargetIndex(int32_t actionWord);
int DaliActionCommand(int32_t actionWord);
int DaliLevelOrZero(int32_t value);
