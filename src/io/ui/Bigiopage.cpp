/*
 * Builds the BIG IO page and fits it to the selected module. The constructor makes the panels
 * hidden, puts the register list below them and connects the commands last. On each showing
 * tsBIGIOsShow hides the panels, looks up the family by type code, lets RunPreamble show what that
 * family needs and fills the list with rows not yet read; the refresh step works on those rows
 * afterwards. Which panels and tool bars exist depends on the edition.
 */
#include "io/ui/Bigiopage.h"

#include "comm/ui/Commandkit.h"
#include "comm/ui/Registerlist.h"
#include "io/Bigioconverter.h"
#include "io/Bigiomaps.h"
#include "io/Bigioplans.h"
#include "io/Ioregisteraccess.h"
#include "io/Slimiocommands.h"
#include "io/ui/Iocommandkit.h"
#include "io/ui/Rtdpages.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/ui/Plainlabel.h"

#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The page's panels in their places from top to bottom: name, tool bar, family.
struct TPanelRow {
    TBigIOPanel Panel;
    const char* Name;
    const char* ToolBar;
};

// The 16DI8RO actions in the order their Visible flags are set.
struct TActionRow {
    const char* Name;
    const char* Caption;
};
// The constructor pairs row i with RelayActions[i], so the table needs a row for every element of
// that array.
constexpr TActionRow RelayActionRows[] = {
    {"act16DI8ROResetCounters", "&Reset Counters"}, {"act16DI8ROSetRelayOutputs", "&Set relay outputs"},
    {"act16DI8ROEnableLogic", "&Enable Logic"},     {"act16DI8RODisableLogic", "&Disable Logic"},
    {"act16DI8ROClearAllLogic", "&Clear all logic"}, {"act16DI8ROConfigureLogic", "C&onfigure Logic"},
};
// BuildCommands finds actions by these names: act4LED_ChooseDemo renamed only here would be left
// without its handler.
constexpr TActionRow LedActionRows[] = {
    {"act4LED_ChooseDemo", "Choose &demo"},          {"act4LED_SetLEDMode", "Set LED &mode"},
    {"act4LED_SetChannelA", "Set channel &A"},       {"act4LED_SetChannelB", "Set channel &B"},
    {"act4LED_SetChannelC", "Set channel &C"},       {"act4LED_SetFadeSpeed", "Set &fade speed"},
    {"act4LED_SetMinimumTime", "Set m&inimum time"}, {"act4LED_SetMaximumTime", "Set ma&ximum time"},
};
// These actions exist only in the later edition; in the other one BuildCommands does not find
// actSetHSVEFFECTS and skips it.
constexpr TActionRow LedColourActionRows[] = {
    {"actSetRGB", "Set &RGB"}, {"actSetHSV", "Set &HSV"}, {"actSetHSVEFFECTS", "Set HSV &EFFECTS"},
};

QToolBar* MakeToolBar(const char* name, QWidget* parent)
{
    return AddCommandBar(parent, QLatin1String(name));
}

} // namespace

TConverterFamilyPage* TBIGIOPage::Create(TPageHost& host, QWidget* parent) { return new TBIGIOPage(host, parent); }

