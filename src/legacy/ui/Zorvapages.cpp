#include "legacy/ui/Zorvapages.h"

#include "comm/Projectitem.h"
#include "comm/ui/Devicecommand.h"
#include "comm/ui/Entryfields.h"
#include "legacy/Tulkzorva12di8ro.h"
#include "legacy/ui/Ledstate.h"
#include "platform/Exception.h"
#include "platform/Numbertext.h"
#include "platform/ui/Plainlabel.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

struct TZorvaPage::TKind {
    const char* ObjectName;
    const char* Heading;
    int Rows;
    const char* ToolBarName;
    const char* ListName;
    QStringList (*Columns)();
    const char* EditName;
    const char* EditLabelName;
    const char* EditLabel;
    const char* RenameTag;   // followed by the row index
    QString (TZorva12DI8RO::*GetName)(int) const;
    void (TZorva12DI8RO::*SetName)(int, const QString&);
    bool Outputs;
};

namespace {

constexpr char NameHint[] = "Hit [ENTER] to confirm changes.";
constexpr char FalseModeText[] = "False output mode!";
constexpr int NumberColumnWidth = 75;
constexpr int OutputNameColumnWidth = 400;
constexpr int ListHeight = 216;

const TZorvaPage::TKind kInputsKind{
    "tsZorva12DI8ROInputs", "ZORVA 12DI8RO - Inputs", TZorva12DI8RO::InputCount, "ZorvaInputToolBar",
    "ZorvaInputList", [] { return QStringList{QStringLiteral("Input Nr."), QStringLiteral("Name")}; },
    "txtInputName", "labInputName", "Input name:", "Changing name of input ",
    &TZorva12DI8RO::GetInputName, &TZorva12DI8RO::SetInputName, false};

const TZorvaPage::TKind kOutputsKind{
    "tsZorva12DI8ROOutputs", "ZORVA 12DI8RO - Outputs", TZorva12DI8RO::OutputCount, "ZorvaOutputToolBar",
    "ZorvaOutputList",
    [] { return QStringList{QStringLiteral("Output Nr."), QStringLiteral("Name"), QStringLiteral("Mode")}; },
    "txtOutputName", "labOutputName", "Output name:", "Changing name of output ",
    &TZorva12DI8RO::GetOutputName, &TZorva12DI8RO::SetOutputName, true};

// The output commands of the tool bar after "Read states", in its order, with what follows each.
// The tag tells apart the commands that share a handler.
enum class TAfter : uint8_t {
    Nothing,
    Separator,
    // The captions do not fit one row beside the project tree (the commands have no images in
    // this build): the fan-coil commands go on a second bar right under the first.
    RowEnd,
};
struct TOutputCommand {
    const char* Name;
    const char* Caption;
    const char* Hint;
    int Tag;
    uint8_t Mode;            // the output mode the command is offered for
    TAfter After;
};

constexpr TOutputCommand kOutputCommands[] = {
    {"actZorvaSetDo", "Set output", "Activates output...", 0, TZorva12DI8RO::NormalMode, TAfter::Nothing},
    {"actZorvaResetDo", "Reset output", "Deactivates output...", 0, TZorva12DI8RO::NormalMode, TAfter::Nothing},
    {"actZorvaPulseDo", "Pulse output", "Activates output for a specific duration...", 0, TZorva12DI8RO::NormalMode,
     TAfter::Separator},
    {"actZorvaJalousieUp", "Jalousie up", "Move jalousie up...", 0, TZorva12DI8RO::JalousieMode, TAfter::Nothing},
    {"actZorvaJalousieDown", "Jalousie down", "Moves jalousie down...", 1, TZorva12DI8RO::JalousieMode, TAfter::Nothing},
    {"actZorvaJalousieStop", "Jalousie stop", "Stops jalousie...", 2, TZorva12DI8RO::JalousieMode, TAfter::RowEnd},
    {"actZorvaFanCoil0", "Fan coil off", "Switch fan coil off...", 1, TZorva12DI8RO::FanCoilMode, TAfter::Nothing},
    {"actZorvaFanCoil1", "Fan coil stage 1", "Switch fan coil to stage 1...", 2, TZorva12DI8RO::FanCoilMode, TAfter::Nothing},
    {"actZorvaFanCoil2", "Fan coil stage 2", "Switch fan coil to stage 2...", 3, TZorva12DI8RO::FanCoilMode, TAfter::Nothing},
    {"actZorvaFanCoil3", "Fan coil stage 3", "Switch fan coil to stage 3...", 4, TZorva12DI8RO::FanCoilMode, TAfter::Nothing},
};
constexpr int JalousieStop = 2;

// The module pages of the window: one lamp row each, and every read-back shows on all of them.
std::vector<TZorvaPage*>& ModulePages()
{
    static std::vector<TZorvaPage*> pages;
    return pages;
}

QLabel* HeadingPanel(QWidget* parent, const QString& text, int height, int pointSizeDelta)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("background: black; color: white; font-weight: bold; padding: 3px;"));
    QFont font = label->font();
    font.setPointSize(font.pointSize() + pointSizeDelta);
    label->setFont(font);
    label->setFixedHeight(height);
    return label;
}

