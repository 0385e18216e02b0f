/*
 * Converts between Windows-1252 bytes and QString, one byte to one UTF-16 unit. Win1252High serves
 * both ways: indexed by the byte less 80h when decoding, searched by value when encoding.
 */
#include "platform/Codepage.h"

#include <algorithm>
#include <iterator>

namespace {

// Windows-1252 differs from ISO 8859-1 only in 80h..9Fh. Its five unassigned bytes keep their C1
// code points, so every byte survives the round trip.
constexpr char16_t Win1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString Win1252ToQString(std::string_view bytes)
{
    QString text;
    text.reserve(qsizetype(bytes.size()));
    for (const char c : bytes) {
        // Where char is signed, bytes from 80h up would be negative and miss the range test below.
        const auto b = static_cast<unsigned char>(c);
        text += (b >= 0x80 && b < 0xA0) ? QChar(Win1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

std::string QStringToWin1252(const QString& text, bool* lossless)
{
    std::string bytes;
    bytes.reserve(size_t(text.size()));
    bool complete = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes += static_cast<char>(u);
            continue;
        }
        const auto* hit = std::find(std::begin(Win1252High), std::end(Win1252High), u);
        if (hit != std::end(Win1252High)) {
            // The position gives the byte: 2122h stands at index 25, so it becomes 99h.
            bytes += static_cast<char>(0x80 + (hit - std::begin(Win1252High)));
        } else {
            // A character beyond FFFFh is two surrogates in a QString and so yields two question
            // marks.
            bytes += '?';
            complete = false;
        }
    }
    if (lossless)
        *lossless = complete;
    return bytes;
}