TBIGIOPage::TBIGIOPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("tsBIGIOs"), nullptr, parent)
{
    // Decides which widgets are made at all. The 60DO panel, the analog tool bar and the second
    // LED bar belong to the later edition only, which is why HidePanels tests pointers before
    // using them.
    const bool later = Edition().HasLaterSlimBigIO;
    BuildFramGroup();
    if (later) {
        AnalogToolBar = MakeToolBar("ActionToolBarBIGIOs", widget());
        AnalogToolBar->hide();
        Content()->addWidget(AnalogToolBar);
    }

    QToolBar* relayBar = nullptr;
    QWidget* relays = AddPanel("pnl16DI8RO", "ActionToolBar4", &relayBar);
    for (size_t i = 0; i < RelayActions.size(); ++i) {
        RelayActions[i] = AddCommand(RelayActionRows[i].Name, QString::fromLatin1(RelayActionRows[i].Caption),
                                     QString::fromLatin1(RelayActionRows[i].Caption).remove(u'&'));
        relayBar->addAction(RelayActions[i]);
    }
    Relays = new QComboBox(relays);
    Relays->setObjectName(QStringLiteral("cbROs"));
    // Item 0 is RO1. The logic commands add the item's index to register numbers, so the items
    // must stay in relay order with nothing placed before them.
    for (int n = 1; n <= 8; ++n)
        Relays->addItem(QStringLiteral("RO%1").arg(n));
    relays->layout()->addWidget(Relays);
    Panels[size_t(TBigIOPanel::DI16RO8)] = relays;

    Panels[size_t(TBigIOPanel::DI32)] = AddPanel("pnl32DI", "ActionToolBar5");
    // One 8RTD configuration: its group sits under the input panels, its panel among the others.
    Rtd8 = new T8RTDConfig(host, widget(), [this] { tsBIGIOsShow(); });
    Content()->addWidget(Rtd8->Group());
    Panels[size_t(TBigIOPanel::CO8)] = AddPanel("pnl8CO", "ActionToolBar7");
    Panels[size_t(TBigIOPanel::DO30)] = AddPanel("pnl30DO", "ActionToolBar30DO");
    if (later)
        Panels[size_t(TBigIOPanel::DO60)] = AddPanel("pnl60DO", "ActionToolBar60DO");

    Content()->addWidget(Rtd8->Panel());
    Panels[size_t(TBigIOPanel::RTD8)] = Rtd8->Panel();
    Rtd8->Hide();

    Panels[size_t(TBigIOPanel::RI14)] = AddPanel("pnl14RI", "ActionToolBar6");
    Panels[size_t(TBigIOPanel::RI48)] = AddPanel("pnl48RI", "ActionToolBar48RI");
    Panels[size_t(TBigIOPanel::DI64)] = AddPanel("pnl64DI", "ActionToolBar64DI");

    // The eight commands need the page's width: the group selector takes the line below them.
    QWidget* leds = AddPanel("pnl4LED", "tb4LED", &LedToolBar, QBoxLayout::TopToBottom);
    for (const TActionRow& row : LedActionRows)
        LedToolBar->addAction(
            AddCommand(row.Name, QString::fromLatin1(row.Caption), QString::fromLatin1(row.Caption).remove(u'&')));
    auto* groups = new QComboBox(leds);
    // LedGroupOf looks the box up by this name.
    groups->setObjectName(QStringLiteral("cbLEDgroup"));
    // The index selects the group's registers: "LED Group 1" is index 0.
    for (int g = 1; g <= 4; ++g)
        groups->addItem(QStringLiteral("LED Group %1").arg(g));
    static_cast<QBoxLayout*>(leds->layout())->addWidget(groups, 0, Qt::AlignLeft);
    Panels[size_t(TBigIOPanel::LED4)] = leds;
    if (later) {
        QToolBar* colours = MakeToolBar("tb4LED2", widget());
        for (const TActionRow& row : LedColourActionRows)
            colours->addAction(
                AddCommand(row.Name, QString::fromLatin1(row.Caption), QString::fromLatin1(row.Caption).remove(u'&')));
        // This bar is a child of the page and not of the LED panel, so hiding or showing that
        // panel does not affect it.
        colours->hide();
        Content()->addWidget(colours);
        LedColours = colours;
    }

    Rows = new TRegisterList({QStringLiteral("Register"), QStringLiteral("Value"), QStringLiteral("Comment")}, this);
    View = MakeRegisterListView(Rows, later ? "_BIGIOsList" : "_BIGIOList", {200, 300, 800}, widget());
    View->setContextMenuPolicy(Qt::NoContextMenu);
    Content()->addWidget(View, 1);
    // The list takes the height the panels leave; it scrolls its own rows.
    auto* page = static_cast<QVBoxLayout*>(widget()->layout());
    // Between the page's first two layout items, all the spare height goes to the first.
    page->setStretch(0, 1);
    page->setStretch(1, 0);
    // Has to stay last: an action or tool bar made after this call would not be found.
    BuildCommands();
}

