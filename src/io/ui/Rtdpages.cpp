/*
 * Provides the configuration controls for two kinds of RTD hardware: a complete page for the 2RTD
 * converter, and a tool panel with a channel group that another page embeds for 8RTD modules. In
 * both, combos and edits mirror settings stored in the converter object, where a choice is kept as
 * its list index plus one. Editing a control changes the stored settings only; the hardware is
 * reached by the read, write and reset commands. A write is checked first, then sent, followed by
 * a pause and a read-back that brings controls and stored settings in line with the device.
 */
#include "io/ui/Rtdpages.h"

#include "comm/ui/Commandkit.h"
#include "comm/ui/Registerlist.h"
#include "comm/ui/Useraction.h"
#include "io/Bigioconverter.h"
#include "io/Ioregisteraccess.h"
#include "io/Rtdconfig.h"
#include "io/_2rtdconverter.h"
#include "io/ui/Iocommandkit.h"
#include "io/ui/Iomodulepages.h"
#include "platform/Exception.h"
#include "platform/Sleep.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// The page constructor passes the address of this object on, so it is kept at namespace scope.
constexpr TModbusSettings k2RTDSettings = IoModuleSettings("2RTD");

// The 2RTD channel controls: field, name part, label.
struct TControlRow {
    // Doubles as an index: its numeric value selects the slot in a channel's Combos and in the
    // code arrays built further down.
    TRtdField Field;
    // Becomes part of the combo's object name, so changing it renames the widget.
    const char* Name;
    const char* Label;
};
// The table order is the order of the rows on the page. The offset and interval edits are slotted
// in after the Standard row.
constexpr TControlRow TwoRtdCombos[] = {
    {TRtdField::SensorType, "SensorType", "Sensor:"},
    {TRtdField::Current, "ExcitationCurrent", "Current:"},
    {TRtdField::Standard, "Standard", "Standard:"},
    {TRtdField::Unit, "Unit", "Unit:"},
};
// Here each entry is a grid column. The Wiring entry is skipped when the module layout has no such
// setting.
constexpr TControlRow EightRtdCombos[] = {
    {TRtdField::SensorType, "Type", "Sensor:"},
    {TRtdField::Current, "Current", "Current:"},
    {TRtdField::Standard, "Standard", "Standard:"},
    {TRtdField::Unit, "Unit", "Unit:"},
    {TRtdField::Wiring, "Wire", "Wiring:"},
};

// The 2RTD Write config checks, in the order they are made: combo field per channel.
constexpr struct {
    TRtdField Field;
    // Inserted into the error text after the word "No", as in "No sensor type selected for CH1 for
    // 2RTD converter".
    const char* What;
} TwoRtdChecks[] = {
    {TRtdField::SensorType, "sensor type"},
    {TRtdField::Current, "excitation current"},
    {TRtdField::Standard, "sensor standard"},
    {TRtdField::Unit, "sensor unit"},
};

// Entries are added in table order, so the position in the combo is the entry index that the
// handlers and the config word work with.
void FillCombo(QComboBox* combo, TRtdField field, bool eightRtd)
{
    for (const char* entry : RtdEntries(field, eightRtd))
        combo->addItem(QString::fromUtf8(entry));
    if (field == TRtdField::Wiring)
        combo->addItem(QString()); // the empty choice that leaves the wiring as it is
}

// A stored code (entry + 1) into a combo without running its handler: out of range selects none.
void ShowCode(QComboBox* combo, TRtdField field, int code)
{
    // The blocker keeps a programmatic change from reaching the combo's listeners; it ends with
    // the function.
    const QSignalBlocker block(combo);
    // Code 3 selects index 2. Code 0 and codes above the entry count give -1, which shows the
    // combo blank.
    combo->setCurrentIndex(code >= 1 && code <= RtdEntryCount(field) ? code - 1 : -1);
}

QString IntervalText(int32_t interval) { return QString::number(interval); }

} // namespace

// ---- 2RTD --------------------------------------------------------------------------------------

TConverterFamilyPage* T2RTDPage::Create(TPageHost& host, QWidget* parent) { return new T2RTDPage(host, parent); }

