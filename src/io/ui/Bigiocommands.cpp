// The BIG IO page's module commands: one interpreter per kind of command over the rows of
// io/Bigiocommands.h.

#include "io/ui/Bigiopage.h"

#include "comm/Baseconverter.h"
#include "comm/Devicesession.h"
#include "comm/ui/Commandkit.h"
#include "io/Bigiocommands.h"
#include "io/Ioregisteraccess.h"
#include "platform/Numbertext.h"
#include "platform/Sleep.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>

#include <array>
#include <limits>

namespace {

// Limits for AskInteger where the box itself is not to restrict the entry and the handler deals
// with the range.
constexpr int IntMin = std::numeric_limits<int>::min();
constexpr int IntMax = std::numeric_limits<int>::max();

// Names item i after its menu and position, such as "LED4DemoMenuItem2". Callers use the position
// that PopupMenu returns as an index, so the captions must stand in the order of the table or list
// the handler looks into.
std::vector<TPopupItem> NumberedItems(const QString& menu, const std::vector<QString>& captions)
{
    std::vector<TPopupItem> items;
    for (size_t i = 0; i < captions.size(); ++i)
        items.push_back({captions[i], QStringLiteral("%1Item%2").arg(menu).arg(i)});
    return items;
}

// Only an explicit Yes counts; any other result leaves the command undone.
bool Confirmed(QWidget* parent, const char* text, const char* caption)
{
    return ShowMessageBox(parent, {QString::fromUtf8(text), QString::fromUtf8(caption), TMsgIcon::Question,
                                   TMsgButtons::YesNo, TMsgResult::Yes}) == TMsgResult::Yes;
}

// Drops the result of the write. A command that has to know it, like the one for the FRAM address,
// calls WriteIOModuleRegister itself.
void WriteOne(TBaseConverter& module, int reg, int value) { WriteIOModuleRegister(module, reg, value); }

} // namespace

// Connects the command tables and the single actions to their handlers. Actions, tool bars and the
// FRAM button are found by object name among the page's children, so they must exist before this
// runs. A name that is not found is skipped without an error, which lets the same tables serve a
// build with fewer tool bars.
void TBIGIOPage::BuildCommands()
{
    const auto connectAction = [this](QAction* action, std::function<void()> handler) {
        // The handler is moved into the connection because the caller's function object is gone by
        // the time the action fires.
        connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] { Run(handler); });
    };
    // A row's action: the page's own, or a new one on its tool bar (none where the build has no bar).
    const auto actionOf = [this](const char* toolBar, const char* name, const char* caption) -> QAction* {
        // A row without a caption relies on the page constructor having made an action of this
        // name; a row with one gets its action here.
        if (!caption)
            return findChild<QAction*>(QLatin1String(name));
        auto* bar = findChild<QToolBar*>(QLatin1String(toolBar));
        if (!bar)
            return nullptr;
        // The caption keeps the ampersand that marks its keyboard mnemonic; the other text is the
        // same without it.
        QAction* action = AddCommand(name, QString::fromUtf8(caption), QString::fromUtf8(caption).remove(u'&'));
        bar->addAction(action);
        return action;
    };

    // The lambdas of the table loops hold a reference to their row, not a copy, so the tables must
    // live at least as long as the page.
    for (const TOneWriteCommand& row : OneWriteCommands)
        if (QAction* action = actionOf(row.ToolBar, row.Action, row.Caption))
            connectAction(action, [this, &row] { OneWriteExecute(row); });
    for (const TOutputCommand& row : OutputCommands)
        if (QAction* action = actionOf(row.ToolBar, row.Action, row.Caption))
            connectAction(action, [this, &row] { OutputMenuExecute(row); });
    if (QAction* action = findChild<QAction*>(QStringLiteral("act16DI8ROSetRelayOutputs")))
        connectAction(action, [this] { act16DI8ROSetRelayOutputsExecute(); });
    if (QAction* action = findChild<QAction*>(QStringLiteral("act16DI8ROConfigureLogic")))
        connectAction(action, [this] { act16DI8ROConfigureLogicExecute(); });
    if (QAction* action = findChild<QAction*>(QStringLiteral("act4LED_ChooseDemo")))
        connectAction(action, [this] { act4LED_ChooseDemoExecute(); });
    for (const TLedMenu& row : LedMenus)
        if (QAction* action = findChild<QAction*>(QLatin1String(row.Action)))
            connectAction(action, [this, &row] { LedMenuExecute(row); });
    if (QAction* action = findChild<QAction*>(QStringLiteral("actSetHSVEFFECTS")))
        connectAction(action, [this] { actSetHSVEFFECTSExecute(); });
    for (const TLedTimeCommand& row : LedTimeCommands)
        if (QAction* action = findChild<QAction*>(QLatin1String(row.Action)))
            connectAction(action, [this, &row] { LedTimeExecute(row); });
    if (auto* button = findChild<QPushButton*>(QStringLiteral("BIGIOSetFRAMMODBUSAddress")))
        connect(button, &QPushButton::clicked, this, [this] { Run([this] { BIGIOSetFRAMMODBUSAddressClick(); }); });
}