// A row's name cell shows the name on one line, as the tree shows a name; the edit takes the name
// itself, which the cell keeps beside.
void ShowName(QTableWidgetItem& item, const QString& name)
{
    item.setText(OneLineText(name));
    item.setData(Qt::UserRole, name);
}

QTableWidgetItem* NameItem(const QString& name)
{
    auto* item = new QTableWidgetItem;
    ShowName(*item, name);
    return item;
}

QString RowName(const QTableWidget* list, int row)
{
    const QTableWidgetItem* item = list->item(row, 1);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

} // namespace

// ---- the page both share -----------------------------------------------------------------------

TZorvaPage::TZorvaPage(TPageHost& host, const TKind& kind, QWidget* parent)
    : TFamilyPage(host, QString::fromLatin1(kind.ObjectName), parent), Kind(kind)
{
    Content()->setSpacing(0);
    Content()->addWidget(HeadingPanel(widget(), QString::fromLatin1(kind.Heading), 32, 2));

    Bar = new QToolBar(widget());
    Bar->setObjectName(QLatin1String(kind.ToolBarName));
    // The window's action images are not part of this build: the commands show their captions.
    Bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actZorvaReadStates = AddCommand("actZorvaReadStates", QStringLiteral("Read states"),
                                    QStringLiteral("Read back IO states..."));
    actZorvaReadStates->setProperty("Category", QStringLiteral("Zorva12DI8RO"));
    connect(actZorvaReadStates, &QAction::triggered, this, [this] { Run([this] { actZorvaReadStatesExecute(); }); });
    Bar->addAction(actZorvaReadStates);
    Content()->addWidget(Bar);

    auto* form = new QFormLayout;
    form->setContentsMargins(8, 6, 8, 6);
    // The page's own layout runs without spacing (its headings sit flush): the form's labels and
    // fields keep apart all the same.
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(4);
    Fields = form;
    txtName = AddEdit(widget(), kind.EditName);
    txtName->setToolTip(QString::fromLatin1(NameHint));
    txtName->setStatusTip(QString::fromLatin1(NameHint));
    txtName->setFixedWidth(305);
    auto* label = new QLabel(QString::fromLatin1(kind.EditLabel), widget());
    label->setObjectName(QLatin1String(kind.EditLabelName));
    form->addRow(label, txtName);
    Content()->addLayout(form);
    // Leaving the edit or ENTER takes the name over, as the edit's hint promises.
    OnExitOrEnter(txtName, [this] { CommitName(); });

    const QStringList columns = kind.Columns();
    RowList = new QTableWidget(0, int(columns.size()), widget());
    RowList->setObjectName(QLatin1String(kind.ListName));
    RowList->setHorizontalHeaderLabels(columns);
    RowList->verticalHeader()->hide();
    RowList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RowList->setSelectionBehavior(QAbstractItemView::SelectRows);
    RowList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RowList->setSortingEnabled(false);
    RowList->horizontalHeader()->setSectionsClickable(false);
    RowList->setShowGrid(true);
    RowList->setWordWrap(false);
    RowList->setColumnWidth(0, NumberColumnWidth);
    if (kind.Outputs)
        RowList->setColumnWidth(1, OutputNameColumnWidth);
    RowList->horizontalHeader()->setStretchLastSection(true);
    const int rowHeight = RowList->fontMetrics().height() + 6;
    RowList->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Every row in sight without scrolling, however large the font.
    RowList->setFixedHeight(std::max(ListHeight, RowList->horizontalHeader()->sizeHint().height() +
                                                     kind.Rows * rowHeight + 2 * RowList->frameWidth() + 2));
    connect(RowList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                if (Rebuilding)
                    return;
                Run([this, selected, deselected] {
                    // A name typed for the row shown goes there before another row is shown.
                    if (txtName->hasFocus())
                        CommitName();
                    for (const QModelIndex& index : deselected.indexes())
                        if (index.column() == 0)
                            RowSelected(index.row(), false);
                    for (const QModelIndex& index : selected.indexes())
                        if (index.column() == 0)
                            RowSelected(index.row(), true);
                });
            });
    Content()->addWidget(RowList);

    Content()->addWidget(HeadingPanel(widget(), QStringLiteral("States"), 24, 0));
    LedRow = new TLedGroup(widget(), kind.Rows);
    LedRow->setObjectName(QLatin1String(kind.Outputs ? "ZorvaOutputLeds" : "ZorvaInputLeds"));
    LedRow->setMinimumWidth(8 + 54 * kind.Rows);
    Content()->addWidget(LedRow);
    ModulePages().push_back(this);
}