T2RTDPage::T2RTDPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("ts2RTD"), &k2RTDSettings, parent)
{
    auto* bar = AddCommandBar(widget(), QStringLiteral("actionbar2RTD"));
    // Position 0 puts the bar above whatever the base class has already placed in the layout.
    Content()->insertWidget(0, bar);
    const struct {
        const char* Name;
        const char* Caption;
        const char* Hint;
        void (T2RTDPage::*Handler)();
    } commands[] = {
        {"act2RTDReadConfig", "&Read config", "Read config", &T2RTDPage::act2RTDReadConfigExecute},
        {"act2RTDWriteConfig", "&Write config", "Write config", &T2RTDPage::act2RTDWriteConfigExecute},
        {"act2RTDRESET", "R&eset converter", "Reset converter", &T2RTDPage::act2RTDRESETExecute},
    };
    for (const auto& c : commands) {
        QAction* action = AddCommand(c.Name, QString::fromUtf8(c.Caption), QString::fromUtf8(c.Hint));
        bar->addAction(action);
        // The member pointer is copied into the lambda because the commands table is a local that
        // is gone once the constructor returns.
        connect(action, &QAction::triggered, this, [this, handler = c.Handler] { Run([this, handler] { (this->*handler)(); }); });
    }

    auto* channels = new QHBoxLayout;
    // Channels count from 1 in captions, object names and handlers, and from 0 in the arrays,
    // hence the ch - 1 throughout.
    for (int ch = 1; ch <= 2; ++ch) {
        auto* group = new QGroupBox(QStringLiteral("Channel %1").arg(ch), widget());
        auto* grid = new QGridLayout(group);
        TChannel& channel = Channels[size_t(ch - 1)];
        const QString prefix = QStringLiteral("cb2RTD_CH%1_").arg(ch);
        int line = 0;
        for (const TControlRow& row : TwoRtdCombos) {
            QComboBox* combo = AddCombo(group, (prefix + QLatin1String(row.Name)).toLatin1().constData());
            FillCombo(combo, row.Field, false);
            // Qt selects the first item when an empty combo is filled. Resetting to -1 keeps the
            // page from showing a sensor setting nobody has chosen or read.
            combo->setCurrentIndex(-1);
            combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            channel.Combos[size_t(row.Field)] = combo;
            // The field is captured by value, so each combo reports its own field and not the last
            // one of the loop.
            OnActivated(combo, [this, ch, field = row.Field] { ComboChange(ch, field); });
            grid->addWidget(new QLabel(QString::fromUtf8(row.Label), group), line, 0);
            grid->addWidget(combo, line++, 1);
            // Offset and interval follow the Standard row, which gives the grid lines Sensor 0,
            // Current 1, Standard 2, Offset 3, Interval 4, Unit 5.
            if (row.Field == TRtdField::Standard) {
                channel.Offset = AddEdit(group, (prefix + QStringLiteral("ZeroOffset")).toLatin1().constData());
                channel.Offset->setText(QStringLiteral("0.00000"));
                OnExit(channel.Offset, [this, ch] { ZeroOffsetExit(ch); });
                grid->addWidget(new QLabel(QStringLiteral("Offset [°C]:"), group), line, 0);
                grid->addWidget(channel.Offset, line++, 1);
                channel.Interval = AddEdit(group, (prefix + QStringLiteral("AVGInterval")).toLatin1().constData());
                channel.Interval->setText(QStringLiteral("10"));
                OnExit(channel.Interval, [this, ch] { AVGIntervalExit(ch); });
                grid->addWidget(new QLabel(QStringLiteral("Interval [s]:"), group), line, 0);
                grid->addWidget(channel.Interval, line++, 1);
            }
        }
        grid->setColumnStretch(1, 1);
        channels->addWidget(group);
    }
    channels->addStretch(1);
    Content()->addLayout(channels);

    Rows = new TRegisterList({QStringLiteral("Register"), QStringLiteral("Value"), QStringLiteral("Comment")}, this);
    View = MakeRegisterListView(Rows, "_2RTDList", {200, 400, 700}, widget());
    Content()->addWidget(View, 1);
}

// Null when the converter is not a 2RTD one. The edit handlers then return without storing
// anything.
T2RTDConverter* T2RTDPage::Module() { return dynamic_cast<T2RTDConverter*>(OwnConverter(true)); }

