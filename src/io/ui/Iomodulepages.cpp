/*
 * Builds the pages of four small I/O modules from one shared base: a command tool bar above a
 * three-column register list, both working from the module's register map. Showing a page copies
 * the selected converter's Modbus settings into the controls and rebuilds the list rows; the
 * refresh step later fills the values through the same map. Tool-bar commands start through Run,
 * may ask for a value in a dialog or popup menu, and end in WriteModuleRegisters. The constructors
 * only lay out widgets, so the list has no rows until the page's show method has run.
 */
#include "io/ui/Iomodulepages.h"

#include "comm/ui/Commandkit.h"
#include "comm/ui/Registerlist.h"
#include "io/Iomodulemaps.h"
#include "io/ui/Iocommandkit.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Kept at namespace scope because the page constructors pass on the addresses of these objects,
// not copies.
constexpr TModbusSettings k2RISettings = IoModuleSettings("2RI");
constexpr TModbusSettings k4DISettings = IoModuleSettings("4DI");
constexpr TModbusSettings k1ROSettings = IoModuleSettings("1RO");
constexpr TModbusSettings k1LEDSettings = IoModuleSettings("1LED");

// A register number, not a count: writing 1 to it is the counter reset of both the 2RI and the 4DI
// page.
constexpr int ResetCountersRegister = 99;
constexpr int RelayRegister = 0;
// The two numbers after the prompt are the limits given to AskInteger, and the last one is the
// register written. The limits repeat the range in the prompt text, so change both together; 65535
// is also the largest value a 16-bit Modbus register holds.
constexpr TValueInput OffDelayInput{"SET OFFDELAY TIMER",
                                    "Enter a new value to set the OFFDELAY timer in Milliseconds (0..65535)", 0, 65535, 4};

} // namespace

// ---- the page kit of the small modules ---------------------------------------------------------

TIOModulePage::TIOModulePage(TPageHost& host, const char* objectName, const TModbusSettings* settings,
                             const TIOModuleMap& map, const char* listName, int commentWidth, const char* toolBarName,
                             QWidget* parent)
    : TConverterFamilyPage(host, QLatin1String(objectName), settings, parent), Map(map)
{
    // The bar has to exist before a derived constructor calls AddToolCommand, which adds its
    // action to it.
    Bar = AddCommandBar(widget(), QLatin1String(toolBarName));
    Content()->addWidget(Bar);
    Rows = new TRegisterList({QStringLiteral("Register"), QStringLiteral("Value"), QStringLiteral("Comment")}, this);
    View = MakeRegisterListView(Rows, listName, {200, 200, commentWidth}, widget());
    Content()->addWidget(View, 1);
}

void TIOModulePage::ShowPage()
{
    Host().SetProjectActions(false, true);
    // With no I/O module selected the cast gives null: the Modbus controls are left alone, but the
    // list is still rebuilt.
    if (auto* module = dynamic_cast<TIOModuleConverter*>(Host().SelectedConverter()))
        ShowModbusSettings(module->ModbusAddress, module->BaudRate, module->Parity, module->StopBits);
    BuildRegisterList(*Rows, Map.Rows);
    // The maps are short: the list shows every row and the page scrolls instead of the list.
    const int rowHeight = std::max(View->sizeHintForRow(0), View->fontMetrics().height() + 4);
    // Adds up all parts of the view. With a header of 24, 10 rows of 20, a scroll bar of 16 and a
    // frame of 1, the minimum is 24 + 200 + 16 + 2 + 4 = 246 pixels.
    View->setMinimumHeight(View->header()->sizeHint().height() + Rows->RowCount() * rowHeight +
                           View->horizontalScrollBar()->sizeHint().height() + 2 * View->frameWidth() + 4);
}

void TIOModulePage::RefreshPage() { RefreshRegisterList(Host(), *Rows, Map); }

