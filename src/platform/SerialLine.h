#pragma once

// Serial lines of this machine: opening a line by device path, its line settings, non-blocking
// reads and the mapping of the device texts "COM<n>" to device paths.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

enum class TSerialParity : uint8_t { None, Even, Odd, Mark, Space };
enum class TSerialFlowControl : uint8_t { None, XonXoff, RtsCts };

struct TSerialLineSettings {
    int BaudRate = 19200;
    int DataBits = 8;
    bool TwoStopBits = false;
    TSerialParity Parity = TSerialParity::None;
    TSerialFlowControl FlowControl = TSerialFlowControl::None;
};

struct termios;

// Line state for the settings: raw 8-bit bytes, reads that return at once with what is waiting.
// (A pty keeps only some of it: it forces 8 data bits and no parity.)
void SerialLineMakeTermios(termios& Tio, const TSerialLineSettings& Settings);

// Opens the line read/write, exclusive, non-blocking; -1 on failure.
int SerialLineOpen(const QString& DevicePath);
// Raw 8-bit line with the given settings; reads return at once with what is waiting.
bool SerialLineConfigure(int Handle, const TSerialLineSettings& Settings);
void SerialLineClose(int Handle);
// Number of received bytes waiting, without blocking; 0 on error.
int SerialLineWaiting(int Handle);
// Reads what is waiting, at most Count bytes, without blocking; returns the count (0 on error).
int SerialLineRead(int Handle, void* Buffer, int Count);
// True when bytes are waiting or arrive within Milliseconds.
bool SerialLineWaitReadable(int Handle, int Milliseconds);
// Writes Count bytes, waiting at most TimeoutMs for room in the driver; returns the count
// written.
int SerialLineWrite(int Handle, const void* Buffer, int Count, int TimeoutMs);
// Drops the received bytes in the driver; the transmit side is left alone.
void SerialLinePurgeReceive(int Handle);
// Device paths of the serial lines the system knows (ptys are not listed).
QStringList SerialLinePaths();

// Where "COM<n>" leads: an override when the settings give one, else the n-th serial line in
// this platform's usual naming (COM1 = /dev/ttyS0). Empty when n names no line (n < 1).
QString SerialLinePathForCom(int ComNumber);
// The default path of COM<n>, ignoring overrides.
QString DefaultSerialLinePath(int ComNumber);

// Source of per-port overrides: given a device text such as "COM3", returns a device path or an
// empty text for the default. The settings install one at start-up; tests install their own.
using TSerialLineOverrides = std::function<QString(const QString& DeviceText)>;
void SetSerialLineOverrides(TSerialLineOverrides Source);