void T2RTDPage::ts2RTDShow()
{
    Host().SetProjectActions(false, true);
    auto* module = dynamic_cast<T2RTDConverter*>(Host().SelectedConverter());
    if (!module)
        return;
    ShowModbusSettings(module->ModbusAddress, module->BaudRate, module->Parity, module->StopBits);
    // The order must match the numeric values of TRtdField, since the loop casts the array index
    // back to the field. ComboChange relies on the same order.
    const std::array<const std::array<uint8_t, 2>*, 4> codes{&module->SensorType, &module->ExcitationCurrent,
                                                            &module->SensorStandard, &module->SensorUnit};
    // Goes through ShowCode, so showing stored settings does not write them back through
    // ComboChange.
    for (size_t f = 0; f < codes.size(); ++f)
        for (size_t ch = 0; ch < 2; ++ch)
            ShowCode(Channels[ch].Combos[f], TRtdField(f), (*codes[f])[ch]);
    for (size_t ch = 0; ch < 2; ++ch) {
        Channels[ch].Offset->setText(RtdOffsetText(module->ZeroOffset[ch]));
        Channels[ch].Interval->setText(IntervalText(module->AvgInterval[ch]));
    }
    Rows->BeginBuild();
    for (const TRtdMapRow& row : TwoRtdMapRows()) {
        switch (row.Kind) {
        // Register rows start with the unread marker; Refresh2RTDValues replaces it later.
        case TRtdMapRow::Register: Rows->AddRow(row.Reference, QString::fromLatin1(UnreadValue), row.Description); break;
        case TRtdMapRow::Header: Rows->AddRow(QString(), QString(), row.Description); break;
        case TRtdMapRow::Blank: Rows->AddBlank(); break;
        case TRtdMapRow::OpeningBlank: Rows->AddRow({}, {}, {}, false); break;
        }
    }
    Rows->EndBuild();
    // The page scrolls, not the list: it shows every row.
    const int rowHeight = std::max(View->sizeHintForRow(0), View->fontMetrics().height() + 4);
    View->setMinimumHeight(View->header()->sizeHint().height() + Rows->RowCount() * rowHeight +
                           View->horizontalScrollBar()->sizeHint().height() + 2 * View->frameWidth() + 4);
}

QList<TConverterFamilyPage::TRefreshStep> T2RTDPage::RefreshSteps(const TBaseConverter&)
{
    return {{"Refresh2RTDValues", [this] { Refresh2RTDValues(); }}};
}

void T2RTDPage::Refresh2RTDValues()
{
    // Skips this cycle while a user command is active, so the periodic read does not mix with the
    // command's own traffic or overwrite the list during a dialog.
    if (UserActionActive)
        return;
    if (TBaseConverter* module = Host().SelectedConverter())
        RefreshTwoRtdValues(*module, [this](int row, const QString& text) { Rows->SetValue(row, text); });
}

// Takes the combo's current state into the stored settings. Called by the user's choice and,
// explicitly, by ReadConfig after it has set a combo.
void T2RTDPage::ComboChange(int channel, TRtdField field)
{
    T2RTDConverter* module = Module();
    if (!module)
        return;
    const int index = Channels[size_t(channel - 1)].Combos[size_t(field)]->currentIndex();
    // A blank combo (-1) leaves the stored code as it was.
    if (index < 0 || index >= RtdEntryCount(field))
        return;
    // Same order as TRtdField. Index 2 is stored as code 3, which ShowCode turns back into index
    // 2.
    const std::array<std::array<uint8_t, 2>*, 4> codes{&module->SensorType, &module->ExcitationCurrent,
                                                      &module->SensorStandard, &module->SensorUnit};
    (*codes[size_t(field)])[size_t(channel - 1)] = uint8_t(index + 1);
}

void T2RTDPage::ZeroOffsetExit(int channel)
{
    T2RTDConverter* module = Module();
    if (!module)
        return;
    QLineEdit* edit = Channels[size_t(channel - 1)].Offset;
    // Text that cannot be parsed counts as 0.0, and that zero is stored and shown.
    const double offset = RtdParseOffset(edit->text()).value_or(0.0);
    module->ZeroOffset[size_t(channel - 1)] = offset;
    // Writing the text back gives the entry the standard number format, also when the input was
    // replaced by zero.
    edit->setText(RtdOffsetText(offset));
}

void T2RTDPage::AVGIntervalExit(int channel)
{
    T2RTDConverter* module = Module();
    if (!module)
        return;
    QLineEdit* edit = Channels[size_t(channel - 1)].Interval;
    // Unreadable text becomes 0. The sign is not looked at here; act2RTDWriteConfigExecute refuses
    // a negative interval.
    const int32_t interval = RtdParseInterval(edit->text()).value_or(0);
    module->AvgInterval[size_t(channel - 1)] = interval;
    edit->setText(IntervalText(interval));
}

void T2RTDPage::act2RTDReadConfigExecute() { ReadConfig(false); }

