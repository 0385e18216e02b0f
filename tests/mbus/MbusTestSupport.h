#pragma once

// Helpers of the M-Bus codec tests: hex text to bytes, a trace that keeps its lines, frame checksums.

#include "mbus/Mbusparser.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TBytes = std::vector<uint8_t>;

// "68 1F 1F 68 ..." (any whitespace) to bytes.
inline TBytes HexBytes(std::string_view text)
{
    TBytes out;
    int nibbles = 0;
    unsigned value = 0;
    for (char c : text) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) {
            nibbles = 0;
            value = 0;
            continue;
        }
        value = value * 16 + unsigned(d);
        if (++nibbles == 2) {
            out.push_back(uint8_t(value));
            nibbles = 0;
            value = 0;
        }
    }
    return out;
}

// The fixtures of the checkout (tests/fixtures).
inline QString FixturesRoot()
{
    return QStringLiteral(BRIMLET_FIXTURES_DIR);
}

inline std::string ReadTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// Keeps every trace line of the parser it is attached to.
struct TTraceCapture {
    std::vector<std::string> Lines;

    static void Sink(void* context, std::string_view line)
    {
        static_cast<TTraceCapture*>(context)->Lines.emplace_back(line);
    }
    TMBusTrace Trace() { return TMBusTrace(Sink, this); }
    bool Has(std::string_view line) const
    {
        return std::find(Lines.begin(), Lines.end(), line) != Lines.end();
    }
    bool HasContaining(std::string_view part) const
    {
        return std::any_of(Lines.begin(), Lines.end(),
                           [part](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    // Index of the first line equal to text, or -1.
    int IndexOf(std::string_view line) const
    {
        const auto it = std::find(Lines.begin(), Lines.end(), line);
        return it == Lines.end() ? -1 : int(it - Lines.begin());
    }
};

// A long RSP_UD frame around C, A, CI and data, with its checksum and stop byte.
inline TBytes LongFrame(uint8_t c, uint8_t a, uint8_t ci, const TBytes& data)
{
    const uint8_t l = uint8_t(3 + data.size());
    TBytes f{0x68, l, l, 0x68, c, a, ci};
    f.insert(f.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (size_t i = 4; i < f.size(); ++i)
        sum = uint8_t(sum + f[i]);
    f.push_back(sum);
    f.push_back(0x16);
    return f;
}

// Recomputes the checksum of a long frame starting at byte 0 (after a byte was changed).
inline void FixChecksum(TBytes& f)
{
    if (f.size() < 6 || f[0] != 0x68)
        return;
    const size_t l = f[1];
    if (4 + l >= f.size())
        return;
    uint8_t sum = 0;
    for (size_t i = 4; i < 4 + l; ++i)
        sum = uint8_t(sum + f[i]);
    f[4 + l] = sum;
}