// The common frame of the page's module writes: hold, selection, open session, then the caller's
// function. The selection is looked up here again, after any box the caller showed, and the writes
// go to that module. Without a selection the function is not called at all, so a caller that waits
// for a result must start from "failed".
void TBIGIOPage::WithSelectedModule(const std::function<void(TBaseConverter&)>& writes)
{
    // Declared before the session, so it is destroyed after it and the hold still covers the
    // session's end.
    TUserActionHold hold;
    TBaseConverter* module = Host().SelectedConverter();
    if (!module)
        return;
    TDeviceSession session(*module);
    session.Open(true);
    writes(*module);
}

// ---- one-register commands ---------------------------------------------------------------------

void TBIGIOPage::OneWriteExecute(const TOneWriteCommand& command)
{
    // Taken before the question so that it covers the open box too; the hold in WithSelectedModule
    // then nests inside this one.
    TUserActionHold hold;
    TBaseConverter* module = Host().SelectedConverter();
    if (!module)
        return;
    if (command.Question && !Confirmed(Host().DialogParent(), command.Question, command.QuestionCaption))
        return;
    // Column is a pointer to a member of the relay column. A row that has one gets its register
    // from the column for the module's type code; a row without one carries a fixed register.
    const int reg = command.Column ? RelayColumnOf(module->GetTypeCode()).*command.Column : command.Register;
    WithSelectedModule([&](TBaseConverter& m) { WriteOne(m, reg, command.Value); });
}

// ---- output menus ------------------------------------------------------------------------------

void TBIGIOPage::OutputMenuExecute(const TOutputCommand& command)
{
    TUserActionHold hold;
    const QString menu = QLatin1String(command.Menu);
    std::vector<QString> captions;
    // Captions count from 1 and positions from 0: the item ending in 3 reaches OutputItemClick as
    // tag 2.
    for (int n = 1; n <= command.Outputs; ++n)
        captions.push_back(QLatin1String(command.ItemPrefix) + QString::number(n));
    if (const std::optional<int> chosen = PopupMenu(Host().DialogParent(), menu, NumberedItems(menu, captions)))
        OutputItemClick(command, *chosen);
}

// Carries out one output command; tag is the output counted from 0. The kind decides whether the
// output is one bit of a shared register or has a pulse register of its own.
void TBIGIOPage::OutputItemClick(const TOutputCommand& command, int tag)
{
    TUserActionHold hold;
    switch (command.Kind) {
    case TOutputAction::Bits: {
        // Sixteen outputs share a register: tag 20 is bit 4 (20 % 16) of command.Register + 1 (20
        // / 16).
        const TBitMasks masks = BitMasks(command.Change, tag % 16);
        WithSelectedModule([&](TBaseConverter& m) {
            ModifyIOModuleRegisterBits(m, command.Register + tag / 16, masks.And, masks.Or, masks.Xor);
        });
        return;
    }
    case TOutputAction::PulseSeconds: {
        const QString text = InputBox(Host().DialogParent(), QLatin1String(PulseTimeCaption),
                                      QLatin1String(PulseSecondsPrompt), QString());
        // The box starts empty, so confirming it untouched writes nothing.
        if (text.isEmpty())
            return;
        // The entry is in seconds and the register in tenths, so 1.5 is written as 15. A negative
        // result means the time is not usable, and the command ends before the module is opened.
        const int tenths = PulseTenthsOfSeconds(StrToFloat(text));
        if (tenths < 0)
            return;
        // Pulse registers lie one after another, one per output, so the tag is added whole instead
        // of being split into register and bit.
        WithSelectedModule([&](TBaseConverter& m) { WriteOne(m, command.Register + tag, tenths); });
        return;
    }
    case TOutputAction::PulseTenths: {
        // A time the register cannot hold is dropped like every other out-of-range entry.
        const std::optional<int> tenths = AskInteger(Host().DialogParent(), QLatin1String(PulseTimeCaption),
                                                     QLatin1String(PulseTenthsPrompt), 0, PulseTenthsMaximum);
        if (!tenths)
            return;
        WithSelectedModule([&](TBaseConverter& m) { WriteOne(m, command.Register + tag, *tenths); });
        return;
    }
    }
}