// Reads both channels from the device into controls and stored settings. writeFailed is set by a
// preceding write that went wrong, and changes only the closing status text.
void T2RTDPage::ReadConfig(bool writeFailed)
{
    TUserActionHold hold;
    TBaseConverter* module = Host().SelectedConverter();
    if (!module)
        return;
    const TRtdRead read = ReadRtdBlocks(*module, 2);
    // setCurrentIndex does not emit the activated signal, so ComboChange is called by hand to
    // store the value. An entry that could not be decoded blanks the combo and leaves the stored
    // code unchanged.
    auto setCombo = [this](int ch, TRtdField field, std::optional<int> entry) {
        Channels[size_t(ch - 1)].Combos[size_t(field)]->setCurrentIndex(entry.value_or(-1));
        ComboChange(ch, field);
    };
    // Each edit must be filled before its exit handler is called, because the handler parses the
    // text of the edit and not the number passed in.
    auto setEdits = [this](int ch, double offset, int32_t interval) {
        Channels[size_t(ch - 1)].Offset->setText(RtdOffsetText(offset));
        ZeroOffsetExit(ch);
        Channels[size_t(ch - 1)].Interval->setText(IntervalText(interval));
        AVGIntervalExit(ch);
    };
    // Walks only the blocks that were delivered, which may be fewer than two when the read failed.
    for (size_t i = 0; i < read.Blocks.size(); ++i) {
        const int ch = int(i) + 1;
        const auto& block = read.Blocks[i];
        for (const TControlRow& row : TwoRtdCombos)
            setCombo(ch, row.Field,
                     RtdEntryOf(TRtdLayout::TwoRtd, row.Field, RtdFieldValue(TRtdLayout::TwoRtd, row.Field, block[0])));
        // Word 0 of a block is the packed configuration, words 1 and 2 hold the offset, words 3
        // and 4 the interval.
        setEdits(ch, RtdOffsetOf(block[1], block[2]), RtdIntervalOf(block[3], block[4]));
    }
    // One failed block discards the display of both channels, including one read successfully just
    // before. Blank combos store nothing, as ComboChange ignores -1, while the edits do store
    // offset 0 and interval 10. The unit combos are not touched.
    if (!read.Ok) {
        for (int ch = 1; ch <= 2; ++ch) {
            for (TRtdField field : {TRtdField::SensorType, TRtdField::Current, TRtdField::Standard})
                setCombo(ch, field, std::nullopt);
            setEdits(ch, 0.0, 10);
        }
        module->DoStatus(QString::fromLatin1(TwoRtdErrorText), 1000);
        return;
    }
    // After a failed write a good read-back must not report success, so the error text is kept.
    module->DoStatus(writeFailed ? QString::fromLatin1(TwoRtdErrorText)
                                 : QStringLiteral("Success in reading config from 2RTD converter"),
                     1000);
}

// Validates both channels completely before the first register is written, so an exception from a
// check leaves the device as it was. The values come from the controls, not from the stored
// settings.
void T2RTDPage::act2RTDWriteConfigExecute()
{
    TUserActionHold hold;
    // The field is the outer loop: a missing sensor type on CH2 is reported before a missing
    // current on CH1.
    for (const auto& check : TwoRtdChecks)
        for (int ch = 1; ch <= 2; ++ch)
            if (Channels[size_t(ch - 1)].Combos[size_t(check.Field)]->currentIndex() < 0)
                throw Exception(QStringLiteral("No %1 selected for CH%2 for 2RTD converter")
                                    .arg(QLatin1String(check.What))
                                    .arg(ch));
    std::array<int32_t, 2> counts{};
    std::array<int32_t, 2> intervals{};
    for (int ch = 1; ch <= 2; ++ch) {
        const std::optional<double> offset = RtdParseOffset(Channels[size_t(ch - 1)].Offset->text());
        // Two failures end in the same message: text that is no number, and a number that
        // RtdOffsetCount cannot turn into a register count.
        const std::optional<int32_t> count = offset ? RtdOffsetCount(*offset) : std::nullopt;
        if (!count)
            throw Exception(QStringLiteral("Invalid zero offset for CH%1 for 2RTD converter").arg(ch));
        counts[size_t(ch - 1)] = *count;
    }
    for (int ch = 1; ch <= 2; ++ch) {
        const std::optional<int32_t> interval = RtdParseInterval(Channels[size_t(ch - 1)].Interval->text());
        if (!interval || *interval < 0)
            throw Exception(QStringLiteral("Invalid avaerage interval for CH%1 for 2RTD converter").arg(ch));
        intervals[size_t(ch - 1)] = *interval;
    }
    bool ok = true;
    for (int ch = 1; ch <= 2; ++ch) {
        // Holds plain combo indexes from 0, not the stored codes that start at 1. A field without
        // a 2RTD combo keeps 0.
        std::array<int, RtdFieldCount> codes{};
        for (const TControlRow& row : TwoRtdCombos)
            codes[size_t(row.Field)] = Channels[size_t(ch - 1)].Combos[size_t(row.Field)]->currentIndex();
        const auto block = RtdBlock(RtdConfigWord(TRtdLayout::TwoRtd, codes), counts[size_t(ch - 1)],
                                    intervals[size_t(ch - 1)]);
        // The write stands left of && on purpose: with ok first, a failure on channel 1 would skip
        // channel 2.
        ok = Write2RTDRegisters(RtdBlockRegister(ch), block) && ok;
    }
    // Comes after both blocks, so the restart follows the complete configuration. It is sent even
    // when a block failed.
    ok = Write2RTDRegister(RtdRestartRegister, 1) && ok;
    // Gives the converter time to restart; without the pause the read-back would follow the
    // restart command at once.
    Sleep(TwoRtdRestartWaitMs);
    ReadConfig(!ok);
}