TZorvaPage::~TZorvaPage()
{
    auto& pages = ModulePages();
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
}

int TZorvaPage::SelectedRow() const
{
    int lowest = -1;
    for (const QModelIndex& index : RowList->selectionModel()->selectedRows())
        if (lowest < 0 || index.row() < lowest)
            lowest = index.row();
    return lowest;
}

TZorva12DI8RO& TZorvaPage::SelectedModule()
{
    auto* module = dynamic_cast<TZorva12DI8RO*>(Host().SelectedConverter());
    if (!module)
        throw Exception(QStringLiteral("No device selected!"));
    return *module;
}

bool TZorvaPage::IsInProject(const TZorva12DI8RO* module)
{
    if (!module)
        return false;
    const TProjectItem* item = module;
    TTreeNode* root = Host().SelectedNode();
    while (root && root->Parent())
        root = root->Parent();
    if (!root)
        return false;
    for (int i = 0; i < root->Count(); ++i)
        if (root->Item(i) && root->Item(i)->Object() == item)
            return true;
    return false;
}

void TZorvaPage::ShowRows()
{
    // A name typed for the module shown so far still goes there.
    if (txtName->hasFocus())
        CommitName();
    Host().SetProjectActions(false, false);
    TZorva12DI8RO& module = SelectedModule();
    BoundModule = &module;
    BoundRow = -1;
    int falseModes = 0;
    const QStringList modes = ModeColumnTexts(module, falseModes);
    {
        // The rows that go and come are no selection of the user's: row 0 is selected afterwards.
        Rebuilding = true;
        RowList->setUpdatesEnabled(false);
        RowList->clearSelection();
        RowList->setRowCount(0);
        RowList->setRowCount(Kind.Rows);
        for (int i = 0; i < Kind.Rows; ++i) {
            RowList->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
            RowList->setItem(i, 1, NameItem((module.*Kind.GetName)(i)));
            if (Kind.Outputs)
                RowList->setItem(i, 2, new QTableWidgetItem(modes.value(i)));
        }
        RowList->setUpdatesEnabled(true);
        Rebuilding = false;
    }
    RowList->selectRow(0);
    for (int i = 0; i < LedRow->Count(); ++i)
        LedRow->GetLed(i)->SetGreyed(1);
    if (falseModes > 0)
        throw Exception(QString::fromLatin1(FalseModeText));
}

