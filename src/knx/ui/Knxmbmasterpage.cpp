// The KNX Modbus-master gateway page's two lists: the mapping list and the poll list, their
// commands, the entry editor they share, and the upload.

#include "knx/ui/Knxpages.h"

#include "comm/ui/Commandkit.h"
#include "comm/ui/Registerlist.h"
#include "comm/ui/Useraction.h"
#include "knx/Knxclipboard.h"
#include "platform/Exception.h"
#include "platform/Numbertext.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <utility>

namespace {

using TPage = TKNXMBMASTERPage;

// Each row holds the menu text, a name and the page method to run. The digit at the end of a
// method name does not tell which list it serves: Moveentryup2Click moves a mapping entry, while
// Moveentryup1Click in the poll table moves a poll entry. "Edit entry..." points at the
// double-click handler, so menu and double click behave alike, test mode included.
const TListCommand<TPage> MappingCommands[] = {
    {"Edit entry...", "Editentry1", &TPage::_KNX_MBMASTERListDblClick},
    {"Add entry...", "Addentry1", &TPage::Addentry1Click},
    {"Insert entry...", "Insertentry1", &TPage::Insertentry1Click},
    {"Copy entry...", "Copyentry1", &TPage::Copyentry1Click},
    {"Delete selected entries", "Deleteselectedentries1", &TPage::Deleteselectedentries1Click},
    {"Clear complete list", "Clearcompletelist1", &TPage::Clearcompletelist1Click},
    {"Renumber MODBUS registers", "RenumberMODBUSregisters1", &TPage::RenumberMODBUSregisters1Click},
    {"Renumber KNX groups", "RenumberKNXgroups1", &TPage::RenumberKNXgroups1Click},
    {"Sort MODBUS register", "SortMODBUSregister1", &TPage::SortMODBUSregister1Click},
    {"Sort KNX group", "SortKNXgroup1", &TPage::SortKNXgroup1Click},
    {"Find MODBUS register", "FindMODBUSregister1", &TPage::FindMODBUSregister1Click},
    {"Find KNX Group", "FindKNXGroup1", &TPage::FindKNXGroup1Click},
    {"Find comment", "Findcomment1", &TPage::Findcomment1Click},
    {"Move entry up", "Moveentryup2", &TPage::Moveentryup2Click},
    {"Move entry down", "Moveentrydown2", &TPage::Moveentrydown2Click},
    {"Change UnitID", "ChangeUnitID1", &TPage::ChangeUnitID1Click},
    {"Copy to clipboard", "CopytoClipboard3", &TPage::CopytoClipboard3Click},
    {"Paste from clipboard", "Pastefromclipboard3", &TPage::Pastefromclipboard3Click},
};

// The poll list has no renumber, sort or find commands. Its edit command goes to Editentry2Click,
// which does nothing in test mode, unlike its counterpart in the mapping table.
const TListCommand<TPage> PollCommands[] = {
    {"Edit entry...", "Editentry2", &TPage::Editentry2Click},
    {"Add entry...", "Addentry2", &TPage::Addentry2Click},
    {"Insert entry...", "Insertentry2", &TPage::Insertentry2Click},
    {"Copy entry...", "Copyentry2", &TPage::Copyentry2Click},
    {"Delete selected entries", "Deleteselectedentries2", &TPage::Deleteselectedentries2Click},
    {"Clear complete list", "Clearcompletelist2", &TPage::Clearcompletelist2Click},
    {"Move entry up", "Moveentryup1", &TPage::Moveentryup1Click},
    {"Move entry down", "MOveEntrydown1", &TPage::MOveEntrydown1Click},
    {"Change UnitID", "ChangeUnitID2", &TPage::ChangeUnitID2Click},
    {"Copy to clipboard", "Copytoclipboard4", &TPage::Copytoclipboard4Click},
    {"Paste from clipboard", "Pastefromclipboard4", &TPage::Pastefromclipboard4Click},
};

// Mapping-list cells.
constexpr int UnitColumn = 5;
// Zero-based cell positions, used when a single cell is rewritten after a change. They have to
// follow the header order given to KnxList in BuildLists and the order of the texts in
// MappingTexts; inserting a column before them shifts both.
constexpr int RegisterColumn = 6;

// Turns a converter table into combo box items in table order, so item i is the text of row i.
// Reordering the table therefore reorders the choices in the editor.
template <class TRow> QStringList DisplayItems(std::span<const TRow> rows)
{
    QStringList items;
    for (const TRow& row : rows)
        items << QLatin1String(row.Display);
    return items;
}

// A field of the panel read as a decimal integer; a text that is not one counts as 0.
int64_t DecimalField(const QLineEdit* edit)
{
    bool ok = false;
    // The conversion takes the whole trimmed text or fails: "12a", an empty field and a number too
    // large for 64 bits all end up as 0. Whether that 0 is then accepted depends on the range
    // checked by the caller.
    const qlonglong value = edit->text().trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

QLineEdit* AddFieldEdit(QGridLayout* grid, int row, const char* name, const char* label)
{
    return AddPanelEdit(grid, row, name, QLatin1String(label), QString());
}

// Prepares a list view for the splitter. CustomContextMenu makes the view emit
// customContextMenuRequested, which BuildLists connects to the popup menus; under the default
// policy that signal would not come. The 50 pixels are the same 50 that go into the splitter's
// minimum height.
QTreeView* ListWithMinimum(QTreeView* view)
{
    view->setMinimumHeight(50);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    return view;
}

} // namespace

// Creates the widgets and row models the other methods of the page use without checking them for
// null, so it has to run before the page is shown or a command is started. The signal handlers
// connected here all go through Run; a new connection should take the same path.
void TKNXMBMASTERPage::BuildLists()
{
    auto* toolbar = AddCommandBar(widget(), QStringLiteral("ActionToolBarKNX_MBMASTER"));
    actKNXMBMASTERUpload = AddCommand("actKNXMBMASTERUpload", QStringLiteral("Upload config"), QStringLiteral("Upload config"));
    connect(actKNXMBMASTERUpload, &QAction::triggered, this, [this] { Run([this] { actKNXMBMASTERUploadExecute(); }); });
    toolbar->addAction(actKNXMBMASTERUpload);
    // Position 0 puts the toolbar on top of whatever the layout already holds. The editor panel
    // and the splitter are appended further down, in that order, so the editor opens above the
    // lists.
    Content()->insertWidget(0, toolbar);

    // One panel serves both lists. It holds three group boxes, and the edit commands show either
    // the MODBUS and KNX groups or the poll group. Which of them is hidden later decides where OK
    // stores the fields.
    KNX_MBMASTEREditPanel = new QGroupBox(widget());
    KNX_MBMASTEREditPanel->setObjectName(QStringLiteral("KNX_MBMASTEREditPanel"));
    auto* panel = new QHBoxLayout(KNX_MBMASTEREditPanel);

    KNXMBMASTERGroupMODBUS = new QGroupBox(QStringLiteral("MODBUS/RTU"), KNX_MBMASTEREditPanel);
    KNXMBMASTERGroupMODBUS->setObjectName(QStringLiteral("KNXMBMASTERGroupMODBUS"));
    auto* modbus = new QGridLayout(KNXMBMASTERGroupMODBUS);
    KNX_MODBUS_MBMASTER_UnitID = AddFieldEdit(modbus, 0, "KNX_MODBUS_MBMASTER_UnitID", "Unit ID");
    KNX_MODBUS_MBMASTER_Register = AddFieldEdit(modbus, 1, "KNX_MODBUS_MBMASTER_Register", "Register");
    KNX_MODBUS_MBMASTER_Datatype = AddPanelList(modbus, 2, "KNX_MODBUS_MBMASTER_Datatype", QStringLiteral("Datatype"),
                                                CodeListItems(TKNXMBMASTERConverter::ModbusDatatypes));
    KNX_MODBUS_MBMASTER_Factor = AddFieldEdit(modbus, 3, "KNX_MODBUS_MBMASTER_Factor", "Factor");
    modbus->setRowStretch(4, 1);

    KNXMBMASTERGroupKNX = new QGroupBox(QStringLiteral("KNX"), KNX_MBMASTEREditPanel);
    KNXMBMASTERGroupKNX->setObjectName(QStringLiteral("KNXMBMASTERGroupKNX"));
    auto* knx = new QGridLayout(KNXMBMASTERGroupKNX);
    KNX_MODBUS_MBMASTER_KNXGroup = AddFieldEdit(knx, 0, "KNX_MODBUS_MBMASTER_KNXGroup", "Group");
    KNX_MODBUS_MBMASTER_KNXDatatype = AddPanelList(knx, 1, "KNX_MODBUS_MBMASTER_KNXDatatype", QStringLiteral("Datatype"),
                                                   CodeListItems(TKNXConverter::KnxDatatypes));
    // The editor spells the third direction with an underscore; the list shows the converter's text.
    KNX_MODBUS_MBMASTER_KNXDirection = AddPanelList(knx, 2, "KNX_MODBUS_MBMASTER_KNXDirection", QStringLiteral("Direction"),
                                                    {"ERR", "READ", "WRITE", "READ_WRITE"});
    KNX_MODBUS_MBMASTER_KNXDelta = AddFieldEdit(knx, 3, "KNX_MODBUS_MBMASTER_KNXDelta", "Delta");
    KNX_MODBUS_MBMASTER_KNXInterval = AddFieldEdit(knx, 4, "KNX_MODBUS_MBMASTER_KNXInterval", "Interval [s]");
    KNX_MODBUS_MBMASTER_Comment = AddFieldEdit(knx, 5, "KNX_MODBUS_MBMASTER_Comment", "Comment");

    KNXMBMASTERGroupMBPoll = new QGroupBox(QStringLiteral("MODBUS/RTU communcation"), KNX_MBMASTEREditPanel);
    KNXMBMASTERGroupMBPoll->setObjectName(QStringLiteral("KNXMBMASTERGroupMBPoll"));
    auto* poll = new QGridLayout(KNXMBMASTERGroupMBPoll);
    KNXMBMASTERPollUnitID = AddFieldEdit(poll, 0, "KNXMBMASTERPollUnitID", "Unit ID");
    // Only the six triggers the gateway knows: a seventh, empty item would store a code that is
    // sent as "ERR" and reloads as "No Trigger".
    KNXMBMASTERPollTrigger = AddPanelList(poll, 1, "KNXMBMASTERPollTrigger", QStringLiteral("Trigger"),
                                          DisplayItems(TKNXMBMASTERConverter::Triggers));
    KNXMBMASTERPollCommand = AddPanelList(poll, 2, "KNXMBMASTERPollCommand", QStringLiteral("MODBUS frame"),
                                          DisplayItems(TKNXMBMASTERConverter::Commands));
    KNXMBMASTERPollStart = AddFieldEdit(poll, 3, "KNXMBMASTERPollStart", "Start");
    KNXMBMASTERPollLength = AddFieldEdit(poll, 4, "KNXMBMASTERPollLength", "Length");
    KNXMBMASTERPollPause = AddFieldEdit(poll, 5, "KNXMBMASTERPollPause", "Startpause");
    KNXMBMASTERPollTimeout = AddFieldEdit(poll, 6, "KNXMBMASTERPollTimeout", "Timeout [ms]");
    KNXMBMASTERPollRepeats = AddFieldEdit(poll, 7, "KNXMBMASTERPollRepeats", "Repeats");
    KNXMBMASTERPollComment = AddFieldEdit(poll, 8, "KNXMBMASTERPollComment", "Comment");

    auto* buttons = new QVBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), KNX_MBMASTEREditPanel);
    ok->setObjectName(QStringLiteral("KNX_MBMASTEREditOK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), KNX_MBMASTEREditPanel);
    cancel->setObjectName(QStringLiteral("KNX_MBMASTEREditCANCEL"));
    connect(ok, &QPushButton::clicked, this, [this] { Run([this] { KNX_MBMASTEREditOKClick(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { Run([this] { KNX_MBMASTEREditCANCELClick(); }); });
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    panel->addWidget(KNXMBMASTERGroupMBPoll);
    panel->addWidget(KNXMBMASTERGroupMODBUS);
    panel->addWidget(KNXMBMASTERGroupKNX);
    panel->addLayout(buttons);
    panel->addStretch(1);
    // The poll group starts hidden and the panel closed, the same state as a mapping editor that
    // has not been opened yet. The group's own hidden flag matters beyond the looks, because
    // KNX_MBMASTEREditOKClick reads it.
    KNXMBMASTERGroupMBPoll->hide();
    KNX_MBMASTEREditPanel->hide();
    Content()->addWidget(KNX_MBMASTEREditPanel);

    // The headers, the column widths passed to MakeListView and the texts from MappingTexts are
    // matched by position, ten of each. A new column needs an addition in all three places, and
    // perhaps a change to UnitColumn and RegisterColumn.
    KnxList = new TEntryList({"KNX group", "KNX datatype", "KNX direction", "KNX delta", "KNX interval", "Unit ID",
                              "MODBUS register", "MODBUS datatype", "Factor", "Comment"},
                             this);
    // Nine columns, in the order PollTexts delivers them. Pause comes after Timeout and Repeats
    // here, although the editor shows it before them.
    PollRows = new TEntryList({"MB/RTU ID", "Trigger", "Command", "Start", "Length", "Timeout", "Repeats", "Pause", "Comment"}, this);
    auto* splitter = new QSplitter(Qt::Vertical, widget());
    splitter->setObjectName(QStringLiteral("KNX_MBMASTERSplitter"));
    splitter->setChildrenCollapsible(false);
    _KNX_MBMASTERList = ListWithMinimum(
        MakeListView(KnxList, "_KNX_MBMASTERList", {120, 120, 120, 100, 90, 60, 130, 150, 80, 300}, splitter));
    _KNX_MBMASTERPollList = ListWithMinimum(
        MakeListView(PollRows, "_KNX_MBMASTERPollList", {90, 200, 250, 90, 90, 65, 65, 65, 300}, splitter));
    splitter->addWidget(_KNX_MBMASTERList);
    splitter->addWidget(_KNX_MBMASTERPollList);
    // The mapping list keeps its 256 pixels; the poll list takes what is left.
    splitter->setStretchFactor(0, 0);
    // With factors 0 and 1, extra height goes to the poll list when the page grows; the sizes set
    // next are just the starting split.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({256, 256});
    // Room for the mapping list at 256 pixels, the poll list at its minimum of 50 and the handle
    // between them. In a lower window the splitter keeps this height instead of squeezing the
    // lists.
    splitter->setMinimumHeight(256 + 50 + splitter->handleWidth());
    connect(_KNX_MBMASTERList, &QWidget::customContextMenuRequested, this, [this] { Run([this] { ShowPopupMenu(); }); });
    connect(_KNX_MBMASTERList, &QAbstractItemView::doubleClicked, this, [this] { Run([this] { _KNX_MBMASTERListDblClick(); }); });
    connect(_KNX_MBMASTERPollList, &QWidget::customContextMenuRequested, this, [this] { Run([this] { ShowPollPopupMenu(); }); });
    connect(_KNX_MBMASTERPollList, &QAbstractItemView::doubleClicked, this,
            [this] { Run([this] { _KNX_MBMASTERPollListDblClick(); }); });
    Content()->addWidget(splitter, 1);
}

// Returns null when the page has no converter, so callers have to test the result before use. The
// cast is not checked at run time and relies on OwnConverter handing out a converter of this
// page's own type.
TKNXMBMASTERConverter* TKNXMBMASTERPage::Master()
{
    TBaseConverter* converter = OwnConverter();
    return converter ? static_cast<TKNXMBMASTERConverter*>(converter) : nullptr;
}

// Bundles the mapping entries, their count and the routine that initialises an entry, so that the
// shared list helpers can work on them without knowing the converter. The lambda keeps a reference
// to the converter, so the table must not outlive it; the callers build it for one command and
// drop it.
TKNXMBMASTERPage::TMappingTable TKNXMBMASTERPage::Mapping(TKNXMBMASTERConverter& master)
{
    return {master.KnxEntries, master.KnxEntryCount, [&master](int i) { return master.InitKnxEntry(i); }};
}

// The same bundle for the poll entries. It is also built on the clipboard's converter, which is
// how copy and paste use one set of helpers for both ends.
TKNXMBMASTERPage::TPollTable TKNXMBMASTERPage::Polls(TKNXMBMASTERConverter& master)
{
    return {master.PollEntries, master.PollEntryCount, [&master](int i) { return master.InitPollEntry(i); }};
}

void TKNXMBMASTERPage::ShowPopupMenu()
{
    RunListPopup(*this, Host().DialogParent(), QStringLiteral("KNX_MBMASTER_PopupMenu"), MappingCommands);
}

void TKNXMBMASTERPage::ShowPollPopupMenu()
{
    RunListPopup(*this, Host().DialogParent(), QStringLiteral("KNX_MBMASTER_PopupMenuPoll"), PollCommands);
}

// Builds the cells of one mapping row in column order. The index is not checked, so i must be
// below KnxEntryCount. Loading, adding, copying, pasting and storing all use this text, which
// keeps a row looking the same whichever command wrote it.
QStringList TKNXMBMASTERPage::MappingTexts(const TKNXMBMASTERConverter& master, int i)
{
    const KNXMBMASTERConfigStruct& e = master.KnxEntries[size_t(i)];
    return {TKNXMBMASTERConverter::GroupAddressToStr(e.KNXGroup),
            TKNXMBMASTERConverter::KnxDatatypeToStr(e.KNXDatatype),
            TKNXMBMASTERConverter::KnxDirectionToStr(e.KNXDirection),
            ReportFloatText(e.KNXDelta),
            QString::number(e.KNXInterval),
            QString::number(e.MODBUSUnitID),
            QString::number(int64_t(e.MODBUSRegister) + 1),
            TKNXMBMASTERConverter::ModbusDatatypeToStr(e.MODBUSDatatype),
            ReportFloatText(e.Factor),
            e.Comment};
}

// Builds the cells of one poll row; i must be below PollEntryCount. Start is shown one higher than
// it is stored, as with the mapping registers, while Length and the remaining numbers appear as
// they are.
QStringList TKNXMBMASTERPage::PollTexts(const TKNXMBMASTERConverter& master, int i)
{
    const KNXMBMASTERPollConfigStruct& e = master.PollEntries[size_t(i)];
    return {QString::number(e.UnitID),
            TKNXMBMASTERConverter::TriggerToStr(e.Trigger),
            TKNXMBMASTERConverter::CommandToStr(e.Command),
            QString::number(int64_t(e.Start) + 1),
            QString::number(e.Length),
            QString::number(e.Timeout),
            QString::number(e.Repeats),
            QString::number(e.Pause),
            e.Comment};
}

// Reloads the whole page from the converter. Besides showing the page it serves insert, move and
// upload, where more than one row may have changed. It closes the editor, so text typed there
// without OK is not stored. The lists are emptied before the converter is looked up, which leaves
// them empty when there is none.
void TKNXMBMASTERPage::tsKNXMBMASTERShow()
{
    Host().SetProjectActions(false, true);
    KNX_MBMASTEREditPanel->hide();
    KnxList->Clear();
    PollRows->Clear();
    TKNXMBMASTERConverter* master = Master();
    if (!master)
        return;
    // The gateway's speed has no control here: address, parity and stop bits only.
    ModbusCombo(TModbusKind::Adr)->setCurrentIndex(master->GetMasterAddress() - 1);
    // Parity and stop bits are stored in the converter's own form and translated to a combo box
    // index by helper functions, whereas the address above needs just one subtracted: address 1 is
    // item 0.
    ModbusCombo(TModbusKind::Pa)->setCurrentIndex(ModbusParityIndex(master->ModbusParity));
    ModbusCombo(TModbusKind::St)->setCurrentIndex(ModbusStopsIndex(master->ModbusTwoStopBits));
    tbKNX_MBMASTERAddress->setText(master->PhysicalAddressToStr());
    for (int i = 0; i < master->KnxEntryCount; ++i)
        KnxList->AppendRow(MappingTexts(*master, i));
    // The stripes are set once after the rows are in place, not after each appended row.
    KnxList->SetStripes();
    for (int i = 0; i < master->PollEntryCount; ++i)
        PollRows->AppendRow(PollTexts(*master, i));
    PollRows->SetStripes();
}

// ---- mapping list ------------------------------------------------------------------------------

void TKNXMBMASTERPage::Addentry1Click()
{
    TKNXMBMASTERConverter* master = Master();
    // A full table ends the command silently, without a message.
    if (!master || master->KnxEntryCount >= TKNXMBMASTERConverter::MaxKnxEntries())
        return;
    const int at = master->KnxEntryCount;
    // The first entry has no predecessor whose registers could push it past the limit, so the
    // check starts with the second. With three entries present, at is 3 and the register after
    // entry 2 has to fit.
    if (at > 0 && !RegisterFits(Host().DialogParent(), master->RegisterAfterEntry(at - 1), at))
        return;
    // InitKnxEntry returns the index it has set up. The row is appended just when that index is
    // the expected one, because row numbers are used directly as entry indexes and the list must
    // not get ahead of the converter.
    if (master->InitKnxEntry(at) == at)
        KnxList->AppendRow(MappingTexts(*master, at));
    KnxList->SetStripes();
}

// Inserts behind the selected position, so for p = 4 the register check is made for the new
// position 5. The register that follows entry p must still fit, otherwise the insertion is
// refused. The entries behind the new one move, hence the full reload instead of a single new row.
void TKNXMBMASTERPage::Insertentry1Click()
{
    TKNXMBMASTERConverter* master = Master();
    if (!master)
        return;
    InsertBehindSelected(Mapping(*master), SelectedRows(_KNX_MBMASTERList), [&](int p) {
        return RegisterFits(Host().DialogParent(), master->RegisterAfterEntry(p), p + 1);
    });
    tsKNXMBMASTERShow();
}

// Appends copies of the selected entries. The callback adjusts a copy before it is kept: it gets
// the register following entry p and the next KNX group, so a copy does not simply repeat the
// addresses of its source.
void TKNXMBMASTERPage::Copyentry1Click()
{
    TKNXMBMASTERConverter* master = Master();
    if (!master)
        return;
    AppendCopies<KNXMBMASTERConfigStruct>(
        Mapping(*master), *KnxList, SelectedRows(_KNX_MBMASTERList),
        [&](KNXMBMASTERConfigStruct& copy, int p) {
            const int64_t reg = master->RegisterAfterEntry(p);
            // Both limits are tested before the copy is touched. The group is widened to 64 bits
            // before 1 is added, so the test sees the true next number even at the top of the
            // 32-bit range.
            if (!RegisterFits(Host().DialogParent(), reg, p) || !KnxGroupFits(Host().DialogParent(), int64_t(copy.KNXGroup) + 1, p))
                return false;
            copy.MODBUSRegister = int32_t(reg);
            ++copy.KNXGroup;
            return true;
        },
        [&](int at) { return MappingTexts(*master, at); });
}

// List row and converter entry have to go together, because a row number is the index of its
// entry. The helper removes the rows and calls back to delete the matching entries.
void TKNXMBMASTERPage::Deleteselectedentries1Click()
{
    if (TKNXMBMASTERConverter* master = Master())
        DeleteSelectedRows(SelectedRows(_KNX_MBMASTERList), *KnxList, [master](int p) { master->DeleteKnxEntry(p); });
}

void TKNXMBMASTERPage::Clearcompletelist1Click()
{
    if (TKNXMBMASTERConverter* master = Master())
        ClearAllRows(Host().DialogParent(), *KnxList,
                     QStringLiteral("Do you really want to delete the complete KNX configuration in the list ?"),
                     QStringLiteral("DELETE COMPLETE CONFIGURATION"), [master](int p) { master->DeleteKnxEntry(p); });
}

// Supplies RenumberSelected with the four things it needs for a row: its present register, how
// many registers it occupies, the limit check for a proposed register and the store. The count
// matters because an entry can take more than one register, so the numbers do not simply rise by
// one.
void TKNXMBMASTERPage::RenumberMODBUSregisters1Click()
{
    TKNXMBMASTERConverter* master = Master();
    if (!master)
        return;
    RenumberSelected(
        SelectedRows(_KNX_MBMASTERList), [master](int p) { return int64_t(std::as_const(master->KnxEntries)[size_t(p)].MODBUSRegister); },
        [master](int p) { return int64_t(master->RegisterCountOfEntry(p)); },
        [this](int64_t next, int p) { return RegisterFits(Host().DialogParent(), next, p); },
        [&](int p, int64_t reg) {
            // The entry and its cell are updated together, since no reload follows. The entry gets
            // the zero-based number and the cell the number plus one.
            master->KnxEntries[size_t(p)].MODBUSRegister = int32_t(reg);
            KnxList->SetCell(p, RegisterColumn, QString::number(reg + 1));
        });
}

// Works like the register renumbering, but an entry always counts as one group, so the step is
// fixed at 1. The group is in column 0 of the mapping list.
void TKNXMBMASTERPage::RenumberKNXgroups1Click()
{
    TKNXMBMASTERConverter* master = Master();
    if (!master)
        return;
    RenumberSelected(
        SelectedRows(_KNX_MBMASTERList), [master](int p) { return int64_t(std::as_const(master->KnxEntries)[size_t(p)].KNXGroup); },
        [](int) { return int64_t(1); }, [this](int64_t next, int p) { return KnxGroupFits(Host().DialogParent(), next, p); },
        [&](int p, int64_t group) {
            master->KnxEntries[size_t(p)].KNXGroup = int32_t(group);
            KnxList->SetCell(p, 0, TKNXMBMASTERConverter::GroupAddressToStr(int32_t(group)));
        });
}

// Shared by both sort commands, which differ in the comparison and the question asked. The
// comparison is a plain function pointer, so a lambda passed here must not capture anything. It
// should be a strict "less than": entries with equal keys then do not count as out of order.
void TKNXMBMASTERPage::SortMappingBy(bool (*before)(const KNXMBMASTERConfigStruct&, const KNXMBMASTERConfigStruct&),
                                     const QString& text, const QString& caption)
{
    TKNXMBMASTERConverter* master = Master();
    if (!master)
        return;
    SortRows(
        Host().DialogParent(), *KnxList, master->KnxEntryCount, text, caption,
        [&](int j, int i) { return before(std::as_const(master->KnxEntries)[size_t(j)], std::as_const(master->KnxEntries)[size_t(i)]); },
        [master](int i, int j) { std::swap(master->KnxEntries[size_t(i)], master->KnxEntries[size_t(j)]); });
}

void TKNXMBMASTERPage::SortMODBUSregister1Click()
{
    SortMappingBy([](const KNXMBMASTERConfigStruct& a, const KNXMBMASTERConfigStruct& b) { return a.MODBUSRegister < b.MODBUSRegister; },
                  QStringLiteral("Do you really want to sort the list with MODBUS Registers as sort index ?"),
                  QStringLiteral("SORT LIST MODBUS REGISTERS"));
}

void TKNXMBMASTERPage::SortKNXgroup1Click()
{
    // Groups are compared as unsigned numbers, so a negative stored value sorts behind the valid
    // ones instead of in front: -1 compares as 4294967295.
    SortMappingBy(
        [](const KNXMBMASTERConfigStruct& a, const KNXMBMASTERConfigStruct& b) { return uint32_t(a.KNXGroup) < uint32_t(b.KNXGroup); },
        QStringLiteral("Do you really want to sort the list with KNX groups as sort index ?"), QStringLiteral("SORT LIST KNX GROUPS"));
}

// An entry matches when the wanted register lies anywhere in the span it occupies, not just at its
// start. An entry stored at register 10 that takes two registers matches 10 and 11, but not 12.
void TKNXMBMASTERPage::FindMODBUSregister1Click()
{
    TKNXMBMASTERConverter* master = Master();
    if (!master)
        return;
    FindRegisterCommand(Host().DialogParent(), _KNX_MBMASTERList, [master](int row, int a) {
        const int32_t reg = std::as_const(master->KnxEntries)[size_t(row)].MODBUSRegister;
        return row < master->KnxEntryCount && reg <= a && a < reg + master->RegisterCountOfEntry(row);
    });
}

void TKNXMBMASTERPage::FindKNXGroup1Click()
{
    TKNXMBMASTERConverter* master = Master();
    if (!master)
        return;
    const QString answer = AskFindText(Host().DialogParent(), QStringLiteral("Search for KNX group"),
                                       QStringLiteral("Enter a KNX group between 0.0.0 and 31.7.255"));
    // An empty or malformed answer ends the search without a message and leaves the selection
    // alone. The test has to come before ParseGroupAddress, which is then called with a valid
    // address only.
    if (answer.isEmpty() || !TKNXMBMASTERConverter::IsValidGroupAddress(answer))
        return;
    const int32_t group = TKNXMBMASTERConverter::ParseGroupAddress(answer);
    SelectMatchingRows(_KNX_MBMASTERList,
                       [&](int row) { return row < master->KnxEntryCount && std::as_const(master->KnxEntries)[size_t(row)].KNXGroup == group; });
}

// A row without an entry behind it counts as having an empty comment, so the entries are not read
// past their count.
void TKNXMBMASTERPage::Findcomment1Click()
{
    if (TKNXMBMASTERConverter* master = Master())
        FindCommentCommand(Host().DialogParent(), _KNX_MBMASTERList, [master](int row) {
            return row < master->KnxEntryCount ? std::as_const(master->KnxEntries)[size_t(row)].Comment : QString();
        });
}

// Moves the first selected entry by one position, even when several rows are selected. The move is
// made in the converter's table, and the reload brings the rows into line with it.
void TKNXMBMASTERPage::Moveentryup2Click()
{
    if (TKNXMBMASTERConverter* master = Master())
        MoveFirstSelected(Mapping(*master), SelectedRows(_KNX_MBMASTERList), -1);
    tsKNXMBMASTERShow();
}

void TKNXMBMASTERPage::Moveentrydown2Click()
{
    if (TKNXMBMASTERConverter* master = Master())
        MoveFirstSelected(Mapping(*master), SelectedRows(_KNX_MBMASTERList), +1);
    tsKNXMBMASTERShow();
}

namespace {

// Used by both lists, so the limits of 0 and 255 apply to mapping and poll entries alike. An empty
// result means there is no answer to store.
std::optional<int> AskUnitId(QWidget* parent)
{
    return AskInteger(parent, QStringLiteral("Enter new UnitID"), QStringLiteral("Enter a UnitID between 0 and 255"), 0, 255);
}

// Both lists change the unit id the same way: one question, then every selected row that holds
// an entry takes the answer.
void ChangeUnitIdOfSelected(QWidget* parent, const QAbstractItemView* view, int count, const std::function<void(int, int)>& store)
{
    const std::optional<int> unit = AskUnitId(parent);
    if (!unit)
        return;
    // The count keeps the store callback from being called with a row that has no entry. The
    // callback is expected to update both the entry and its cell, because nothing is reloaded
    // afterwards.
    for (int p : SelectedRows(view))
        if (p < count)
            store(p, *unit);
}

} // namespace

void TKNXMBMASTERPage::ChangeUnitID1Click()
{
    if (TKNXMBMASTERConverter* master = Master())
        ChangeUnitIdOfSelected(Host().DialogParent(), _KNX_MBMASTERList, master->KnxEntryCount, [&](int p, int unit) {
            master->KnxEntries[size_t(p)].MODBUSUnitID = unit;
            KnxList->SetCell(p, UnitColumn, QString::number(unit));
        });
}

void TKNXMBMASTERPage::CopytoClipboard3Click()
{
    TKNXMBMASTERConverter* master = Master();
    if (!master || !KnxMbMasterTableClipboard)
        return;
    // Mapping and poll entries share one clipboard converter, so this mark records which of its
    // two tables was filled last. The paste commands compare it with their own kind and refuse the
    // other.
    ListClipboardKind = ListClipboardKnxMbMasterKnx;
    CopyToClipboard(Mapping(*master), Mapping(*KnxMbMasterTableClipboard), SelectedRows(_KNX_MBMASTERList));
}

void TKNXMBMASTERPage::Pastefromclipboard3Click()
{
    TKNXMBMASTERConverter* master = Master();
    if (!master || !KnxMbMasterTableClipboard || ListClipboardKind != ListClipboardKnxMbMasterKnx)
        return;
    // A pasted entry does not keep its copied register. It is renumbered to follow the entry in
    // front of its new position, and the paste is refused if that register does not fit. The
    // callback leaves the KNX group as it was copied, unlike Copyentry1Click, which raises it by
    // one.
    PasteFromClipboard<KNXMBMASTERConfigStruct>(
        Mapping(*master), *KnxList, Mapping(*KnxMbMasterTableClipboard),
        [&](KNXMBMASTERConfigStruct& entry, int at) {
            const int64_t reg = master->RegisterAfterEntry(at - 1);
            if (!RegisterFits(Host().DialogParent(), reg, at))
                return false;
            entry.MODBUSRegister = int32_t(reg);
            return true;
        },
        [&](int at) { return MappingTexts(*master, at); });
}

// ---- the shared editor -------------------------------------------------------------------------

void TKNXMBMASTERPage::_KNX_MBMASTERListDblClick()
{
    // In test mode the same gesture writes a value to the selected registers instead of opening
    // the editor, so configuration and live writing do not mix.
    if (Host().IsTestModeOn())
        SetNewValues();
    else
        OpenMappingEditor();
}

// Fills the editor from the selected mapping entries. The panel is hidden first and shown again
// just when a selected row has an entry, so an empty selection leaves it closed. Switching the
// groups also tells OK that mapping entries are being edited.
void TKNXMBMASTERPage::OpenMappingEditor()
{
    KNX_MBMASTEREditPanel->hide();
    KNXMBMASTERGroupMODBUS->show();
    KNXMBMASTERGroupKNX->show();
    KNXMBMASTERGroupMBPoll->hide();
    TKNXMBMASTERConverter* master = Master();
    if (!master)
        return;
    // With several rows selected, each pass overwrites the fields, and the last entry visited is
    // the one shown. OK nevertheless writes the fields to all selected entries.
    for (int p : SelectedRows(_KNX_MBMASTERList)) {
        if (p >= master->KnxEntryCount)
            continue;
        const KNXMBMASTERConfigStruct& e = std::as_const(master->KnxEntries)[size_t(p)];
        KNX_MBMASTEREditPanel->show();
        KNX_MODBUS_MBMASTER_Register->setText(QString::number(int64_t(e.MODBUSRegister) + 1));
        ShowListCode(KNX_MODBUS_MBMASTER_Datatype, e.MODBUSDatatype);
        KNX_MODBUS_MBMASTER_KNXGroup->setText(TKNXMBMASTERConverter::GroupAddressToStr(e.KNXGroup));
        ShowListCode(KNX_MODBUS_MBMASTER_KNXDatatype, e.KNXDatatype);
        ShowListCode(KNX_MODBUS_MBMASTER_KNXDirection, e.KNXDirection);
        KNX_MODBUS_MBMASTER_KNXDelta->setText(ReportFloatText(e.KNXDelta));
        KNX_MODBUS_MBMASTER_Factor->setText(ReportFloatText(e.Factor));
        KNX_MODBUS_MBMASTER_KNXInterval->setText(QString::number(e.KNXInterval));
        KNX_MODBUS_MBMASTER_UnitID->setText(QString::number(e.MODBUSUnitID));
        KNX_MODBUS_MBMASTER_Comment->setText(e.Comment);
    }
}

// The poll counterpart of OpenMappingEditor, with the same handling of several selected rows. Poll
// entries have no live value to write, so in test mode the command simply ends. Hiding the two
// mapping groups and showing the poll group directs OK to StorePoll.
void TKNXMBMASTERPage::Editentry2Click()
{
    if (Host().IsTestModeOn())
        return;
    KNX_MBMASTEREditPanel->hide();
    KNXMBMASTERGroupMODBUS->hide();
    KNXMBMASTERGroupKNX->hide();
    KNXMBMASTERGroupMBPoll->show();
    TKNXMBMASTERConverter* master = Master();
    if (!master)
        return;
    for (int p : SelectedRows(_KNX_MBMASTERPollList)) {
        if (p >= master->PollEntryCount)
            continue;
        const KNXMBMASTERPollConfigStruct& e = std::as_const(master->PollEntries)[size_t(p)];
        KNX_MBMASTEREditPanel->show();
        KNXMBMASTERPollUnitID->setText(QString::number(e.UnitID));
        ShowListCode(KNXMBMASTERPollTrigger, e.Trigger);
        ShowListCode(KNXMBMASTERPollCommand, e.Command);
        KNXMBMASTERPollStart->setText(QString::number(int64_t(e.Start) + 1));
        KNXMBMASTERPollLength->setText(QString::number(e.Length));
        KNXMBMASTERPollPause->setText(QString::number(e.Pause));
        KNXMBMASTERPollTimeout->setText(QString::number(e.Timeout));
        KNXMBMASTERPollRepeats->setText(QString::number(e.Repeats));
        KNXMBMASTERPollComment->setText(e.Comment);
    }
}

void TKNXMBMASTERPage::KNX_MBMASTEREditOKClick()
{
    TKNXMBMASTERConverter* master = Master();
    if (!master)
        return;
    // isHidden reports the group's own flag, set by the edit commands. isVisible would not do as
    // well, because it also depends on the panel and page around the group being shown.
    if (KNXMBMASTERGroupMBPoll->isHidden())
        StoreMapping(*master);
    else
        StorePoll(*master);
}

namespace {

// One checked field of the editor: the number, the range it has to lie in and the correction
// (message, caption, value stored instead) when it does not.
struct TCheckedField {
    int64_t Value;
    // First and Last both belong to the range. For registers the limits are zero-based while the
    // message speaks in the numbers the user sees: 0 to 65535 here, 1 to 65536 in the text.
    int64_t First;
    int64_t Last;
    const char* Message;
    const char* Caption;
    // Stored as it stands, without being checked itself, so it has to lie within the range. For a
    // register it is the zero-based value: 0 appears in the list as 1.
    int64_t Corrected;
};

// Checks the editor's fields one by one. A field out of range is reported and replaced by its
// correction, and the editor then stays open so the user sees what was changed.
class TFieldChecker {
public:
    explicit TFieldChecker(QWidget* parent) : Parent(parent) {}

    int32_t operator()(const TCheckedField& field)
    {
        // The comparison is made in 64 bits and the narrowing comes after it. Otherwise a typed
        // 4294967297 would wrap to 1 and pass as a valid number.
        if (field.Value >= field.First && field.Value <= field.Last)
            return int32_t(field.Value);
        Report(QLatin1String(field.Message), QLatin1String(field.Caption));
        return int32_t(field.Corrected);
    }

    // Open to callers as well, for a field that is not a plain number: StoreMapping uses it for
    // the group address.
    void Report(const QString& message, const QString& caption)
    {
        ShowErrorBox(Parent, message, caption);
        Corrected = true;
    }

    // Once set it stays set, so one correction in any row keeps the editor open. Each press of OK
    // creates a new checker and starts from false again.
    bool Corrected = false;

private:
    QWidget* Parent;
};

} // namespace

// Writes the editor's fields to the mapping entries selected when OK is pressed, not to those
// selected when the editor was opened. All of them receive the same values, including the same
// register and group.
void TKNXMBMASTERPage::StoreMapping(TKNXMBMASTERConverter& master)
{
    // Every number is read before anything is stored: a bad delta or factor leaves all entries
    // as they were.
    const double delta = StrToFloat(KNX_MODBUS_MBMASTER_KNXDelta->text());
    const double factor = StrToFloat(KNX_MODBUS_MBMASTER_Factor->text());
    const QString groupText = KNX_MODBUS_MBMASTER_KNXGroup->text();
    const bool groupValid = TKNXMBMASTERConverter::IsValidGroupAddress(groupText);
    // An address that cannot be used becomes 0, shown as 0.0.0. The report waits until an entry is
    // actually about to be changed, so with no usable row selected there is no message.
    const int32_t group = groupValid ? TKNXMBMASTERConverter::ParseGroupAddress(groupText) : 0;
    const TCheckedField interval{DecimalField(KNX_MODBUS_MBMASTER_KNXInterval), 0, 86400,
                                 "INTERVAL must be between 0 and 86400! Automatic adjust to 0!", "INTERVAL ERROR", 0};
    const TCheckedField unit{DecimalField(KNX_MODBUS_MBMASTER_UnitID), 0, 255,
                             "UNIT ID must be between 0 and 255! Automatic adjust to 0!", "UNIT ID ERROR", 0};
    // The typed number is lowered by one before the check. So 1 becomes 0 and 65536 becomes 65535,
    // both valid, while an empty field counts as 0, becomes -1 and is reported.
    const TCheckedField reg{DecimalField(KNX_MODBUS_MBMASTER_Register) - 1, 0, 65535,
                            "REGISTER must be between 1 and 65536! Automatic adjust to 1!", "REGISTER ERROR", 0};
    TFieldChecker checked(Host().DialogParent());
    for (int p : SelectedRows(_KNX_MBMASTERList)) {
        if (p >= master.KnxEntryCount)
            continue;
        KNXMBMASTERConfigStruct& e = master.KnxEntries[size_t(p)];
        // Group, interval, unit and register are checked again for each entry, so a wrong unit ID
        // with three rows selected brings up three message boxes.
        if (!groupValid)
            checked.Report(QStringLiteral("KNX GROUP must be between 0.0.0 and 31.7.255! Automatic adjust to 0.0.0!"),
                           QStringLiteral("KNX GROUP ERROR"));
        e.KNXGroup = group;
        e.KNXDatatype = uint8_t(ListCode(KNX_MODBUS_MBMASTER_KNXDatatype, e.KNXDatatype));
        e.KNXDirection = uint8_t(ListCode(KNX_MODBUS_MBMASTER_KNXDirection, e.KNXDirection));
        e.KNXDelta = delta;
        e.KNXInterval = checked(interval);
        e.MODBUSUnitID = checked(unit);
        e.MODBUSRegister = checked(reg);
        e.MODBUSDatatype = uint8_t(ListCode(KNX_MODBUS_MBMASTER_Datatype, e.MODBUSDatatype));
        e.Factor = factor;
        e.Comment = KNX_MODBUS_MBMASTER_Comment->text();
        // The row is rebuilt from the stored entry and not from the fields, so it shows corrected
        // values where a correction was made.
        KnxList->SetRow(p, MappingTexts(master, p));
    }
    // Closing depends on the whole run. If anything was corrected the panel stays open; the
    // entries have been stored by then, and the fields still hold what was typed.
    if (!checked.Corrected)
        KNX_MBMASTEREditPanel->hide();
}

void TKNXMBMASTERPage::StorePoll(TKNXMBMASTERConverter& master)
{
    // The loop below picks these by position: unit, start, length, timeout, repeats, pause. A
    // field added in the middle shifts the indexes after it. An empty field counts as 0, which is
    // reported for unit, length and timeout because they start at 1, but is accepted for repeats
    // and pause.
    const TCheckedField fields[] = {
        {DecimalField(KNXMBMASTERPollUnitID), 1, 255, "UnitID must be between 1 and 255! Automatic adjust to 1!", "UNITID ERROR", 1},
        {DecimalField(KNXMBMASTERPollStart) - 1, 0, 65535, "Start must be between 1 and 65536! Automatic adjust to 1!",
         "START ERROR", 0},
        {DecimalField(KNXMBMASTERPollLength), 1, 250, "Length must be between 1 and 250! Automatic adjust to 1!", "LENGTH ERROR", 1},
        {DecimalField(KNXMBMASTERPollTimeout), 1, 10000, "Timeout must be between 1 and 10000! Automatic adjust to 1!",
         "TIMEOUT ERROR", 1},
        {DecimalField(KNXMBMASTERPollRepeats), 0, 10, "Repeats must be between 0 and 10! Automatic adjust to 0!", "REPEATS ERROR", 0},
        {DecimalField(KNXMBMASTERPollPause), 0, 10000, "Pause must be between 0 and 10000! Automatic adjust to 0!", "PAUSE ERROR", 0},
    };
    TFieldChecker checked(Host().DialogParent());
    for (int p : SelectedRows(_KNX_MBMASTERPollList)) {
        if (p >= master.PollEntryCount)
            continue;
        KNXMBMASTERPollConfigStruct& e = master.PollEntries[size_t(p)];
        e.UnitID = checked(fields[0]);
        e.Trigger = uint8_t(ListCode(KNXMBMASTERPollTrigger, e.Trigger));
        e.Command = uint8_t(ListCode(KNXMBMASTERPollCommand, e.Command));
        // Start was already lowered by one when the field was read, so the checked value is stored
        // directly. PollTexts adds the one again for the list.
        e.Start = checked(fields[1]);
        e.Length = checked(fields[2]);
        e.Timeout = checked(fields[3]);
        e.Repeats = checked(fields[4]);
        e.Pause = checked(fields[5]);
        e.Comment = KNXMBMASTERPollComment->text();
        PollRows->SetRow(p, PollTexts(master, p));
    }
    if (!checked.Corrected)
        KNX_MBMASTEREditPanel->hide();
}

// Nothing is written before OK, so closing the panel is all it takes to discard the input.
void TKNXMBMASTERPage::KNX_MBMASTEREditCANCELClick() { KNX_MBMASTEREditPanel->hide(); }

// A test-mode write into the gateway's own registers of the selected mapping entries.
void TKNXMBMASTERPage::SetNewValues()
{
    // A named local, so the hold lasts until the method returns and covers the whole command,
    // including the writes. Without a name it would end on this same line.
    TUserActionHold hold;
    KNX_MBMASTEREditPanel->hide();
    TKNXMBMASTERConverter* master = Master();
    if (!master)
        return;
    // Gives the register number as the user knows it, for messages. It reads the entry directly,
    // so p must be a valid index.
    const auto registerText = [master](int p) { return QString::number(int64_t(std::as_const(master->KnxEntries)[size_t(p)].MODBUSRegister) + 1); };
    // The four callbacks tell the shared command which entries may be written, how to check a
    // typed text, how to write it and what to call the register.
    SetNewValuesCommand(Host().DialogParent(), SelectedRows(_KNX_MBMASTERList), master->KnxEntryCount,
                        {[master](int p) {
                             const KNXMBMASTERConfigStruct& e = std::as_const(master->KnxEntries)[size_t(p)];
                             // Both conditions have to hold: a direction code of 2 or 3, and a
                             // datatype code from 2 to 11. An entry with direction 1 is passed
                             // over whatever its datatype.
                             return (e.KNXDirection == 2 || e.KNXDirection == 3) && e.MODBUSDatatype >= 2 && e.MODBUSDatatype <= 11;
                         },
                         [master](int p, const QString& text) { master->CheckEntryValue(p, text); },
                         [master, registerText](int p, const QString& text) {
                             // A failed write is reported with the register's visible number in
                             // place of the original error text: for an entry stored at 99 the
                             // message names register 100.
                             try {
                                 master->WriteEntryValue(p, text);
                             } catch (const std::exception&) {
                                 throw Exception(QStringLiteral("Could not write to register %1!").arg(registerText(p)));
                             }
                         },
                         registerText});
}

// ---- poll list ---------------------------------------------------------------------------------

void TKNXMBMASTERPage::Addentry2Click()
{
    TKNXMBMASTERConverter* master = Master();
    // Poll entries do not continue each other's register range, so the table's size is the one
    // limit here and no register check follows as in the mapping list.
    if (!master || master->PollEntryCount >= TKNXMBMASTERConverter::MaxPollEntries())
        return;
    const int at = master->PollEntryCount;
    // As in the mapping list, the row is added just when the entry was set up at the expected
    // index, so that row and entry numbers stay equal.
    if (master->InitPollEntry(at) == at)
        PollRows->AppendRow(PollTexts(*master, at));
    PollRows->SetStripes();
}

void TKNXMBMASTERPage::Insertentry2Click()
{
    // The callback accepts every position, because a poll entry's start does not depend on the
    // entry before it. The reload after it runs in either case and shows an empty page when there
    // is no converter.
    if (TKNXMBMASTERConverter* master = Master())
        InsertBehindSelected(Polls(*master), SelectedRows(_KNX_MBMASTERPollList), [](int) { return true; });
    tsKNXMBMASTERShow();
}

void TKNXMBMASTERPage::Copyentry2Click()
{
    TKNXMBMASTERConverter* master = Master();
    if (!master)
        return;
    // The copies stay exact, start address and unit included; the callback neither changes nor
    // refuses one.
    AppendCopies<KNXMBMASTERPollConfigStruct>(
        Polls(*master), *PollRows, SelectedRows(_KNX_MBMASTERPollList), [](KNXMBMASTERPollConfigStruct&, int) { return true; },
        [&](int at) { return PollTexts(*master, at); });
}

void TKNXMBMASTERPage::Deleteselectedentries2Click()
{
    if (TKNXMBMASTERConverter* master = Master())
        DeleteSelectedRows(SelectedRows(_KNX_MBMASTERPollList), *PollRows, [master](int p) { master->DeletePollEntry(p); });
}

void TKNXMBMASTERPage::Clearcompletelist2Click()
{
    if (TKNXMBMASTERConverter* master = Master())
        ClearAllRows(Host().DialogParent(), *PollRows,
                     QStringLiteral("Do you really want to delete the complete KNX polling configuration  in the list ?"),
                     QStringLiteral("DELETE COMPLETE POLLING CONFIGURATION"), [master](int p) { master->DeletePollEntry(p); });
}

void TKNXMBMASTERPage::Moveentryup1Click()
{
    // The same single-step move as in the mapping list, on the poll table. The reload also closes
    // an open editor.
    if (TKNXMBMASTERConverter* master = Master())
        MoveFirstSelected(Polls(*master), SelectedRows(_KNX_MBMASTERPollList), -1);
    tsKNXMBMASTERShow();
}

void TKNXMBMASTERPage::MOveEntrydown1Click()
{
    if (TKNXMBMASTERConverter* master = Master())
        MoveFirstSelected(Polls(*master), SelectedRows(_KNX_MBMASTERPollList), +1);
    tsKNXMBMASTERShow();
}

void TKNXMBMASTERPage::ChangeUnitID2Click()
{
    if (TKNXMBMASTERConverter* master = Master())
        ChangeUnitIdOfSelected(Host().DialogParent(), _KNX_MBMASTERPollList, master->PollEntryCount, [&](int p, int unit) {
            // The unit ID is in column 0 of the poll list, whereas the mapping list has it in
            // UnitColumn.
            master->PollEntries[size_t(p)].UnitID = unit;
            PollRows->SetCell(p, 0, QString::number(unit));
        });
}

void TKNXMBMASTERPage::Copytoclipboard4Click()
{
    TKNXMBMASTERConverter* master = Master();
    if (!master || !KnxMbMasterTableClipboard)
        return;
    // Marks the shared clipboard as holding poll entries. From here on Pastefromclipboard3Click
    // refuses to paste until mapping entries are copied again.
    ListClipboardKind = ListClipboardKnxMbMasterModbus;
    CopyToClipboard(Polls(*master), Polls(*KnxMbMasterTableClipboard), SelectedRows(_KNX_MBMASTERPollList));
}

void TKNXMBMASTERPage::Pastefromclipboard4Click()
{
    TKNXMBMASTERConverter* master = Master();
    // Checks the mark as well as the clipboard itself: after mapping entries were copied, the poll
    // table could still hold entries from an earlier copy.
    if (!master || !KnxMbMasterTableClipboard || ListClipboardKind != ListClipboardKnxMbMasterModbus)
        return;
    PasteFromClipboard<KNXMBMASTERPollConfigStruct>(
        Polls(*master), *PollRows, Polls(*KnxMbMasterTableClipboard), [](KNXMBMASTERPollConfigStruct&, int) { return true; },
        [&](int at) { return PollTexts(*master, at); });
}

// The page reload is handed over as a callback, so the shared upload command can refresh both
// lists and the connection settings without knowing this page.
void TKNXMBMASTERPage::actKNXMBMASTERUploadExecute() { RunUploadCommand(Host(), [this] { tsKNXMBMASTERShow(); }); }