void T2RTDPage::act2RTDRESETExecute()
{
    TUserActionHold hold;
    // The hold above is already in force while the question is open, so the refresh stays quiet
    // until the user has answered.
    if (ConfirmWarning(Host().DialogParent(), QStringLiteral("Do you really want to RESET the 2RTD converter ?"),
                       QStringLiteral("RESET 2RTD")))
        Write2RTDRegister(RtdRestartRegister, 1);
}

// Returns false when no converter is selected. The value is cut to its low 16 bits, so 65536 would
// go out as 0.
bool T2RTDPage::Write2RTDRegister(int reg, int value)
{
    TUserActionHold hold;
    TBaseConverter* module = Host().SelectedConverter();
    const std::array<uint16_t, 1> values{uint16_t(value)};
    return module && WriteTwoRtdRegisters(*module, reg, values, QStringLiteral("Success in setting register in 2RTD converter"));
}

// Sends the words to consecutive registers from first on; used for the five-word channel blocks.
bool T2RTDPage::Write2RTDRegisters(int first, std::span<const uint16_t> values)
{
    TUserActionHold hold;
    TBaseConverter* module = Host().SelectedConverter();
    return module &&
           WriteTwoRtdRegisters(*module, first, values, QStringLiteral("Success in setting registers in 2RTD converter"));
}

// ---- 8RTD --------------------------------------------------------------------------------------