QStringList TZorvaPage::ModeColumnTexts(const TZorva12DI8RO& module, int& falseModes) const
{
    QStringList texts;
    falseModes = 0;
    if (!Kind.Outputs)
        return texts;
    for (int i = 0; i < Kind.Rows; ++i) {
        try {
            texts << module.GetOutputTypeText(i);
        } catch (const Exception&) {
            // A project file may carry any mode byte: the row says so and the rest still shows.
            texts << QString::fromLatin1(FalseModeText);
            ++falseModes;
        }
    }
    return texts;
}

void TZorvaPage::RowSelected(int row, bool selected)
{
    if (!selected) {
        // The row the edit was filled for goes: what the edit holds belongs to no row now.
        if (row == BoundRow)
            BoundRow = -1;
        return;
    }
    // The edit shows and renames the row every command of the page takes: the lowest selected.
    BoundRow = SelectedRow();
    txtName->setText(RowName(RowList, BoundRow));
}

void TZorvaPage::CommitName()
{
    // The bound row is selected (it is unbound when it loses the selection), or it is losing the
    // selection just now and the name is taken over before.
    const int row = BoundRow;
    if (row < 0)
        return;
    // Trimmed: the control characters at either end go, those within are marked, and the edit
    // shows the name so (with the blanks that were typed around it).
    const QString name = EntryTrimmedName(txtName);
    if (name.isEmpty()) {
        // Nothing goes without a name: an emptied edit shows the one that stands.
        txtName->setText(RowName(RowList, row));
        return;
    }
    // The module the page was filled for: the tree may show another one by now, and a module
    // removed meanwhile gets nothing.
    if (!IsInProject(BoundModule))
        return;
    LogText(BoundModule, QString::fromLatin1(Kind.RenameTag) + QString::number(row), name);
    (BoundModule->*Kind.SetName)(row, name);
    if (QTableWidgetItem* item = RowList->item(row, 1))
        ShowName(*item, name);
}

void TZorvaPage::RefreshZorvaLeds(const TZorva12DI8RO& module)
{
    for (TZorvaPage* page : ModulePages()) {
        TLedGroup& row = *page->LedRow;
        for (int i = 0; i < row.Count(); ++i) {
            if (!page->Kind.Outputs) {
                row.GetLed(i)->SetState(module.IsInputOn(i));
            } else {
                row.GetLed(i)->SetState(module.IsOutputOn(i));
                row.GetLed(i)->SetGreyed(module.IsOutputGreyed(i));
            }
        }
    }
}

void TZorvaPage::RunModuleSteps(TZorva12DI8RO& module, const QString& logText, int logNumber,
                                const std::function<void(TZorva12DI8RO&)>& operation)
{
    if (TPageLog* log = Host().Log()) {
        if (logNumber < 0)
            log->Log(&module, logText);
        else
            log->LogInt(&module, logText, logNumber);
    }
    RunModuleCommand(Host(), module, [&] {
        operation(module);
        module.ReadStates();
        RefreshZorvaLeds(module);
    });
}

void TZorvaPage::actZorvaReadStatesExecute()
{
    RunModuleSteps(SelectedModule(), QStringLiteral("Reading io states"), -1,
                   [](TZorva12DI8RO& module) { module.Open(); });
}

// ---- inputs ------------------------------------------------------------------------------------

TFamilyPage* TZorvaInputsPage::Create(TPageHost& host, QWidget* parent)
{
    return new TZorvaInputsPage(host, parent);
}