// ---- 16DI8RO output menu and logic -------------------------------------------------------------

void TBIGIOPage::act16DI8ROSetRelayOutputsExecute()
{
    TUserActionHold hold;
    const QString menu = QStringLiteral("RelayOutputsMenu");
    std::vector<QString> captions;
    // The nesting fixes what a tag means: first all entries of output 1, then all of output 2, and
    // so on. RelayOutputsMenuItemClick takes the tag apart again by division, so the two must
    // change together.
    for (int n = 1; n <= RelayOutputCount; ++n)
        for (const TRelayOutputEntry& entry : RelayOutputEntries)
            captions.push_back(QString::fromLatin1(entry.Caption).arg(n));
    if (const std::optional<int> chosen = PopupMenu(Host().DialogParent(), menu, NumberedItems(menu, captions)))
        RelayOutputsMenuItemClick(*chosen);
}

void TBIGIOPage::RelayOutputsMenuItemClick(int tag)
{
    TUserActionHold hold;
    TBaseConverter* module = Host().SelectedConverter();
    // The tag is checked against outputs times entries because it indexes RelayOutputEntries and
    // selects a bit below.
    if (!module || tag < 0 || tag >= RelayOutputCount * int(RelayOutputEntries.size()))
        return;
    // The quotient is the output's bit and the remainder the entry. If there were 3 entries per
    // output, tag 7 would be entry 1 of bit 2, the third output.
    const int bit = tag / int(RelayOutputEntries.size());
    const TBitMasks masks = BitMasks(RelayOutputEntries[size_t(tag) % RelayOutputEntries.size()].Change, bit);
    // The output register differs between module types, so it comes from the relay column of the
    // selected module and not from the entry.
    const int reg = RelayColumnOf(module->GetTypeCode()).Outputs;
    WithSelectedModule([&](TBaseConverter& m) { ModifyIOModuleRegisterBits(m, reg, masks.And, masks.Or, masks.Xor); });
}

void TBIGIOPage::act16DI8ROConfigureLogicExecute()
{
    TUserActionHold hold;
    const QString menu = QStringLiteral("ConfigureLogicMenu");
    std::vector<QString> captions;
    // Each caption ends with the relay chosen in the box, such as "RO3", so the menu shows which
    // relay the entry will change.
    for (const TLogicEntry& entry : LogicEntries)
        captions.push_back(QLatin1String(entry.CaptionStart) + Relays->currentText());
    if (const std::optional<int> chosen = PopupMenu(Host().DialogParent(), menu, NumberedItems(menu, captions)))
        ConfigureLogicMenuItemClick(*chosen);
}

void TBIGIOPage::ConfigureLogicMenuItemClick(int tag)
{
    TUserActionHold hold;
    TBaseConverter* module = Host().SelectedConverter();
    // The tag is tested for a negative value first, because the cast to size_t would turn one into
    // a huge number.
    if (!module || tag < 0 || size_t(tag) >= LogicEntries.size())
        return;
    const TLogicEntry& entry = LogicEntries[size_t(tag)];
    const TRelayColumn& column = RelayColumnOf(module->GetTypeCode());
    // A mask keeps its low 16 bits whatever was entered; a time cannot be negative.
    const std::optional<int> value = AskInteger(Host().DialogParent(), QLatin1String(entry.Title),
                                                QLatin1String(entry.Prompt), entry.PulseTime ? 0 : IntMin, IntMax);
    if (!value)
        return;
    // The tag says only which setting is meant; the relay comes from the box. The index counts
    // from 0, so RO1 is 0 and RO3 is 2.
    const int r = Relays->currentIndex();
    WithSelectedModule([&](TBaseConverter& m) {
        if (!entry.PulseTime) {
            // Each kind of mask has its own run of registers starting at Masks + Offset, with one
            // register per relay: RO3 uses the third of them.
            WriteOne(m, column.Masks + entry.Offset + r, *value);
            return;
        }
        // A pulse time fills two registers, high word first. For 70000 the words are 1 and 4464,
        // and for RO3 they go to PulseTimes + 4 and + 5. The lower limit of 0 in the box keeps the
        // cast to unsigned from changing the value.
        const auto time = uint32_t(*value);
        const std::array<int, 2> words{int(time >> 16), int(time & 0xFFFF)};
        WriteIOModuleRegisters(m, column.PulseTimes + 2 * r, 2, words);
    });
}