T8RTDConfig::T8RTDConfig(TPageHost& host, QWidget* parent, std::function<void()> showPage)
    : QObject(parent), Host(host), ShowPage(std::move(showPage))
{
    // Panel and group box are children of the parent widget, not of this object, and Qt deletes
    // them together with that widget.
    Panel8RTD = new QWidget(parent);
    Panel8RTD->setObjectName(QStringLiteral("pnl8RTD"));
    auto* panelLayout = new QHBoxLayout(Panel8RTD);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    Bar = AddCommandBar(Panel8RTD, QStringLiteral("ActionToolBar8RTD"));
    panelLayout->addWidget(Bar);
    const struct {
        const char* Name;
        const char* Caption;
        const char* Hint;
        void (T8RTDConfig::*Handler)();
    } commands[] = {
        {"act8RTDSHSensorCfg", "&Show/Hide sensor config", "Show/Hide sensor config",
         &T8RTDConfig::act8RTDSHSensorCfgExecute},
        {"act8RTDReadConfig", "&Read Config", "Read Config", &T8RTDConfig::act8RTDReadConfigExecute},
        {"act8RTDWriteConfig", "&Write Config", "Write Config", &T8RTDConfig::act8RTDWriteConfigExecute},
    };
    for (const auto& c : commands) {
        auto* action = new QAction(QString::fromUtf8(c.Caption), Panel8RTD);
        action->setObjectName(QLatin1String(c.Name));
        action->setStatusTip(QString::fromUtf8(c.Hint));
        action->setToolTip(QString::fromUtf8(c.Hint));
        Bar->addAction(action);
        // This class is not a page, so it builds its actions itself and registers each with the
        // host.
        Host.RegisterCommand(action);
        connect(action, &QAction::triggered, this, [this, handler = c.Handler] { Run([this, handler] { (this->*handler)(); }); });
    }
    // Relies on the show/hide command being the first entry of the table above; reordering the
    // table would make another action checkable.
    SensorCfgAction = Bar->actions().first();
    SensorCfgAction->setCheckable(true);

    Group8RTD = new QGroupBox(QStringLiteral("8RTD channel configuration"), parent);
    Group8RTD->setObjectName(QStringLiteral("grp8RTD"));
    auto* grid = new QGridLayout(Group8RTD);
    // The older build's modules have no wiring setting: no column for it.
    const bool wiring = HasWiring(EightRtdLayout());
    // Uses the same wiring condition as the column loop below. If the two differed, headings would
    // stand over the wrong controls.
    std::vector<const char*> headings;
    for (const TControlRow& row : EightRtdCombos)
        if (wiring || row.Field != TRtdField::Wiring)
            headings.push_back(row.Label);
    headings.insert(headings.end(), {"Offset [°C]:", "Interval [s]:"});
    // Column 0 belongs to the TEMP labels and row 0 to the headings, so controls start at column 1
    // and channel ch sits in row ch.
    for (size_t c = 0; c < headings.size(); ++c)
        grid->addWidget(new QLabel(QString::fromUtf8(headings[c]), Group8RTD), 0, int(c) + 1);
    auto* copy = new QPushButton(QStringLiteral("Copy all from TEMP1"), Group8RTD);
    copy->setObjectName(QStringLiteral("Button17"));
    copy->setMinimumWidth(copy->sizeHint().width());
    connect(copy, &QPushButton::clicked, this, [this] { Run([this] { Button17Click(); }); });
    // Under the channels: above the narrow "Write" column it would widen the grid past the page.
    grid->addWidget(copy, 9, 1, 1, int(headings.size()), Qt::AlignLeft);
    for (int ch = 1; ch <= 8; ++ch) {
        TChannel& channel = Channels[size_t(ch - 1)];
        grid->addWidget(new QLabel(QStringLiteral("TEMP%1:").arg(ch), Group8RTD), ch, 0);
        int column = 1;
        for (const TControlRow& row : EightRtdCombos) {
            // Without a combo the field has no widget, which is why ShowFor, ComboChange and
            // Button17Click test the pointer first.
            if (!wiring && row.Field == TRtdField::Wiring)
                continue;
            auto* combo = new QComboBox(Group8RTD);
            combo->setObjectName(QStringLiteral("cb8RTD%1%2").arg(ch).arg(QLatin1String(row.Name)));
            FillCombo(combo, row.Field, true);
            combo->setCurrentIndex(-1);
            // The longest sensor names show in the drop-down only: the eight rows fit the page.
            if (row.Field == TRtdField::SensorType) {
                combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                combo->setMinimumContentsLength(12);
            } else {
                combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            }
            channel.Combos[size_t(row.Field)] = combo;
            // The activated signal fires for a choice by the user and not for setCurrentIndex, so
            // code that sets a combo has to call ComboChange itself.
            connect(combo, &QComboBox::activated, this,
                    [this, ch, field = row.Field] { Run([this, ch, field] { ComboChange(ch, field); }); });
            grid->addWidget(combo, ch, column++);
        }
        channel.Offset = new QLineEdit(QStringLiteral("0.00000"), Group8RTD);
        channel.Offset->setObjectName(QStringLiteral("cb8RTD%1Offset").arg(ch));
        channel.Offset->setMaximumWidth(110);
        // editingFinished comes on Return or when the edit loses focus; setText does not raise it.
        connect(channel.Offset, &QLineEdit::editingFinished, this, [this, ch] { Run([this, ch] { ZeroOffsetExit(ch); }); });
        grid->addWidget(channel.Offset, ch, column++);
        channel.Interval = new QLineEdit(QStringLiteral("10"), Group8RTD);
        channel.Interval->setObjectName(QStringLiteral("cb8RTD%1Interval").arg(ch));
        channel.Interval->setMaximumWidth(110);
        connect(channel.Interval, &QLineEdit::editingFinished, this, [this, ch] { Run([this, ch] { AVGIntervalExit(ch); }); });
        grid->addWidget(channel.Interval, ch, column++);
        channel.Write = new QPushButton(QStringLiteral("Write"), Group8RTD);
        channel.Write->setObjectName(QStringLiteral("btn8RTD%1Write").arg(ch));
        connect(channel.Write, &QPushButton::clicked, this, [this, ch] { Run([this, ch] { btn8RTDxWriteClick(ch); }); });
        grid->addWidget(channel.Write, ch, column++);
    }
    // The group stays hidden until ShowFor is called or the user checks the show/hide action.
    Group8RTD->hide();
}