// Makes a hidden panel with its tool bar as the first item and appends it to the page, so the
// order of the calls is the order from top to bottom. The caller gets the bar through toolBar if
// it wants to add actions, and may add further widgets, which then follow the bar.
QWidget* TBIGIOPage::AddPanel(const char* name, const char* toolBarName, QToolBar** toolBar,
                             QBoxLayout::Direction direction)
{
    auto* panel = new QWidget(widget());
    panel->setObjectName(QLatin1String(name));
    auto* layout = new QBoxLayout(direction, panel);
    layout->setContentsMargins(0, 0, 0, 0);
    QToolBar* bar = MakeToolBar(toolBarName, panel);
    // The bar takes the width the panel has, so its buttons do not fold into an overflow menu.
    layout->addWidget(bar, 1);
    if (toolBar)
        *toolBar = bar;
    // Stays hidden until RunPreamble meets a family that names this panel.
    panel->hide();
    Content()->addWidget(panel);
    return panel;
}

void TBIGIOPage::BuildFramGroup()
{
    auto* group = new QGroupBox(QStringLiteral("FRAM MODBUS Unit"), widget());
    group->setObjectName(QStringLiteral("grpBIGIOFRAM"));
    auto* layout = new QHBoxLayout(group);
    // The question marks mean that the address is not known; a refresh or a successful change
    // replaces them.
    FramAddress = PlainTextLabel(QStringLiteral("???"), group);
    FramAddress->setObjectName(QStringLiteral("BIGIOFRAMModbusAdress"));
    QFont bold = FramAddress->font();
    bold.setBold(true);
    FramAddress->setFont(bold);
    // Measured after the bold font is set, so that four bold digits fit and the label keeps its
    // width for shorter numbers.
    FramAddress->setMinimumWidth(FramAddress->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
    auto* note = new QLabel(
        QStringLiteral("Only valid if DIP switch is set to 0 on old SIO modules or to 15 on new SIO or ETH modules (>2022)"),
        group);
    note->setWordWrap(true);
    auto* set = new QPushButton(QStringLiteral("Set ..."), group);
    // BuildCommands connects the click through this name.
    set->setObjectName(QStringLiteral("BIGIOSetFRAMMODBUSAddress"));
    layout->addWidget(FramAddress);
    layout->addWidget(note, 1);
    layout->addWidget(set);
    Content()->addWidget(group);
}

void TBIGIOPage::Fill()
{
    Run([this] { tsBIGIOsShow(); });
}

void TBIGIOPage::HidePanels()
{
    // In the order the page has always hidden them.
    constexpr TBigIOPanel order[] = {TBigIOPanel::LED4, TBigIOPanel::DI16RO8, TBigIOPanel::DI32, TBigIOPanel::RI14,
                                     TBigIOPanel::RI48, TBigIOPanel::DI64,    TBigIOPanel::CO8,  TBigIOPanel::DO30,
                                     TBigIOPanel::DO60, TBigIOPanel::RTD8};
    for (TBigIOPanel panel : order)
        if (QWidget* widget = Panels[size_t(panel)])
            widget->hide();
    Rtd8->Hide();
    if (LedColours)
        LedColours->hide();
    if (AnalogToolBar)
        AnalogToolBar->hide();
}

// Rebuilds the page for the selected module. Besides Fill, the 8RTD configuration calls it through
// the callback it got in the constructor.
void TBIGIOPage::tsBIGIOsShow()
{
    Host().SetProjectActions(false, true);
    TBaseConverter* converter = Host().SelectedConverter();
    if (!converter)
        return;
    const bool later = Edition().HasLaterSlimBigIO;

    // The list leaves its build on every way out, so a failed rebuild never leaves it undrawn.
    Rows->BeginBuild();
    const auto endBuild = qScopeGuard([this] { Rows->EndBuild(); });
    // The later edition clears the page even when the type code turns out to belong to no BIG IO
    // family. The other edition waits until the family is known, so there an unknown type leaves
    // the panels and the address as they were.
    if (later) {
        HidePanels();
        FramAddress->setText(QStringLiteral("???"));
    }
    const TBigIOFamily* family = BigIOFamilyOf(converter->GetTypeCode());
    if (!family)
        return;
    if (!later) {
        HidePanels();
        FramAddress->setText(QStringLiteral("???"));
    }
    // Comes after the hiding on both paths, because RunPreamble shows the family's panel but does
    // not hide another one.
    RunPreamble(*family, *converter);
    const QString unread = QString::fromLatin1(UnreadValue);
    // A register row starts with the unread mark and any other kind of row with an empty value.
    for (const TMapRow& row : ExpandMap(*family))
        Rows->AddRow(row.Reference, row.Kind == TMapRowKind::Register ? unread : QString(), row.Description, row.Marked);
}

// Shows the family's panel, where there is one, and then sets up the extras that its preamble asks
// for. It relies on HidePanels having run before.
void TBIGIOPage::RunPreamble(const TBigIOFamily& family, TBaseConverter& converter)
{
    if (QWidget* panel = Panels[size_t(family.Panel)])
        panel->show();
    switch (family.Preamble) {
    case TBigIOPreamble::Panel:
        break;
    case TBigIOPreamble::Relays:
    case TBigIOPreamble::RelaysOutputOnly: {
        // Both relay preambles share one set of actions. The output-only kind keeps just the
        // command that sets the relay outputs and hides the relay box, which serves the logic
        // commands.
        const bool all = family.Preamble == TBigIOPreamble::Relays;
        for (QAction* action : RelayActions)
            action->setVisible(all || action->objectName() == u"act16DI8ROSetRelayOutputs");
        Relays->setVisible(all);
        break;
    }
    // The 8RTD configuration needs the BIG IO class itself, so a converter of another class ends
    // in an exception. The scope guard in tsBIGIOsShow still finishes the list build then.
    case TBigIOPreamble::Rtd: {
        const auto* module = dynamic_cast<const TBIGIOConverter*>(&converter);
        if (!module)
            throw Exception(QStringLiteral("Type code %1 is no BIG IO module").arg(converter.GetTypeCode()));
        Rtd8->ShowFor(*module);
        break;
    }
    // Both kinds empty the analog tool bar; only the one for outputs fills it again.
    case TBigIOPreamble::AnalogInputs:
    case TBigIOPreamble::AnalogOutputs:
        RebuildAnalogToolBar(family.Preamble == TBigIOPreamble::AnalogOutputs);
        break;
    case TBigIOPreamble::Leds:
    case TBigIOPreamble::LedsWithColours:
        LedToolBar->show();
        // The colour bar stands outside the LED panel, so it needs its own switch: shown for
        // LedsWithColours, hidden for Leds.
        if (LedColours)
            LedColours->setVisible(family.Preamble == TBigIOPreamble::LedsWithColours);
        break;
    }
}

void TBIGIOPage::RebuildAnalogToolBar(bool withOutputs)
{
    AnalogToolBar->show();
    // The commands of the last rebuild go with their buttons, so showing the page again and
    // again does not pile them up.
    AnalogToolBar->clear();
    // Clearing the bar only takes the actions out of it. They belong to the page and must be
    // deleted here, which also removes their connections.
    qDeleteAll(AnalogActions);
    // The list now holds dangling pointers; left in place, the next rebuild would delete the same
    // actions again.
    AnalogActions.clear();
    if (!withOutputs)
        return;
    for (int n = 1; n <= TwelveAnalogOutputs; ++n) {
        auto* action = new QAction(this);
        action->setObjectName(QStringLiteral("actAO%1").arg(n));
        action->setVisible(true);
        action->setEnabled(true);
        action->setText(QStringLiteral("AO&%1").arg(n));
        action->setProperty("Category", QStringLiteral("AO%1").arg(n));
        // Ties the button to output n; ShowAnalogOutputMenu reads the tag back to find the
        // commands of that output.
        action->setData(AnalogOutputTag(n));
        // Registered first: the window's first step (taking over a field being typed in) runs
        // before the command's handler.
        Host().RegisterCommand(action);
        connect(action, &QAction::triggered, this, [this, action] { Run([this, action] { ShowAnalogOutputMenu(action); }); });
        AnalogToolBar->addAction(action);
        AnalogActions << action;
    }
}

// Offers the commands of one analog output. The family is looked up again at each click, so a
// button does nothing when the module now selected has no analog outputs preamble.
void TBIGIOPage::ShowAnalogOutputMenu(QAction* action)
{
    TBaseConverter* module = Host().SelectedConverter();
    const TBigIOFamily* family = module ? BigIOFamilyOf(module->GetTypeCode()) : nullptr;
    const int tag = action->data().toInt();
    if (!family || family->Preamble != TBigIOPreamble::AnalogOutputs)
        return;
    // Holds only the commands that belong to this button's tag. The chosen position indexes this
    // list, and the command's Code, not the position, is passed on.
    const std::vector<TSlimIOCommand> commands = CommandsOfMenu(TSlimIOCommandSet::TwelveAOU, tag);
    if (commands.empty())
        return;
    TUserActionHold hold;
    std::vector<TPopupItem> items;
    for (const TSlimIOCommand& command : commands)
        items.push_back({command.Caption, QStringLiteral("AnalogOutputItem%1").arg(command.Code)});
    if (const std::optional<int> chosen = PopupMenu(Host().DialogParent(), QStringLiteral("AnalogOutputMenu"), items))
        AnalogOutputCommandClick(commands[size_t(*chosen)].Code);
}

void TBIGIOPage::AnalogOutputCommandClick(int tag)
{
    // The module is open while the value is asked for; every way out, a cancelled entry and a
    // code that names no output included, closes it again.
    WithSelectedModule([&](TBaseConverter& module) {
        // The code is turned back into its command here; an unknown one ends the lambda without a
        // write.
        const std::optional<TSlimIOCommand> command = CommandOf(TSlimIOCommandSet::TwelveAOU, tag);
        if (!command)
            return;
        // A cancelled entry gives no words and nothing is written. Otherwise the number of words
        // sets how many registers are written, starting at the command's own.
        if (const std::optional<std::vector<int>> words = AskCommandWords(Host().DialogParent(), *command))
            WriteIOModuleRegisters(module, command->Register, int(words->size()), *words);
    });
}

QList<TConverterFamilyPage::TRefreshStep> TBIGIOPage::RefreshSteps(const TBaseConverter&)
{
    // The step ignores the converter passed in, because RefreshBIGIOValues looks up the selected
    // module each time it runs.
    return {{"RefreshBIGIOValues", [this] { RefreshBIGIOValues(); }}};
}

void TBIGIOPage::RefreshBIGIOValues()
{
    // Outside the refresh's own failure handling: no selection reaches the tick.
    TBaseConverter* module = Host().SelectedConverter();
    if (!module)
        return;
    // Works on the rows that tsBIGIOsShow put into the list. The unit address is no list row, so
    // it comes back through the callback as text for the FRAM label.
    RefreshBigIOModule(*module, LiveRows(*Rows), [this](const QString& unit) { FramAddress->setText(unit); });
}