// ---- FRAM address ------------------------------------------------------------------------------

void TBIGIOPage::BIGIOSetFRAMMODBUSAddressClick()
{
    // No hold is taken here, unlike in the menu commands: it starts only with WithSelectedModule,
    // once the address has been entered and checked.
    QWidget* parent = Host().DialogParent();
    const QString text = InputBox(parent, QLatin1String(FramTitle), QLatin1String(FramPrompt), QString());
    if (text.isEmpty())
        return;
    const int address = StrToInt(text);
    const QString caption = QCoreApplication::applicationName();
    // Tested before the module is opened, so a wrong address causes no traffic; the label goes
    // back to unknown.
    if (address < 0 || address > FramAddressMaximum) {
        FramAddress->setText(QStringLiteral("???"));
        ShowMessageBox(parent, {QStringLiteral("ERROR: Wrong MODBUS address ") + text + QStringLiteral(",nothing chnaged!"),
                                caption});
        return;
    }
    // Stays false when no module is selected, since the lambda is then not called; that case ends
    // like a failed write.
    bool written = false;
    WithSelectedModule([&](TBaseConverter& m) {
        // The register depends on the family in the module's identification, so it is worked out
        // inside the lambda, when the module has been opened.
        written = WriteIOModuleRegister(m, FramAddressRegister(m.GetIdentification().FamilyId()), address);
    });
    // After a failed write the status bar tells it; the label no longer claims an address.
    if (!written) {
        FramAddress->setText(QStringLiteral("???"));
        return;
    }
    FramAddress->setText(QString::number(address));
    ShowMessageBox(parent, {QStringLiteral("Successfully changed the MODBUS address in the FRAM to %1").arg(address),
                            caption});
}

// ---- 4LED --------------------------------------------------------------------------------------

namespace {

// The chosen LED group: its index and its text.
struct TLedGroup {
    // Counts from 0 and is not negative, so it can go straight into the register lookup.
    int Index;
    QString Text;
};

} // namespace

// Finds the box by object name, which must match the name the page constructor gives it. With
// nothing chosen Qt reports index -1, and std::max turns that into the first group.
static TLedGroup LedGroupOf(const QObject& page)
{
    const auto* groups = page.findChild<QComboBox*>(QStringLiteral("cbLEDgroup"));
    return {std::max(groups->currentIndex(), 0), groups->currentText()};
}

void TBIGIOPage::act4LED_ChooseDemoExecute()
{
    TUserActionHold hold;
    const QString menu = QStringLiteral("LED4DemoMenu");
    std::vector<QString> captions;
    // The captions follow LedDemos4 row by row, because LED4MenuItemClick uses the chosen position
    // as its index there.
    for (const TLed4Demo& demo : LedDemos4)
        captions.push_back(QString::fromUtf8(demo.Caption));
    if (const std::optional<int> chosen = PopupMenu(Host().DialogParent(), menu, NumberedItems(menu, captions)))
        LED4MenuItemClick(*chosen);
}

// Writes one demo into the chosen LED group within a single session. The demo's Order decides at
// which of three points the mode goes out: before the channels, straight after them, or after the
// speed and the times.
void TBIGIOPage::LED4MenuItemClick(int tag)
{
    if (tag < 0 || size_t(tag) >= LedDemos4.size())
        return;
    const TLed4Demo& demo = LedDemos4[size_t(tag)];
    WithSelectedModule([&](TBaseConverter& m) {
        const int g = LedGroupOf(*this).Index;
        const auto mode = [&] { WriteOne(m, LedMode.Of(g), demo.Mode); };
        if (demo.Order == TLedDemoOrder::ModeFirst)
            mode();
        // The three channel values go out in one write to consecutive registers, starting at the
        // group's first channel register.
        WriteIOModuleRegisters(m, LedChannels.Of(g), 3, demo.Channels);
        if (demo.Order == TLedDemoOrder::ModeAfterChannels)
            mode();
        WriteOne(m, LedFadeSpeed.Of(g), demo.FadeSpeed);
        WriteOne(m, LedMinimumTime.Of(g), demo.MinimumTime);
        WriteOne(m, LedMaximumTime.Of(g), demo.MaximumTime);
        if (demo.Order == TLedDemoOrder::ModeLast)
            mode();
    });
}

