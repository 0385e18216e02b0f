#pragma once

// The group sets of the DALI group editor: the group list text ("1,3-5": groups 1 to 16 in
// rising order, runs of two or more joined by "-") and the group file, a Windows ini file with
// the desired groups of the 64 short addresses.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

using TDaliGroupFlags = std::array<bool, 16>;  // flag n - 1 = member of group n

QString FormatGroupList(const TDaliGroupFlags& flags);
// Reads the items separated by ","; an item is a group number or a range "first-last". Numbers
// outside 1..16 and ranges whose first number exceeds the last mark nothing; any other character
// ends the reading, the groups read until then stay marked. Digit runs of any length are read
// (a long one is simply out of range).
TDaliGroupFlags ParseGroupList(const QString& text);

uint16_t GroupMask(const TDaliGroupFlags& flags);
TDaliGroupFlags GroupFlags(uint16_t mask);

constexpr int DaliGroupFileRows = 64;
constexpr const char* DaliGroupFileSection = "TULK";

// The desired group texts of short addresses 0..63 from the file; a missing file or key gives
// the empty text. False with the reason in *error when the file exists but cannot be read.
bool LoadDaliGroupFile(const QString& fileName, QStringList* texts, QString* error);
// Writes the 64 texts into the file's section, keeping its other sections and keys; the file is
// replaced whole or not at all. False with the reason in *error when it cannot be written.
bool SaveDaliGroupFile(const QString& fileName, const QStringList& texts, QString* error);