// Gives the module only for a tree node of level 1 whose converter has an 8RTD type code,
// otherwise null. The edit handlers use it to avoid storing into a different kind of module.
TBIGIOConverter* T8RTDConfig::Module() const
{
    const TTreeNode* node = Host.SelectedNode();
    if (!node || node->Level() != 1)
        return nullptr;
    auto* module = dynamic_cast<TBIGIOConverter*>(Host.SelectedConverter());
    return module && TBIGIOConverter::Is8RTDType(module->GetTypeCode()) ? module : nullptr;
}

void T8RTDConfig::Run(const std::function<void()>& handler) { Host.RunCommand(handler); }

// Shows both widgets and fills them from the stored settings without reading the device.
void T8RTDConfig::ShowFor(const TBIGIOConverter& module)
{
    Group8RTD->show();
    Panel8RTD->show();
    SensorCfgAction->setChecked(true);
    const TEightRtdChannels& rtd = module.Rtd();
    // Ordered like TRtdField with Wiring as the fifth entry, because the index is cast back to the
    // field.
    const std::array<const std::array<uint8_t, 8>*, 5> codes{&rtd.SensorType, &rtd.ExcitationCurrent,
                                                            &rtd.SensorStandard, &rtd.SensorUnit, &rtd.SensorWiring};
    for (size_t f = 0; f < codes.size(); ++f)
        for (size_t ch = 0; ch < 8; ++ch)
            if (QComboBox* combo = Channels[ch].Combos[f])
                ShowCode(combo, TRtdField(f), (*codes[f])[ch]);
    for (size_t ch = 0; ch < 8; ++ch) {
        // Both edits stay silent during the fill, so the stored values are not parsed and stored
        // again from their rounded text.
        const QSignalBlocker offset(Channels[ch].Offset);
        const QSignalBlocker interval(Channels[ch].Interval);
        Channels[ch].Offset->setText(RtdOffsetText(rtd.ZeroOffset[ch]));
        Channels[ch].Interval->setText(IntervalText(rtd.AvgInterval[ch]));
    }
}

void T8RTDConfig::Hide()
{
    Panel8RTD->hide();
    Group8RTD->hide();
    // setChecked does not emit triggered, so the group is hidden directly above and not through
    // the action's handler.
    SensorCfgAction->setChecked(false);
}

// Qt flips a checkable action before it emits triggered, so isChecked already holds the state the
// user asked for.
void T8RTDConfig::act8RTDSHSensorCfgExecute() { Group8RTD->setVisible(SensorCfgAction->isChecked()); }

void T8RTDConfig::ComboChange(int channel, TRtdField field)
{
    TBIGIOConverter* module = Module();
    QComboBox* combo = Channels[size_t(channel - 1)].Combos[size_t(field)];
    if (!module || !combo)
        return;
    const int index = combo->currentIndex();
    // Covers both a blank combo and the extra empty wiring choice; the stored code is kept.
    if (index < 0 || index >= RtdEntryCount(field))
        return;
    TEightRtdChannels& rtd = module->Rtd();
    std::array<std::array<uint8_t, 8>*, 5> codes{&rtd.SensorType, &rtd.ExcitationCurrent, &rtd.SensorStandard,
                                                 &rtd.SensorUnit, &rtd.SensorWiring};
    (*codes[size_t(field)])[size_t(channel - 1)] = uint8_t(index + 1);
    // Reached only with a valid choice, so a blank sensor combo does not clear the flag.
    if (field == TRtdField::SensorType)
        rtd.SensorTypeLost[size_t(channel - 1)] = false;
}

void T8RTDConfig::ZeroOffsetExit(int channel)
{
    TBIGIOConverter* module = Module();
    if (!module)
        return;
    const size_t i = size_t(channel - 1);
    QLineEdit* edit = Channels[i].Offset;
    // Text that is no number counts as 0.0 and then goes through the same range test as a typed
    // number.
    const double offset = RtdParseOffset(edit->text()).value_or(0.0);
    // An offset the module cannot hold keeps the one stored.
    if (RtdOffsetCount(offset))
        module->Rtd().ZeroOffset[i] = offset;
    const QSignalBlocker block(edit);
    // Shows the stored value, not the typed one, so a refused entry jumps back to the previous
    // offset.
    edit->setText(RtdOffsetText(module->Rtd().ZeroOffset[i]));
}

