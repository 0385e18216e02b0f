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

#include <QItemSelectionModel>
#include <QTreeView>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <tuple>
#include <vector>

// The platform's unhandled-error box, as the shell shows it.
class TBoxHost : public TRecordingPageHost {
public:
    void Failed(const std::exception& e) override { ShowErrorBox(nullptr, ExceptionText(e), QStringLiteral("Brimlet")); }
};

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