TZorvaInputsPage::TZorvaInputsPage(TPageHost& host, QWidget* parent) : TZorvaPage(host, kInputsKind, parent) {}

void TZorvaInputsPage::tsZorva12DI8ROInputsShow()
{
    Run([this] { ShowRows(); });
}

// ---- outputs -----------------------------------------------------------------------------------

TFamilyPage* TZorvaOutputsPage::Create(TPageHost& host, QWidget* parent)
{
    return new TZorvaOutputsPage(host, parent);
}

TZorvaOutputsPage::TZorvaOutputsPage(TPageHost& host, QWidget* parent) : TZorvaPage(host, kOutputsKind, parent)
{
    Bar->addSeparator();
    QToolBar* bar = Bar;
    for (size_t i = 0; i < std::size(kOutputCommands); ++i) {
        const TOutputCommand& command = kOutputCommands[i];
        QAction* action = AddCommand(command.Name, QString::fromLatin1(command.Caption), QString::fromLatin1(command.Hint));
        action->setProperty("Category", QStringLiteral("Zorva12DI8RO"));
        action->setData(command.Tag);
        bar->addAction(action);
        if (command.After == TAfter::Separator)
            bar->addSeparator();
        if (command.After == TAfter::RowEnd) {
            SecondBar = new QToolBar(widget());
            SecondBar->setObjectName(QStringLiteral("ZorvaOutputToolBar2"));
            SecondBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
            Content()->insertWidget(Content()->indexOf(Bar) + 1, SecondBar);
            bar = SecondBar;
        }
        OutputActions[i] = action;
    }
    const auto bind = [this](int item, auto handler) {
        QAction* action = OutputActions[size_t(item)];
        connect(action, &QAction::triggered, this, [this, action, handler] { Run([action, handler] { handler(action); }); });
    };
    bind(0, [this](QAction*) { actZorvaSetDoExecute(); });
    bind(1, [this](QAction*) { actZorvaResetDoExecute(); });
    bind(2, [this](QAction*) { actZorvaPulseDoExecute(); });
    for (int item = 3; item < 6; ++item)
        bind(item, [this](QAction* sender) { actZorvaJalousieModeExecute(sender); });
    for (int item = 6; item < 10; ++item)
        bind(item, [this](QAction* sender) { actZorvaFanCoilModeExecute(sender); });

    // The name edit's form takes the mode and duration fields below it, in tab order.
    QFormLayout* form = Fields;
    cmbOutputType = AddCombo(widget(), "cmbOutputType");
    cmbOutputType->setEditable(false);
    cmbOutputType->setFixedWidth(305);
    OnActivated(cmbOutputType, [this] { cmbOutputTypeClick(); });
    txtOutputDuration = AddEdit(widget(), "txtOutputDuration");
    txtOutputDuration->setFixedWidth(305);
    form->addRow(QStringLiteral("Output type:"), cmbOutputType);
    form->addRow(QStringLiteral("Duration [ms]:"), txtOutputDuration);
}

void TZorvaOutputsPage::tsZorva12DI8ROOutputsShow()
{
    Run([this] { ShowRows(); });
}

void TZorvaOutputsPage::RowSelected(int row, bool selected)
{
    if (!selected) {
        TZorvaPage::RowSelected(row, false);
        EnableZorvaOutputActions(TZorva12DI8RO::NormalMode, false);
        return;
    }
    TZorvaPage::RowSelected(row, true);
    const TZorva12DI8RO& module = SelectedModule();
    QStringList choices;
    TZorva12DI8RO::ListOutputTypes(uint8_t(row), choices);
    cmbOutputType->clear();
    cmbOutputType->addItems(choices);
    // A follower of a pair or group has a mode its own list does not offer: nothing chosen.
    cmbOutputType->setCurrentIndex(cmbOutputType->findText(RowList->item(row, 2)->text()));
    const bool changeable = module.IsOutputTypeEditable(row);
    cmbOutputType->setEnabled(changeable);
    EnableZorvaOutputActions(module.GetOutputType(row), changeable);
}