QAction* TIOModulePage::AddToolCommand(const char* name, const QString& caption, const QString& hint,
                                       std::function<void()> handler)
{
    QAction* action = AddCommand(name, caption, hint);
    Bar->addAction(action);
    // The handler is moved into the lambda, so it lives as long as the connection. With the page
    // as context object, Qt drops the connection when the page is destroyed.
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] { Run(handler); });
    return action;
}

void TIOModulePage::WriteCommandRegister(int reg, int value)
{
    // The hold lasts until the method returns, so it covers the whole write. Callers such as
    // act1ROSetROExecute need none of their own.
    TUserActionHold hold;
    const std::array<int, 1> values{value};
    WriteModuleRegisters(Host(), Map, reg, values);
}

// ---- 2RI ---------------------------------------------------------------------------------------

TConverterFamilyPage* T2RIPage::Create(TPageHost& host, QWidget* parent) { return new T2RIPage(host, parent); }

T2RIPage::T2RIPage(TPageHost& host, QWidget* parent)
    : TIOModulePage(host, "ts2RI", &k2RISettings, Map2RI, "_2RIList", 400, "_2RIActionToolBar1", parent)
{
    AddToolCommand("Action3", QStringLiteral("&Reset Counters"), QStringLiteral("Reset Counters"),
                   [this] { _2RIResetCountersExecute(); });
}

void T2RIPage::ts2RIShow() { ShowPage(); }

QList<TConverterFamilyPage::TRefreshStep> T2RIPage::RefreshSteps(const TBaseConverter&)
{
    // The step carries a name and a callback; the callback captures the page, so it must not be
    // run after the page is gone.
    return {{"Refresh2RIValues", [this] { Refresh2RIValues(); }}};
}

void T2RIPage::Refresh2RIValues() { RefreshPage(); }

void T2RIPage::_2RIResetCountersExecute() { WriteCommandRegister(ResetCountersRegister, 1); }

// ---- 4DI ---------------------------------------------------------------------------------------

TConverterFamilyPage* T4DIPage::Create(TPageHost& host, QWidget* parent) { return new T4DIPage(host, parent); }

T4DIPage::T4DIPage(TPageHost& host, QWidget* parent)
    : TIOModulePage(host, "ts4DI", &k4DISettings, Map4DI, "_4DIList", 400, "_4DIActionToolBar1", parent)
{
    AddToolCommand("_4DIResetCounters", QStringLiteral("&Reset Counters"), QStringLiteral("Reset Counters"),
                   [this] { _4DIResetCountersExecute(); });
}

void T4DIPage::ts4DIShow() { ShowPage(); }

QList<TConverterFamilyPage::TRefreshStep> T4DIPage::RefreshSteps(const TBaseConverter&)
{
    return {{"Refresh4DIValues", [this] { Refresh4DIValues(); }}};
}

void T4DIPage::Refresh4DIValues() { RefreshPage(); }

void T4DIPage::_4DIResetCountersExecute() { WriteCommandRegister(ResetCountersRegister, 1); }

// ---- 1RO ---------------------------------------------------------------------------------------

TConverterFamilyPage* T1ROPage::Create(TPageHost& host, QWidget* parent) { return new T1ROPage(host, parent); }

T1ROPage::T1ROPage(TPageHost& host, QWidget* parent)
    : TIOModulePage(host, "ts1RO", &k1ROSettings, Map1RO, "_1ROList", 400, "ActionToolBar2", parent)
{
    // The title differs from the object name given to the base constructor, so it is set
    // separately here.
    ToolBar()->setWindowTitle(QStringLiteral("_1ROActionToolBar1"));
    AddToolCommand("act1ROSetRO", QStringLiteral("&Set relay output"), QStringLiteral("Set relay output"),
                   [this] { act1ROSetROExecute(); });
    AddToolCommand("actResetRO", QStringLiteral("&Reset relay output"), QStringLiteral("Reset relay output"),
                   [this] { actResetROExecute(); });
    AddToolCommand("actOffdelayRO", QStringLiteral("S&et offdelay timer"), QStringLiteral("Set offdelay timer"),
                   [this] { actOffdelayROExecute(); });
}

