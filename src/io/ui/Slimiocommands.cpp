// The SLIM IO page's commands: the menus of the tool-bar buttons, the DMX tool-bar commands and
// the DMX list's control rows and menu, over the rows of io/Slimiocommands.h.

#include "io/ui/Slimiopage.h"

#include "comm/ui/Commandkit.h"
#include "comm/ui/Entrylist.h"
#include "comm/ui/Registerlist.h"
#include "io/Slimiocommands.h"
#include "io/_slimioconverter.h"
#include "io/ui/Dmxlistedit.h"
#include "io/ui/Iocommandkit.h"

#include <QTreeView>

#include <algorithm>

namespace {

// The command set comes from the same map that tsSLIMIOsShow builds the buttons and rows from, so
// a tag and its commands belong to one family. A type code without a map gives None.
TSlimIOCommandSet CommandSetOf(const TBaseConverter& converter)
{
    const TSlimIOMap* map = SlimIOMapOf(converter.GetTypeCode());
    return map ? map->Commands : TSlimIOCommandSet::None;
}

// List rows 0 to DMXRows - 1 are the DMX registers. A blank row and the rows of the map's blocks
// follow, so comparing a row index with this count tells the two areas apart.
constexpr int DMXRows = TSLIMIOConverter::DMXRegisterCount;

} // namespace

// The tag is the one tsSLIMIOsShow stored in the button's action. The converter is looked up at
// the click, so the command goes to the module selected now.
void TSLIMIOPage::SLIMIOActionExecute(int tag)
{
    TBaseConverter* converter = Host().SelectedConverter();
    if (!converter)
        return;
    const TSlimIOCommandSet set = CommandSetOf(*converter);
    switch (MenuKindOf(set, tag)) {
    case TSlimIOMenuKind::None:
        return;
    case TSlimIOMenuKind::DMX:
        DMXToolBarCommand(*converter, tag);
        return;
    case TSlimIOMenuKind::Menu:
        break;
    }
    // The flag stays raised while the menu is open and goes down however it closes.
    TUserActionHold hold;
    // The menu items are built in the order of this list, so the index that PopupMenu returns also
    // picks the command.
    const std::vector<TSlimIOCommand> commands = CommandsOfMenu(set, tag);
    std::vector<TPopupItem> items;
    for (const TSlimIOCommand& command : commands)
        items.push_back({command.Caption, QStringLiteral("SLIMIOItem%1").arg(command.Code)});
    if (const std::optional<int> chosen = PopupMenu(Host().DialogParent(), QStringLiteral("SLIMIOCommandMenu"), items))
        SLIMIOCommandClick(commands[size_t(*chosen)].Code);
}

// Both the tool-bar menus and the DMX list's menu end here. On a DMX model the three list codes
// are caught first, and every other code is looked up in the family's command set.
void TSLIMIOPage::SLIMIOCommandClick(int code)
{
    TBaseConverter* converter = Host().SelectedConverter();
    if (!converter)
        return;
    auto* dmx = dynamic_cast<TSLIMIOConverter*>(converter);
    // The test needs the three list codes to lie together in this range: a code inside it that is
    // neither of the first two counts as "set all".
    if (dmx && dmx->IsDMXModel() && code >= DMXChangeValueCode && code <= DMXSetAllCode) {
        // The list's edits change texts only; the refresh may run meanwhile.
        const TDMXListTexts texts{dmx->DMXRegisterValues,
                                  dmx->DMXRegisterComments,
                                  DMXRegisterText,
                                  [this](int row, const QString& text) { Rows->SetValue(row, text); },
                                  [this](int row, const QString& text) { Rows->SetDescription(row, text); }};
        std::vector<int> selected = SelectedRows(View);
        // The selection can reach into the blank and control rows, for which the converter keeps
        // no DMX texts, so they are dropped here.
        std::erase_if(selected, [](int row) { return row >= DMXRows; });
        if (code == DMXChangeValueCode)
            ChangeDMXValues(Host().DialogParent(), texts, QString::fromLatin1(DMXValueTitle),
                            QString::fromLatin1(DMXValuePrompt), selected);
        else if (code == DMXChangeCommentCode)
            ChangeDMXComments(Host().DialogParent(), texts, selected);
        else
            ChangeDMXValues(Host().DialogParent(), texts, QString::fromLatin1(DMXAllTitle),
                            QString::fromLatin1(DMXAllPrompt), AllDMXRows());
        return;
    }
    TUserActionHold hold;
    const std::optional<TSlimIOCommand> command = CommandOf(CommandSetOf(*converter), code);
    if (!command)
        return;
    // Without an answer to the questions nothing is written to the module.
    if (const std::optional<std::vector<int>> words = AskCommandWords(Host().DialogParent(), *command))
        WriteSLIMIORegisters(*converter, command->Register, *words);
}