void TBIGIOPage::LedMenuExecute(const TLedMenu& menu)
{
    TUserActionHold hold;
    TBaseConverter* module = Host().SelectedConverter();
    if (!module)
        return;
    // The identification of the module's last open: the menu itself opens nothing.
    const bool newer = module->GetIdentification().FamilyId() == NewerBigIOFamily;
    // Runs parallel to captions. Items for newer modules may be left out, so the chosen position
    // belongs to this list and not to menu.Items: if the second item is skipped, position 1 means
    // the third.
    std::vector<const TLedMenuItem*> offered;
    std::vector<QString> captions;
    for (const TLedMenuItem& item : menu.Items)
        if (newer || !item.NewerOnly) {
            offered.push_back(&item);
            captions.push_back(QString::fromUtf8(item.Caption));
        }
    const QString name = QLatin1String(menu.Menu);
    if (const std::optional<int> chosen = PopupMenu(Host().DialogParent(), name, NumberedItems(name, captions)))
        LedMenuItemClick(*offered[size_t(*chosen)]);
}

// Writes one menu item's value to the chosen LED group. An item with an Entry asks for the value
// within that entry's limits, and a cancelled box writes nothing; an item without one writes its
// fixed Value.
void TBIGIOPage::LedMenuItemClick(const TLedMenuItem& item)
{
    TUserActionHold hold;
    const TLedGroup group = LedGroupOf(*this);
    int value = item.Value;
    if (const TLedValueEntry* entry = item.Entry) {
        const std::optional<int> entered =
            AskInteger(Host().DialogParent(), QLatin1String(LedValueTitle) + group.Text + QString::fromUtf8(entry->TitleSuffix),
                       QString::fromUtf8(entry->PromptStart) + group.Text + QString::fromUtf8(entry->RangeText),
                       entry->Minimum, entry->Maximum);
        if (!entered)
            return;
        value = *entered;
    }
    // The register is found from the group box as it stands at the time of the write; the group
    // read earlier serves only the texts of the box.
    WithSelectedModule([&](TBaseConverter& m) { WriteOne(m, item.Register.Of(LedGroupOf(*this).Index), value); });
}

void TBIGIOPage::actSetHSVEFFECTSExecute()
{
    TUserActionHold hold;
    const QString menu = QStringLiteral("LED4HSVEffectMenu");
    std::vector<QString> captions;
    for (const TLedEffectRecord& effect : LedEffects)
        captions.push_back(QString::fromUtf8(effect.Caption));
    if (const std::optional<int> chosen = PopupMenu(Host().DialogParent(), menu, NumberedItems(menu, captions)))
        LED4HSVEffectMenuItemClick(*chosen);
}

// Loads the effect's words first and only then switches the mode, so the effects mode starts with
// the new words already sent.
void TBIGIOPage::LED4HSVEffectMenuItemClick(int tag)
{
    if (tag < 0 || size_t(tag) >= LedEffects.size())
        return;
    const TLedEffectRecord& effect = LedEffects[size_t(tag)];
    WithSelectedModule([&](TBaseConverter& m) {
        const int g = LedGroupOf(*this).Index;
        WriteIOModuleRegisters(m, LedEffect.Of(g), int(effect.Words.size()), effect.Words);
        // The mode goes through off before it becomes effects, with a pause between the two
        // writes. The pause lies inside the session, so the module stays open meanwhile.
        WriteOne(m, LedMode.Of(g), LedModeOff);
        Sleep(LedEffectPauseMs);
        WriteOne(m, LedMode.Of(g), LedModeEffects);
    });
}

void TBIGIOPage::LedTimeExecute(const TLedTimeCommand& command)
{
    // The refresh goes on while the box is open: the flag is raised only for the write.
    const TLedGroup group = LedGroupOf(*this);
    const std::optional<int> value =
        AskInteger(Host().DialogParent(), QLatin1String(command.TitleStart) + group.Text, QLatin1String(command.Prompt),
                   IntMin, IntMax);
    if (!value)
        return;
    WithSelectedModule([&](TBaseConverter& m) {
        // The box accepts any int, so the range is enforced here: a value outside
        // 0..LedTimeMaximum is dropped without a write.
        if (*value >= 0 && *value <= LedTimeMaximum)
            WriteOne(m, command.Register.Of(LedGroupOf(*this).Index), *value);
    });
}