void T8RTDConfig::AVGIntervalExit(int channel)
{
    TBIGIOConverter* module = Module();
    if (!module)
        return;
    const size_t i = size_t(channel - 1);
    QLineEdit* edit = Channels[i].Interval;
    const int32_t interval = RtdParseInterval(edit->text()).value_or(0);
    // A negative interval is not stored: with 10 stored, typing -5 brings 10 back into the edit.
    // Unreadable text counts as 0 and is stored.
    if (interval >= 0)
        module->Rtd().AvgInterval[i] = interval;
    const QSignalBlocker block(edit);
    edit->setText(IntervalText(module->Rtd().AvgInterval[i]));
}

// Copies the controls of TEMP1 to the other seven channels and stores the result for all eight.
// Nothing is sent to the module until a write command follows.
void T8RTDConfig::Button17Click()
{
    for (const TControlRow& row : EightRtdCombos) {
        if (!Channels[0].Combos[size_t(row.Field)])
            continue;
        const int index = Channels[0].Combos[size_t(row.Field)]->currentIndex();
        for (size_t ch = 1; ch < 8; ++ch)
            Channels[ch].Combos[size_t(row.Field)]->setCurrentIndex(index);
        // Begins at channel 1 so that the source channel is stored as well. If TEMP1 is blank the
        // others turn blank too, but their stored codes remain.
        for (int ch = 1; ch <= 8; ++ch)
            ComboChange(ch, row.Field);
    }
    // Copies the raw texts first; the exit handlers below then parse, store and reformat each
    // channel.
    for (size_t ch = 1; ch < 8; ++ch) {
        Channels[ch].Offset->setText(Channels[0].Offset->text());
        Channels[ch].Interval->setText(Channels[0].Interval->text());
    }
    for (int ch = 1; ch <= 8; ++ch) {
        ZeroOffsetExit(ch);
        AVGIntervalExit(ch);
    }
}

void T8RTDConfig::act8RTDReadConfigExecute()
{
    TUserActionHold hold;
    auto* module = dynamic_cast<TBIGIOConverter*>(Host.SelectedConverter());
    // Leaves the controls as they are when the read fails, and adds no status text here.
    if (!module || !ReadEightRtdConfig(*module))
        return;
    // The read has put the values into the module object; the callback supplied by the owner
    // redraws the page from it.
    if (ShowPage)
        ShowPage();
    // Set after the callback, so the redraw cannot leave the action unchecked.
    SensorCfgAction->setChecked(true);
    module->DoStatus(QString::fromLatin1(EightRtdReadOkText), 1000);
}

void T8RTDConfig::btn8RTDxWriteClick(int channel)
{
    // A single channel takes the same route as the full write, as a list of one.
    const std::array<int, 1> channels{channel};
    Write(channels);
}

void T8RTDConfig::act8RTDWriteConfigExecute()
{
    const std::array<int, 8> channels{1, 2, 3, 4, 5, 6, 7, 8};
    Write(channels);
}

// Common path of the single and the full write: check, open, write, close, pause, read back. The
// channel numbers start at 1.
void T8RTDConfig::Write(std::span<const int> channels)
{
    TUserActionHold hold;
    const TTreeNode* node = Host.SelectedNode();
    auto* module = dynamic_cast<TBIGIOConverter*>(Host.SelectedConverter());
    if (!module || !node || node->Level() != 1)
        return;
    // Checked before the module is opened, so a refused configuration causes no traffic. An empty
    // text means the write may go ahead.
    const QString refusal = EightRtdWriteRefusal(*module, channels);
    if (!refusal.isEmpty())
        throw Exception(refusal);
    // A failed open raises: the command frame shows it and nothing is written.
    OpenSelectedIOModule(Host);
    bool ok = false;
    try {
        ok = WriteEightRtdBlocks(*module, channels);
    } catch (...) {
        // The module must be closed on this path too; the bare throw then passes the original
        // exception on to the command frame.
        CloseSelectedIOModule(Host);
        throw;
    }
    // Closed before the pause and before the read-back, which runs as a command of its own.
    CloseSelectedIOModule(Host);
    // Lets the module restart before its configuration is read again.
    Sleep(EightRtdRestartWaitMs);
    act8RTDReadConfigExecute();
    // Comes after the read-back on purpose: a successful read reports success, and this text must
    // replace it when the write had failed.
    if (!ok)
        module->DoStatus(QString::fromLatin1(IOModuleErrorText), 1000);
}
