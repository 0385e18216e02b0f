#include "comm/ui/Devicecommand.h"

#include "catalogue/Modelcatalogue.h"
#include "catalogue/Reconst.h"
#include "comm/Baseconverter.h"
#include "comm/Devicesession.h"
#include "platform/Exception.h"
#include "platform/ui/Dialogs.h"

#include <exception>

bool RunDeviceCommand(TDeviceCommandHost& host, const QString& logTag, const TDeviceOperation& operation,
                      TCommandLogLine logLine)
{
    TBaseConverter* converter = nullptr;
    // Final steps on every path, also for exceptions this command does not handle: the session
    // closes the converter first.
    struct TFinally {
        TDeviceCommandHost& Host;
        TBaseConverter*& Converter;
        ~TFinally()
        {
            Host.SetBusy(false);
            Host.ShowConverterInfo(Converter);
        }
    };

    host.SetBusy(true);
    TFinally finalSteps{host, converter};
    TDeviceSession session;
    try {
        converter = host.SelectedConverter();
        session.Attach(*converter);
        // A command without a tag (a test send) leaves no line when it succeeds.
        if (TPageLog* log = host.Log(); log && !logTag.isEmpty()) {
            if (logLine == TCommandLogLine::TextAsGiven)
                log->Log(converter, logTag);
            else
                log->LogText(converter, logTag, converter->GetCaption());
        }
        operation(host, *converter);
        return true;
    } catch (const std::exception& error) {
        const QString text = ExceptionText(error);
        ShowErrorBox(host.DialogParent(), text, LoadResString(SError));
        host.ShowStatus(converter, QString(), 0);
        if (TPageLog* log = host.Log())
            log->LogError(converter, text);
        return false;
    }
}

bool RunModuleCommand(TDeviceCommandHost& host, TBaseConverter& converter, const std::function<void()>& steps)
{
    struct TBusyOff {
        TDeviceCommandHost& Host;
        ~TBusyOff() { Host.SetBusy(false); }
    };
    host.SetBusy(true);
    TBusyOff busyOff{host};
    // Declared after busyOff: the converter is closed before busy mode ends.
    TDeviceSession session(converter);
    try {
        steps();
        return true;
    } catch (const std::exception& error) {
        const QString text = ExceptionText(error);
        ShowErrorBox(host.DialogParent(), text, LoadResString(SError));
        if (TPageLog* log = host.Log())
            log->LogError(&converter, text);
        return false;
    }
}

void TestConnectionOperation(TDeviceCommandHost& host, TBaseConverter& converter)
{
    converter.Open(false);
    host.ShowStatus(&converter, QStringLiteral("Connection test successful"), 1000);
}

void DownloadConfigOperation(TDeviceCommandHost& host, TBaseConverter& converter)
{
    // The KNX Modbus-master gateway is only connected for a download. The model is told by its
    // type code's row: the name is the user's to edit and must not change what goes on the wire.
    if (ModelCatalogue::Entry(converter.GetTypeCode()).IsKnxMbMaster())
        converter.Connect();
    else
        // The family's settings are about to be overwritten: they are not read back.
        converter.Open(true);
    converter.DownloadConfig();
    host.ShowUnitAddress(converter.GetMasterAddress());
    converter.SetUnitAddress(converter.GetMasterAddress());
}
