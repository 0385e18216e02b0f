#pragma once

// Trace files of the device traffic: one file a day per module in the current directory, one
// time-stamped line per event. Tracing is always on; a file that cannot be opened drops the line.
// Each module's file of the day stays open, and every line goes to the system in one write as it
// is written, nothing held back in the program: a crash loses at most the line being written, and
// other programs read the file whenever they like. The file is opened anew when the day changes,
// or when it is no longer the file of that name in the current directory (deleted, renamed, or
// another current directory).

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

// A module of the trace files, named by the word in its file name. The Modbus frames of every
// converter go to BaseConverter; each family declares its own modules beside its descriptor.
struct TTraceModule {
    const char* Word;
    static const TTraceModule BaseConverter;
};
inline constexpr TTraceModule TTraceModule::BaseConverter{"BASE_CONVERTER"};

// Longest line, line end included; longer text is cut to fit.
constexpr int TraceLineLimit = 5000;

// "TULK_<module word>_LOG_dd_MM_yyyy.TXT" (relative to the current directory).
QString TraceFileName(TTraceModule Module, const QDate& Date);

// One line without its line end: date and time (user's short date and long time format), the
// date-time value since 30 December 1899 in seconds, the high-resolution counter in seconds
// (both with 3 decimals and the user's decimal separator), then Text; fields joined by ":".
QByteArray TraceLine(const QDateTime& Now, long double Counter, const QString& Text);

// Appends one line to the module's file of today, whole or (a full disk) not at all. The time is
// the clock seam's wall clock (platform/Clock), in local time.
void WriteTraceLine(TTraceModule Module, const QString& Text);
// The same for a text already in the Western Windows code page (the trace files' own).
void WriteTraceBytes(TTraceModule Module, std::string_view Text);
// The same at a given time and counter reading (lets the day change be exercised).
void WriteTraceLineAt(TTraceModule Module, const QString& Text, const QDateTime& Now,
                      long double Counter);

// Tag + ":" + each byte as two upper-case hex digits, separated by one blank ("TX:01 03 FE").
QString HexDumpText(const QString& Tag, const uint8_t* Bytes, int Count);
// The same appended to Out.
void AppendHexDump(std::string& Out, std::string_view Tag, const uint8_t* Bytes, int Count);
