#pragma once

#include <QString>
#include <QStringList>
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

// The watchdog action-word functions live with the gateway model (dali/Daliconverter.h).

// "5.0.0" rule of the DALI-2 gateway's settings groups: shown when the version text is not below
// "5.0.0" in an ordinal character-by-character comparison and is not "????".
bool ShowsDali2Settings(const QString& version);

// The fixed item lists of the DALI-2 gateway's watchdog actions (82, 20 and 255 items).
QStringList WatchdogTargetItems();
QStringList WatchdogCommandItems();
QStringList WatchdogLevelItems();