// The cast is unchecked. It relies on the caller having found the DMX menu kind for this
// converter's command set.
void TSLIMIOPage::DMXToolBarCommand(TBaseConverter& converter, int tag)
{
    auto& module = static_cast<TSLIMIOConverter&>(converter);
    switch (tag) {
    case DMXStartTag:
    case DMXStopTag: {
        TUserActionHold hold;
        // Start and stop share one mode register: 1 starts, 0 stops.
        WriteSLIMIORegister(module, DMXModeRegister, tag == DMXStartTag ? 1 : 0);
        return;
    }
    case DMXLengthTag: {
        TUserActionHold hold;
        if (const std::optional<int> length = AskInteger(Host().DialogParent(), QString::fromLatin1(DMXLengthTitle),
                                                         QString::fromLatin1(DMXLengthPrompt), 1, DMXRows))
            WriteSLIMIORegister(module, DMXLengthRegister, *length);
        return;
    }
    case DMXWriteTag:
        WriteDMXRegisters(module);
        return;
    case DMXReadTag:
        // DMX register i stands in list row i, so the row number handed to the callback needs no
        // conversion.
        ReadDMXRegisters(module, [this](int row, const QString& text) { Rows->SetValue(row, text); });
        return;
    default:
        return;
    }
}

void TSLIMIOPage::_SLIMIOsListContextPopup()
{
    auto* module = dynamic_cast<TSLIMIOConverter*>(Host().SelectedConverter());
    if (!module || !module->IsDMXModel())
        return;
    const std::vector<int> selected = SelectedRows(View);
    // A control row is recognised by its reference text, not by its index, and only when it is the
    // sole selection. An empty selection falls through to the menu, where "Set all registers"
    // needs no selected row.
    if (selected.size() == 1 && DMXControlCommandOf(Rows->Reference(selected[0]))) {
        DMXControlCommand(*module, selected[0]);
        return;
    }
    // A control row among others, or a blank row of the control area.
    if (std::any_of(selected.begin(), selected.end(), [](int row) { return row >= DMXRows; }))
        return;
    const std::vector<TPopupItem> items{
        {QStringLiteral("Change register &value"), QStringLiteral("DMXChangeValue")},
        {QStringLiteral("Change &comment"), QStringLiteral("DMXChangeComment")},
        {QStringLiteral("-"), QStringLiteral("DMXSeparator")},
        {QStringLiteral("Set &all registers"), QStringLiteral("DMXSetAll")},
    };
    // These codes run parallel to the menu items, with 0 in the separator's place. Index 3, "Set
    // all registers", therefore gives DMXSetAllCode. An item added to the menu needs its code at
    // the same position here.
    constexpr int codes[] = {DMXChangeValueCode, DMXChangeCommentCode, 0, DMXSetAllCode};
    if (const std::optional<int> chosen = PopupMenu(Host().DialogParent(), QStringLiteral("SLIMIODMXListMenu"), items))
        if (codes[*chosen] != 0)
            SLIMIOCommandClick(codes[*chosen]);
}

// The row must be a control row: the lookup is dereferenced without a test, as the list's handler
// made the same lookup just before.
void TSLIMIOPage::DMXControlCommand(TBaseConverter& converter, int row)
{
    const TDMXControlCommand& control =
        *DMXControlCommandOf(Rows->Reference(row));
    TUserActionHold hold;
    // A control without a title asks nothing. Its new value is worked out from the text the list
    // shows at that moment, not from a fresh read of the module.
    if (!control.Title) {
        WriteSLIMIORegister(converter, control.Register, DMXModeToggleValue(Rows->Value(row)));
        return;
    }
    if (const std::optional<int> value = AskInteger(Host().DialogParent(), QString::fromLatin1(control.Title),
                                                    QString::fromLatin1(control.Prompt), control.Minimum,
                                                    control.Maximum))
        WriteSLIMIORegister(converter, control.Register, *value);
}
