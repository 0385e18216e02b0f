#pragma once

// A gateway list page on a recording host against the simulated ASCII gateway: its converter on
// MB/TCP, the page built and shown, rows selected through the selection model, popup commands
// chosen from the scripted menu.

#include "comm/ui/Entrylist.h"
#include "comm/ui/Useraction.h"
#include "knx/Knxclipboard.h"
#include "platform/Exception.h"
#include "platform/ui/Dialogs.h"
#include "support/FakeAsciiGateway.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMenus.h"

#include <QAction>
#include <QColor>
#include <QItemSelectionModel>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <vector>

// The platform's unhandled-error box, as the shell shows it.
using TBoxHost = TErrorBoxPageHost;

// The comments of the first `count` entries, in order.
template <class TEntries> QStringList EntryComments(const TEntries& entries, int count)
{
    QStringList comments;
    for (int i = 0; i < count; ++i)
        comments << entries[size_t(i)].Comment;
    return comments;
}

// KNX mapping entries with the registers, datatypes and comments given, entry i in group 0.0.i;
// `init(i)` makes entry i (and counts it) before it is filled.
template <class TEntries, class TInit>
void SetKnxMappingEntries(TEntries& entries, int& count, TInit init, std::initializer_list<std::tuple<int, int, const char*>> rows)
{
    count = 0;
    int i = 0;
    for (const auto& [reg, type, comment] : rows) {
        init(i);
        entries[size_t(i)].MODBUSRegister = reg;
        entries[size_t(i)].MODBUSDatatype = uint8_t(type);
        entries[size_t(i)].KNXGroup = i;
        entries[size_t(i)].Comment = QString::fromLatin1(comment);
        ++i;
    }
}

// A find command, the text typed into its prompt, and the rows selected afterwards.
struct TFindCase {
    const char* Command;
    const char* Answer;
    std::vector<int> Selected;
};

// Runs the find cases in order on a bench whose Command() and Selected() reach its mapping list.
template <class TBench, size_t N> void ExpectFindCases(TBench& bench, TScriptedDialogs& dialogs, const TFindCase (&cases)[N])
{
    for (const TFindCase& c : cases) {
        dialogs.EnterText(QString::fromLatin1(c.Answer));
        bench.Command(c.Command);
        EXPECT_EQ(bench.Selected(), c.Selected) << c.Command << " " << c.Answer;
    }
}

