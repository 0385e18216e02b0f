#pragma once

// Trace files of the device traffic: one file a day per module in the current directory, one
// time-stamped line per event. Tracing is always on; a file that cannot be opened drops the line.

#include <QDateTime>
#include <QString>

#include <cstdint>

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

// Appends one line to the module's file of today, whole or (a full disk) not at all.
void WriteTraceLine(TTraceModule Module, const QString& Text);
// The same at a given time and counter reading (lets the day change be exercised).
void WriteTraceLineAt(TTraceModule Module, const QString& Text, const QDateTime& Now,
                      long double Counter);

// Tag + ":" + each byte as two upper-case hex digits, separated by one blank ("TX:01 03 FE").
QString HexDumpText(const QString& Tag, const uint8_t* Bytes, int Count);