void TZorvaOutputsPage::EnableZorvaOutputActions(uint8_t type, bool enable)
{
    for (size_t i = 0; i < std::size(kOutputCommands); ++i)
        OutputActions[i]->setEnabled(enable && kOutputCommands[i].Mode == type);
}

void TZorvaOutputsPage::RefreshZorvaOutputModeColumn()
{
    int falseModes = 0;
    const QStringList modes = ModeColumnTexts(SelectedModule(), falseModes);
    RowList->setUpdatesEnabled(false);
    for (int i = 0; i < Kind.Rows && i < RowList->rowCount(); ++i)
        RowList->item(i, 2)->setText(modes.value(i));
    RowList->setUpdatesEnabled(true);
    if (falseModes > 0)
        throw Exception(QString::fromLatin1(FalseModeText));
}

void TZorvaOutputsPage::cmbOutputTypeClick()
{
    const int row = SelectedRow();
    if (row < 0 || cmbOutputType->currentIndex() < 0)
        return;
    TZorva12DI8RO& module = SelectedModule();
    LogText(&module, QStringLiteral("Changing type of output ") + QString::number(row), cmbOutputType->currentText());
    module.SetOutputType(row, uint8_t(cmbOutputType->currentIndex()));
    struct TEnableAfter {
        TZorvaOutputsPage& Page;
        const TZorva12DI8RO& Module;
        int Row;
        ~TEnableAfter() { Page.EnableZorvaOutputActions(Module.GetOutputType(Row), true); }
    } enableAfter{*this, module, row};
    RefreshZorvaOutputModeColumn();
}

int TZorvaOutputsPage::Duration() const { return StrToIntDef(txtOutputDuration->text(), 1000); }

void TZorvaOutputsPage::actZorvaSetDoExecute()
{
    const int row = SelectedRow();
    RunModuleSteps(SelectedModule(), QStringLiteral("Switching on digital output"), row + 1,
                   [row](TZorva12DI8RO& module) {
                       module.Open();
                       module.SetOutput(row, true);
                   });
}

void TZorvaOutputsPage::actZorvaResetDoExecute()
{
    const int row = SelectedRow();
    RunModuleSteps(SelectedModule(), QStringLiteral("Switching off digital output"), row + 1,
                   [row](TZorva12DI8RO& module) {
                       module.Open();
                       module.SetOutput(row, false);
                   });
}

void TZorvaOutputsPage::actZorvaPulseDoExecute()
{
    const int row = SelectedRow();
    RunModuleSteps(SelectedModule(), QStringLiteral("Pulsing Digital output"), row + 1,
                   [this, row](TZorva12DI8RO& module) {
                       const int duration = Duration();
                       // A duration the module cannot take is refused before anything opens.
                       CheckZorvaDuration(duration);
                       module.Open();
                       module.PulseOutput(row, duration);
                   });
}

void TZorvaOutputsPage::actZorvaJalousieModeExecute(QAction* sender)
{
    const int row = SelectedRow();
    const auto command = int8_t(sender->data().toInt());
    RunModuleSteps(SelectedModule(), QStringLiteral("Changing jalousie mode of digital output"), row + 1,
                   [this, row, command](TZorva12DI8RO& module) {
                       const int duration = Duration();
                       if (command != JalousieStop)
                           CheckZorvaDuration(duration);
                       module.Open();
                       module.SetJalousie(row, command, duration);
                   });
}

void TZorvaOutputsPage::actZorvaFanCoilModeExecute(QAction* sender)
{
    const int row = SelectedRow();
    const auto stage = int8_t(sender->data().toInt());
    RunModuleSteps(SelectedModule(), QStringLiteral("Changing fan coil mode of digital output"), row + 1,
                   [row, stage](TZorva12DI8RO& module) {
                       module.Open();
                       module.SetFanCoil(row, stage);
                   });
}
