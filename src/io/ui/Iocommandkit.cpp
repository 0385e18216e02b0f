/*
 * Runs the device work of the I/O module pages on whichever converter the host has selected.
 * Refresh and write each hold a session for one exchange and turn a failure into the map's error
 * text in the status, so their callers see no exception from the transfer. OpenSelectedIOModule
 * instead lets the failure through and leaves the module open, so its caller must pair it with
 * CloseSelectedIOModule.
 */
#include "io/ui/Iocommandkit.h"

#include "comm/Baseconverter.h"
#include "comm/Devicesession.h"
#include "comm/ui/Pagehost.h"
#include "comm/ui/Registerlist.h"
#include "comm/ui/Commandkit.h"
#include "io/Slimiocommands.h"
#include "platform/Exception.h"
#include "platform/ui/Dialogs.h"

#include <exception>

TBaseConverter& OpenSelectedIOModule(TPageHost& host)
{
    // The pointer is used unchecked, so a module must be selected before this is called.
    TBaseConverter* module = host.SelectedConverter();
    module->Open(true);
    return *module;
}

void CloseSelectedIOModule(TPageHost& host)
{
    // The selection is looked up again, so it must not change between open and close, or a
    // different module would be closed.
    if (TBaseConverter* module = host.SelectedConverter())
        module->Close();
}

void BuildRegisterList(TRegisterList& list, std::span<const TRegisterRow> rows)
{
    list.BeginBuild();
    for (const TRegisterRow& row : rows) {
        if (row.IsBlank())
            list.AddBlank();
        else
            list.AddRow(QLatin1String(row.Reference), QString::fromLatin1(UnreadValue),
                        QString::fromUtf8(row.Description));
    }
    list.EndBuild();
}

void RefreshRegisterList(TPageHost& host, TRegisterList& list, const TIOModuleMap& map)
{
    TBaseConverter* module = host.SelectedConverter();
    TDeviceSession session(*module);
    const QString errorText = QString::fromLatin1(map.ErrorText);
    try {
        session.Open(false);
        RunReadPlan(*module, map.Plan, 0, [&list](int row, const QString& text) { list.SetValue(row, text); },
                    errorText);
    } catch (const std::exception&) {
        // A plan may fail halfway, so all values are reset rather than leaving fresh and old
        // readings mixed.
        list.ResetValues();
        module->DoStatus(errorText, 1000);
    }
}

TLiveRows LiveRows(TRegisterList& list)
{
    // The callbacks hold the list by reference, so it must outlive the returned object.
    return {[&list] { return list.RowCount(); }, [&list](int row, const QString& text) { list.SetValue(row, text); },
            [&list] { list.ResetValues(); }};
}

bool WriteModuleRegisters(TPageHost& host, const TIOModuleMap& map, int first, std::span<const int> values,
                          const QString& successText)
{
    TBaseConverter* module = host.SelectedConverter();
    TDeviceSession session(*module);
    try {
        session.Open(false);
        // The transmit registers are shared by all converters, so leftovers are cleared first or
        // they would be sent along. Values 5 and 7 then go to registers first and first + 1.
        TModbus::ClearTxRegisters();
        for (int value : values)
            TModbus::PushTxRegister(uint16_t(value));
        // Nothing to write and a refused write are raised as exceptions to share the failure path
        // of a failed open.
        if (values.empty() || !module->WriteRegisters(first))
            throw Exception(QString::fromLatin1(map.ErrorText));
    } catch (const std::exception&) {
        module->DoStatus(QString::fromLatin1(map.ErrorText), 1000);
        return false;
    }
    session.Close();
    if (!successText.isEmpty())
        module->DoStatus(successText, 1000);
    return true;
}

std::optional<std::vector<int>> AskCommandWords(QWidget* parent, const TSlimIOCommand& command)
{
    switch (command.Kind) {
    case TSlimIOCommandKind::Write:
        return std::vector<int>{command.Value};
    case TSlimIOCommandKind::Confirm:
        if (ShowMessageBox(parent, {command.Prompt, command.Title, TMsgIcon::Question, TMsgButtons::YesNo,
                                    TMsgResult::Yes}) != TMsgResult::Yes)
            return std::nullopt;
        return std::vector<int>{command.Value};
    case TSlimIOCommandKind::Entry:
        if (const std::optional<int> number =
                AskInteger(parent, command.Title, command.Prompt, command.Minimum, command.Maximum))
            return CommandWords(command, *number);
        return std::nullopt;
    }
    // Reached only by a kind outside the three above, which writes nothing.
    return std::nullopt;
}