void T1ROPage::ts1ROShow() { ShowPage(); }

QList<TConverterFamilyPage::TRefreshStep> T1ROPage::RefreshSteps(const TBaseConverter&)
{
    return {{"Refresh1ROValues", [this] { Refresh1ROValues(); }}};
}

void T1ROPage::Refresh1ROValues() { RefreshPage(); }

// Setting and resetting the relay output share one register: 1 sets it, 0 resets it.
void T1ROPage::act1ROSetROExecute() { WriteCommandRegister(RelayRegister, 1); }

void T1ROPage::actResetROExecute() { WriteCommandRegister(RelayRegister, 0); }

void T1ROPage::actOffdelayROExecute()
{
    // Taken before the dialog opens, so the hold spans the wait for input as well as the write.
    // WriteCommandRegister takes a second one inside it.
    TUserActionHold hold;
    const TValueInput& in = OffDelayInput;
    // A cancelled dialog yields no value and nothing is written.
    if (const std::optional<int> value = AskInteger(Host().DialogParent(), QLatin1String(in.Caption),
                                                    QLatin1String(in.Prompt), in.Minimum, in.Maximum))
        WriteCommandRegister(in.Register, *value);
}

// ---- 1LED --------------------------------------------------------------------------------------

TConverterFamilyPage* T1LEDPage::Create(TPageHost& host, QWidget* parent) { return new T1LEDPage(host, parent); }

T1LEDPage::T1LEDPage(TPageHost& host, QWidget* parent)
    : TIOModulePage(host, "ts1LED", &k1LEDSettings, Map1LED, "_1LEDList", 800, "ActionToolBar3", parent)
{
    AddToolCommand("act1LEDChooseDemo", QStringLiteral("Choose &demo"), QStringLiteral("Choose demo"),
                   [this] { act1LEDChooseDemoExecute(); });
    AddToolCommand("actSet1LEDMode", QStringLiteral("Set LED &mode"), QStringLiteral("Set LED mode"),
                   [this] { actSet1LEDModeExecute(); });
    AddToolCommand("act1LEDSetChO1", QStringLiteral("Set channel O&1"), QStringLiteral("Set channel O1"),
                   [this] { act1LEDSetChannelExecute(1); });
    AddToolCommand("act1LEDSetChO2", QStringLiteral("Set channel O&2"), QStringLiteral("Set channel O2"),
                   [this] { act1LEDSetChannelExecute(2); });
    AddToolCommand("act1LEDSetChO3", QStringLiteral("Set channel O&3"), QStringLiteral("Set channel O3"),
                   [this] { act1LEDSetChannelExecute(3); });
    AddToolCommand("act1LEDSetFade", QStringLiteral("Set &fade speed"), QStringLiteral("Set fade speed"),
                   [this] { act1LEDSetFadeExecute(); });
    AddToolCommand("act1LEDSetMinTime", QStringLiteral("Set m&inimum time"), QStringLiteral("Set minimum time"),
                   [this] { act1LEDSetMinTimeExecute(); });
    AddToolCommand("act1LEDSetMaxTime", QStringLiteral("Set m&aximum time"), QStringLiteral("Set maximum time"),
                   [this] { act1LEDSetMaxTimeExecute(); });
}

void T1LEDPage::ts1LEDShow() { ShowPage(); }

QList<TConverterFamilyPage::TRefreshStep> T1LEDPage::RefreshSteps(const TBaseConverter&)
{
    return {{"Refresh1LEDValues", [this] { Refresh1LEDValues(); }}};
}

void T1LEDPage::Refresh1LEDValues() { RefreshPage(); }

// Unlike WriteCommandRegister, this passes a success text along and hands the result back to the
// caller.
bool T1LEDPage::Write1LEDRegister(int reg, int value)
{
    TUserActionHold hold;
    const std::array<int, 1> values{value};
    return WriteModuleRegisters(Host(), Map, reg, values, QStringLiteral("Success in setting register in 1LED converter"));
}