// The register cell of row 0 is blue, that of row 1 black.
inline void ExpectRegisterCellColours(TEntryList& list)
{
    EXPECT_EQ(list.data(list.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(list.data(list.index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
}

// Five UINT16 entries e0..e4 at registers 0..4, then "Insert entry..." behind rows 1 and 3: the
// new entries at 2 and 5, the first at register 2.
template <class TBench> void InsertBehindRowsOneAndThree(TBench& bench)
{
    bench.Entries({{0, 1, "e0"}, {1, 1, "e1"}, {2, 1, "e2"}, {3, 1, "e3"}, {4, 1, "e4"}});
    bench.Select({1, 3});
    bench.Command("Insert entry...");
    EXPECT_EQ(bench.Comments(), (QStringList{"e0", "e1", "no comment", "e2", "e3", "no comment", "e4"}));
    EXPECT_EQ(bench.Converter.Entries[2].MODBUSRegister, 2);
}

// "Sort MODBUS register" with row `selected` selected: No keeps `before`, Yes gives `after`, and
// the selection stays.
template <class TBench>
void ExpectRegisterSort(TBench& bench, TScriptedDialogs& dialogs, int selected, const QStringList& before, const QStringList& after)
{
    bench.Select({selected});
    dialogs.Answer(TMsgResult::No);
    bench.Command("Sort MODBUS register");
    EXPECT_EQ(bench.Comments(), before);
    dialogs.Answer(TMsgResult::Yes);
    bench.Command("Sort MODBUS register");
    EXPECT_EQ(bench.Comments(), after);
    EXPECT_EQ(bench.Selected(), std::vector<int>{selected});
}

// Every command that makes an entry, run with row 0 selected.
template <class TBench> void RunEntryMakingCommands(TBench& bench)
{
    bench.Select({0});
    for (const char* command : {"Add entry...", "Insert entry...", "Copy entry...", "Paste from clipboard"})
        bench.Command(command);
}

// An upload that shows no box.
inline void UploadWithoutBox(TScriptedDialogs& dialogs, QAction* upload)
{
    upload->trigger();
    EXPECT_TRUE(dialogs.Boxes.empty()) << (dialogs.Boxes.empty() ? "" : dialogs.Boxes[0].Text.toStdString());
}

// After an upload: the host no longer busy, the upload logged with the converter's caption.
template <class TBench> void ExpectUploadLogged(TBench& bench)
{
    EXPECT_FALSE(bench.Host.Busy);
    EXPECT_TRUE(bench.Host.Lines.Lines.contains(QStringLiteral("Uploading configuration: ") + bench.Converter.GetCaption()));
}

// The upload against a silent device: one "Error" box, two log lines, the second the error, and
// the host no longer busy.
template <class TBench> void ExpectSilentUploadFails(TBench& bench, TScriptedDialogs& dialogs, QAction* upload)
{
    bench.Gateway.Unit().SetSilent(true);
    bench.Converter.ReadRetries = 1;
    bench.Host.Lines.Lines.clear();
    upload->trigger();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Caption, "Error");
    ASSERT_EQ(bench.Host.Lines.Lines.size(), 2);
    EXPECT_TRUE(bench.Host.Lines.Lines[1].startsWith("ERROR"));
    EXPECT_FALSE(bench.Host.Busy);
}

// A mapping entry's Modbus datatype, the registers the device holds for it and the text of its
// value cell.
struct TLiveValueCase {
    int Type;
    std::vector<uint16_t> Registers;
    const char* Text;
};

// Entry i at register 4 i with the datatype of case i (`setEntry(entry, register, type)` stores
// both), the device holding its registers; one refresh shows every case's text in `column` and
// leaves the converter closed.
template <class TBench, size_t N, class TSetEntry>
void ExpectLiveValues(TBench& bench, const TLiveValueCase (&cases)[N], int column, TSetEntry setEntry)
{
    bench.Converter.EntryCount = 0;
    int reg = 0;
    for (size_t i = 0; i < N; ++i) {
        bench.Converter.InitEntry(int(i));
        setEntry(bench.Converter.Entries[i], reg, cases[i].Type);
        bench.Gateway.Unit().SetRegisters(reg, cases[i].Registers);
        reg += 4;
    }
    bench.Page->Fill();
    bench.Page->RefreshValues(bench.Converter);
    for (size_t i = 0; i < N; ++i)
        EXPECT_EQ(bench.List().Cell(int(i), column), cases[i].Text) << i;
    EXPECT_FALSE(bench.Converter.IsOpen());
}

// A silent device: every cell "0x????,?", the status text, and the next tick reads again (the
// device's register 0 holds 1).
template <class TBench, class TRefresh>
void ExpectSilentDeviceTick(TBench& bench, int column, const char* status, TRefresh refresh)
{
    bench.Converter.ReadRetries = 1;
    bench.Gateway.Unit().SetSilent(true);
    refresh();
    for (int i = 0; i < bench.Converter.EntryCount; ++i)
        EXPECT_EQ(bench.List().Cell(i, column), "0x????,?");
    EXPECT_EQ(bench.Status.last(), status);
    EXPECT_FALSE(bench.Converter.IsOpen());
    bench.Gateway.Unit().SetSilent(false);
    refresh();
    EXPECT_EQ(bench.List().Cell(0, column), "0x0001,1");
}

// Test mode's value prompt on three selected entries: Cancel and an empty answer write nothing
// and leave the editor hidden; `misfit`, which one writable entry cannot take, is refused before
// any write, naming its register.
template <class TBench>
void ExpectValuePromptRefusesBeforeWriting(TBench& bench, TScriptedDialogs& dialogs, QWidget* editPanel, const char* misfit)
{
    dialogs.CancelInput();
    bench.Command("Edit entry...");
    dialogs.EnterText("");
    bench.Command("Edit entry...");
    EXPECT_EQ(dialogs.InputBoxes.at(0).Caption, "SET NEW VALUES");
    EXPECT_TRUE(bench.Gateway.Unit().Writes().empty());
    EXPECT_TRUE(editPanel->isHidden());

    dialogs.EnterText(misfit);
    bench.Command("Edit entry...");
    EXPECT_TRUE(bench.Gateway.Unit().Writes().empty());
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(dialogs.Boxes[0].Text.startsWith("4x1: ")) << dialogs.Boxes[0].Text.toStdString();
}

// A fitting answer to the value prompt lands in registers 0 and 2 (the writable entries) of three
// holding 7; no action flag stays raised.
template <class TBench> void ExpectValuePromptWritesWritableEntries(TBench& bench, TScriptedDialogs& dialogs)
{
    dialogs.EnterText("12");
    bench.Command("Edit entry...");
    EXPECT_EQ(bench.Gateway.Unit().Registers(0, 3), (std::vector<uint16_t>{12, 7, 12}));
    EXPECT_FALSE(UserActionActive);
}

template <class TConverter, class TPage> struct TListPageBench {
    TListPageBench(TAsciiFamily family, int16_t typeCode)
        : Gateway(TFakeLink::ModbusTcp), Sim(Gateway.Unit().AddBehaviour<TFakeAsciiGateway>(family)), Converter(typeCode)
    {
        CreateTableClipboards();
        Gateway.Unit().SetModel(typeCode);
        Gateway.Attach(Converter);
        Converter.SetFrameTimeout(300);
        Converter.OnStatus = [this](TBaseConverter*, const QString& text, int progress) {
            if (progress == 1000)
                Status << text;
        };
        Host.Selected = &Converter;
        Page = std::make_unique<TPage>(Host, nullptr);
        Host.Shown = Page.get();
        UserActionActive = false;
    }
    ~TListPageBench() { UserActionActive = false; }

    // Selects exactly these rows of a list view.
    static void Select(QTreeView* view, std::initializer_list<int> rows) { Select(view, std::vector<int>(rows)); }
    static void Select(QTreeView* view, const std::vector<int>& rows)
    {
        QItemSelectionModel* selection = view->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(view->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Chooses a caption of the popup menu `menuName` that `show` opens.
    void Command(const char* caption, const char* menuName, const std::function<void()>& show)
    {
        TScriptedMenus menus;
        menus.Choose(QString::fromLatin1(caption));
        Host.RunCommand(show);
        ASSERT_FALSE(menus.Missing) << caption;
        ASSERT_EQ(menus.Shown.at(0), menuName);
    }

    TFakeClock Clock;
    TFakeGateway Gateway;
    TFakeAsciiGateway& Sim;
    TConverter Converter;
    TBoxHost Host;
    std::unique_ptr<TPage> Page;
    QStringList Status;
};
