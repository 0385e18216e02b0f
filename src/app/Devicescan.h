#pragma once

// The device scan: tries every chosen serial port, baud rate and Modbus address with a generic
// converter, identifies whatever answers and hands each identified model to the caller, who adds
// it to the project. The main window runs it from the project page.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TBaseConverter;
class TLogging;

struct TDeviceScanSettings {
    QStringList Ports;        // the checked ports, in list order
    QStringList BaudRates;    // the checked baud-rate texts, in list order
    int ParityItem = 0;       // 0 none, 1 even, 2 odd, anything else none
    int StopsItem = 0;        // 0 one, 1 two, anything else one
    QString StartText = QStringLiteral("1");
    QString EndText = QStringLiteral("255");
};

struct TScanRange {
    int First;
    int Last;
    bool operator==(const TScanRange&) const = default;
};

// First address: the start text's integer, 1 when not a number, at least 1. Last: the end text's
// integer, 255 when not a number, at most 255 (and at least 1). A last address below the first
// lowers the first.
TScanRange ScanAddressRange(const QString& startText, const QString& endText);
// Answer time allowed per address at a baud rate: 5000 ms up to 1200, 2000 up to 2400, 1000 up
// to 4800, 250 above.
int ScanFrameTimeoutMs(int baudRate);
// "Scanning <device> for devices with <rate> bps and <parity> parity and <stops> (Hit [Esc] to
// cancel)...".
QString ScanStatusText(const QString& device, const QString& baudText, int parityItem, int stopsItem);

struct TDeviceScanHooks {
    // Status bar text and progress 0..1000; also lets the ESC key be processed.
    std::function<void(const QString& text, int progress)> ShowStatus;
    // The ESC flag: read once per address, cleared at the start and after a cancelled scan.
    std::function<bool()> AbortRequested;
    std::function<void()> ClearAbort;
    // The factory: creates a converter of the type code and adds its node to the project.
    std::function<TBaseConverter*(int typeCode)> AddDevice;
    // Shows a found converter's description.
    std::function<void(TBaseConverter* converter)> ShowConverterInfo;
    TLogging* Log = nullptr;  // main log lines; null logs nothing
};

struct TDeviceScanResult {
    QList<TBaseConverter*> Found;  // converters added, in the order found
    bool Canceled = false;
};

// Runs the whole scan. Failures are logged ("Couldn't open port") and skip the rest of that baud
// rate's addresses; nothing is shown in a box and nothing is raised but what the hooks raise.
TDeviceScanResult RunDeviceScan(const TDeviceScanSettings& settings, const TDeviceScanHooks& hooks);