// The values go out as one block from the register first on; a demo starts at register 0.
bool T1LEDPage::Write1LEDRegisters(int first, std::span<const int> values)
{
    TUserActionHold hold;
    return WriteModuleRegisters(Host(), Map, first, values, QStringLiteral("Success in setting registers in 1LED converter"));
}

void T1LEDPage::act1LEDChooseDemoExecute()
{
    TUserActionHold hold;
    std::vector<TPopupItem> items;
    // Items are added in table order, because the popup returns a position that is used below as
    // the index into LedDemos. Sorting or filtering the items would write the wrong demo.
    for (const T1LedDemo& demo : LedDemos)
        items.push_back({QString::fromLatin1(demo.Caption), QString::fromLatin1(demo.Name)});
    if (const std::optional<int> chosen = PopupMenu(Host().DialogParent(), QStringLiteral("_1LEDDemoPopup"), items))
        Write1LEDRegisters(0, LedDemos[size_t(*chosen)].Values);
}

void T1LEDPage::actSet1LEDModeExecute()
{
    TUserActionHold hold;
    std::vector<TPopupItem> items;
    // The same rule as for the demos: the menu position is the index into LedModes, while the
    // number written is that entry's Value.
    for (const TMenuValue& mode : LedModes)
        items.push_back({QString::fromLatin1(mode.Caption), QString::fromLatin1(mode.Name)});
    if (const std::optional<int> chosen = PopupMenu(Host().DialogParent(), QStringLiteral("_1LEDPopupMenu"), items))
        Write1LEDRegister(LedModeRegister, LedModes[size_t(*chosen)].Value);
}

// Offers the fixed levels plus one free entry for output n. The number n also picks the input
// description: for n = 2 the index is LedInputO1 + 1, so the inputs of the three outputs must stay
// next to each other in LedValueInputs.
void T1LEDPage::act1LEDSetChannelExecute(int n)
{
    TUserActionHold hold;
    std::vector<TPopupItem> items;
    for (const TLedLevel& level : LedLevels)
        items.push_back({QStringLiteral("Set O%1 to %2 (%3)").arg(n).arg(level.Value).arg(QLatin1String(level.Percent)),
                         QStringLiteral("SetO%1to%2").arg(n).arg(level.Value)});
    // Must stay the last item: its position equals LedLevels.size(), which is how the test below
    // tells it from a fixed level and asks for a number instead.
    items.push_back({QStringLiteral("Set O%1 to xx%").arg(n), QStringLiteral("SetO%1toXX").arg(n)});
    const std::optional<int> chosen =
        PopupMenu(Host().DialogParent(), QStringLiteral("_1LEDChO%1PopupMenu").arg(n), items);
    if (!chosen)
        return;
    // Fixed levels and typed values go to the same register, taken from this description.
    const TValueInput& input = LedValueInputs[size_t(LedInputO1 + n - 1)];
    if (size_t(*chosen) < LedLevels.size())
        Write1LEDRegister(input.Register, LedLevels[size_t(*chosen)].Value);
    else
        AskAndWrite(LedInputO1 + n - 1);
}

void T1LEDPage::act1LEDSetFadeExecute() { AskAndWrite(LedInputFade); }

void T1LEDPage::act1LEDSetMinTimeExecute() { AskAndWrite(LedInputMinTime); }

void T1LEDPage::act1LEDSetMaxTimeExecute() { AskAndWrite(LedInputMaxTime); }

void T1LEDPage::AskAndWrite(int inputIndex)
{
    // Covers the time the dialog is open; the write takes its own hold within this one. Without an
    // entered value the method ends with nothing sent.
    TUserActionHold hold;
    const TValueInput& in = LedValueInputs[size_t(inputIndex)];
    if (const std::optional<int> value = AskInteger(Host().DialogParent(), QLatin1String(in.Caption),
                                                    QLatin1String(in.Prompt), in.Minimum, in.Maximum))
        Write1LEDRegister(in.Register, *value);
}
