#pragma once

#include <QString>
#include <string>
#include <string_view>

// The Western Windows code page (Windows-1252): text files written on Windows (ini files, device
// lists) and the texts the devices send use it. Every byte maps to one character, so decoding
// never fails; encoding turns a character the code page lacks into "?" (lossless tells whether
// that happened).

QString Win1252ToQString(std::string_view bytes);
std::string QStringToWin1252(const QString& text, bool* lossless = nullptr);
