#pragma once

// The pattern of every command that talks to a converter: busy mode, a log line, the operation
// (which opens or connects), then in a final step close, busy mode off and the description
// refreshed. A failure shows the box titled "Error", clears the status bar and logs "ERROR".

#include "comm/ui/Pagelog.h"

#include <QString>
#include <functional>

class QWidget;
class TBaseConverter;

// What a device command needs of the main window.
class TDeviceCommandHost {
public:
    virtual void SetBusy(bool busy) = 0;
    virtual void ShowStatus(TBaseConverter* sender, const QString& text, int progress) = 0;
    // The selected converter; raises "No device selected!" when none is.
    virtual TBaseConverter* SelectedConverter() = 0;
    virtual void ShowConverterInfo(TBaseConverter* converter) = 0;
    // The unit selection of the converter page (item index = address).
    virtual void ShowUnitAddress(int address) { (void)address; }
    virtual QWidget* DialogParent() { return nullptr; }
    virtual TPageLog* Log() = 0;

protected:
    ~TDeviceCommandHost() = default;
};

using TDeviceOperation = std::function<void(TDeviceCommandHost& host, TBaseConverter& converter)>;

// How the command's log line is written: "<tag>: <converter caption>", or the text as it stands
// (for commands whose line names no device).
enum class TCommandLogLine { TagAndCaption, TextAsGiven };

// Runs the operation on the selected converter in the frame of a device command; logTag is
// logged in the given form before the operation. True when the operation ended without failure.
// Exceptions other than std::exception pass through after the final step.
bool RunDeviceCommand(TDeviceCommandHost& host, const QString& logTag, const TDeviceOperation& operation,
                      TCommandLogLine logLine = TCommandLogLine::TagAndCaption);

// The frame of the older build's own page commands: busy mode, the steps (which open the
// converter themselves), a failure shown in the "Error" box and only then logged as "ERROR", the
// converter closed and busy mode left on every path. The box comes while the converter is still
// open and the window busy; the status bar is left as the steps left it. The caller writes its
// own log line first. True when the steps ended without failure.
bool RunModuleCommand(TDeviceCommandHost& host, TBaseConverter& converter, const std::function<void()>& steps);

// "Test connection": full open with the family's settings read, "Connection test successful".
void TestConnectionOperation(TDeviceCommandHost& host, TBaseConverter& converter);
// "Download config": the KNX Modbus-master gateway (its row's class) is only connected, every other
// converter opened with identification; then the family's download; afterwards the converter
// is addressed with its master address (shown in the unit selection too).
void DownloadConfigOperation(TDeviceCommandHost& host, TBaseConverter& converter);

// Log tags of the two commands.
inline constexpr char TestConnectionTag[] = "Testing connection";
inline constexpr char DownloadConfigTag[] = "Downloading configuration";
