/*
 * Builds and serves two pages, one for an EIB gateway and one for a single group of such a
 * gateway. Showing a page looks up the selected object and copies its state into the controls;
 * leaving an edit or picking a datatype writes back at once, without an OK step. Each handler
 * looks the object up again, so a page holds no pointer to it between events. A value the object
 * refuses arrives as an exception, after which the control is set back to what the object holds.
 * The history grid is filled from outside through ReadEibHistory and emptied whenever the gateway
 * page is shown.
 */
#include "knx/ui/Eibpage.h"

#include "catalogue/Reconst.h"
#include "comm/ui/Commandkit.h"
#include "comm/ui/Entryfields.h"
#include "comm/ui/Frametestbench.h"
#include "knx/Eibconverter.h"
#include "knx/ui/Eibimportdialog.h"
#include "platform/Exception.h"
#include "platform/Numbertext.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Plainlabel.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An unchecked cast: the caller must already know that the converter is an EIB gateway, as the
// pages do for a converter they get from OwnConverter.
TEibConverter& As(TBaseConverter& converter) { return static_cast<TEibConverter&>(converter); }

// Only the address has a setter here. It stores the low 8 bits of the number, so v has to be a
// valid address before it arrives.
constexpr TModbusSettings kEibSettings = {
    "Eib", "Changing modbus address", nullptr,
    [](TBaseConverter& c, int v) { As(c).ModbusAddress = uint8_t(v); },
    nullptr, nullptr, nullptr,
};

constexpr int HistoryRows = 17;   // the captions and 16 entries

constexpr char HeaderBarStyle[] = "background: black; color: white; font-weight: bold; padding: 3px;";

// A header bar over a part of a page.
QLabel* HeaderBar(QWidget* parent, const char* name, const QString& text)
{
    auto* bar = new QLabel(text, parent);
    bar->setObjectName(QLatin1String(name));
    bar->setStyleSheet(QLatin1String(HeaderBarStyle));
    return bar;
}

} // namespace

// ---- gateway -----------------------------------------------------------------------------------

TConverterFamilyPage* TEibPage::Create(TPageHost& host, QWidget* parent) { return new TEibPage(host, parent); }

// Lays out the page from top to bottom: address form, import command, then test bench and history.
// No gateway is read here; tsEibShow puts its values in, so the page can be built before anything
// is selected.
TEibPage::TEibPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("tsEib"), &kEibSettings, parent)
{
    // The gateway keeps only its address, labelled in full beside the physical address.
    ModbusLabel(TModbusKind::Adr)->setText(QStringLiteral("Modbus address:"));
    auto* form = new QFormLayout;
    txtEibPhysicalAdr = AddEdit(widget(), "txtEibPhysicalAdr");
    // The edit passes itself along because ConverterChangeOnExit ignores any sender other than
    // this one.
    OnExit(txtEibPhysicalAdr, [this] { ConverterChangeOnExit(txtEibPhysicalAdr); });
    form->addRow(QStringLiteral("Physical EIB address:"), txtEibPhysicalAdr);
    Content()->addLayout(form);

    EibConverterToolBar = AddCommandBar(widget(), QStringLiteral("EibConverterToolBar"));
    actEibImport = AddCommand("actEibImport", QStringLiteral("Import from ETS3"),
                              QStringLiteral("Imports group addresses from ETS export file"));
    actEibImport->setProperty("category", QStringLiteral("EibConverter"));
    EibConverterToolBar->addAction(actEibImport);
    connect(actEibImport, &QAction::triggered, this, [this] { Run([this] { actEibImportExecute(); }); });
    Content()->addWidget(EibConverterToolBar);

    // The bench and the history panel start as children of the page widget; the splitter becomes
    // their parent when they are added to it below.
    EibTestBench = new TfrmTestBench(widget());
    EibTestBench->setObjectName(QStringLiteral("EibTestBench"));

    auto* history = new QWidget(widget());
    auto* historyLayout = new QVBoxLayout(history);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyLayout->setSpacing(0);
    EibHistoryCaption = HeaderBar(history, "EibHistoryCaption", QStringLiteral("History"));
    // Both headers are hidden and row 0 carries the captions instead. Entry n therefore sits in
    // row n, and a loop that writes entries has to start at row 1.
    EibHistoryGrid = new QTableWidget(HistoryRows, 3, history);
    EibHistoryGrid->setObjectName(QStringLiteral("EibHistoryGrid"));
    EibHistoryGrid->horizontalHeader()->hide();
    EibHistoryGrid->verticalHeader()->hide();
    EibHistoryGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    EibHistoryGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One line of text plus 6 pixels. With a font 16 pixels high a row takes 22, and the grid's
    // minimum height below comes to 22 * 6 + 4 = 136.
    const int rowHeight = EibHistoryGrid->fontMetrics().height() + 6;
    EibHistoryGrid->verticalHeader()->setMinimumSectionSize(rowHeight);
    EibHistoryGrid->verticalHeader()->setDefaultSectionSize(rowHeight);
    // A few entries at least; the splitter gives the grid the rest of its rows.
    EibHistoryGrid->setMinimumHeight(rowHeight * 6 + 4);
    EibHistoryGrid->setColumnWidth(1, 100);
    EibHistoryGrid->setColumnWidth(2, 200);
    const QStringList captions{QStringLiteral("Nr"), QStringLiteral("Group Address"), QStringLiteral("Value")};
    for (int c = 0; c < 3; ++c)
        EibHistoryGrid->setItem(0, c, new QTableWidgetItem(captions.at(c)));
    // The entry numbers are written once: ClearEibHistoryGrid and ReadEibHistory touch columns 1
    // and 2 only.
    for (int r = 1; r < EibHistoryGrid->rowCount(); ++r)
        EibHistoryGrid->setItem(r, 0, new QTableWidgetItem(QString::number(r)));
    ClearEibHistoryGrid();
    historyLayout->addWidget(EibHistoryCaption);
    historyLayout->addWidget(EibHistoryGrid, 1);

    auto* splitter = new QSplitter(Qt::Vertical, widget());
    // Neither part can be dragged shut, so the minimum heights of bench and grid hold; the equal
    // stretch factors share out any further room evenly.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(EibTestBench);
    splitter->addWidget(history);
    EibTestBench->setMinimumHeight(160);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    Content()->addWidget(splitter, 1);
}

// The cast gives null both when there is no converter and when it is of another type, so callers
// need a single check.
TEibConverter* TEibPage::SelectedGateway()
{
    return dynamic_cast<TEibConverter*>(OwnConverter());
}

// Without a gateway the two address controls keep their contents, but the bench is still bound
// again and the history emptied, so that no telegrams of a gateway shown earlier remain.
void TEibPage::tsEibShow()
{
    Host().SetProjectActions(true, true);
    if (TEibConverter* gateway = SelectedGateway()) {
        // The combo's first item stands for address 1, so address 5 selects index 4. The address
        // is widened to int first: address 0 then gives -1, which means no selection, instead of
        // wrapping to 255.
        ModbusCombo(TModbusKind::Adr)->setCurrentIndex(int(gateway->ModbusAddress) - 1);
        txtEibPhysicalAdr->setText(gateway->PhysicalAddressToStr());
    }
    Host().BindTestBench(EibTestBench);
    ClearEibHistoryGrid();
}

// Gateway and dialog are checked before the file is asked for, so the user does not pick a file
// that nothing could take. An empty file name means the file dialog was cancelled.
void TEibPage::actEibImportExecute()
{
    TEibConverter* gateway = SelectedGateway();
    TwinEibImport* dialog = EibImportWindow();
    if (!gateway || !dialog)
        return;
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Open;
    request.Title = QStringLiteral("Eib group address import");
    request.Filter = QStringLiteral("CSV-File|*.csv");
    request.DefaultExt = QStringLiteral("csv");
    request.FileMustExist = true;
    const QString fileName = ShowFileDialog(Host().DialogParent(), request);
    if (fileName.isEmpty())
        return;
    // Prepare raises when the file cannot be read. The dialog must not open then, so the error is
    // logged and shown and the import ends here.
    try {
        dialog->Prepare(fileName, *gateway);
    } catch (const std::exception& e) {
        LogError(gateway, e);
        ShowErrorBox(Host().DialogParent(), ExceptionText(e), LoadResString(SError));
        return;
    }
    // The result is not looked at: the dialog imports section by section, so groups can have been
    // added even if it was aborted later. The bench is bound again in either case.
    dialog->ShowModal();
    Host().BindTestBench(EibTestBench);
}

// Each cell gets a new item, and the table deletes the one it held before. A pointer taken earlier
// from item() is no longer valid after this.
void TEibPage::ClearEibHistoryGrid()
{
    for (int r = 1; r < EibHistoryGrid->rowCount(); ++r)
        for (int c = 1; c <= 2; ++c)
            EibHistoryGrid->setItem(r, c, new QTableWidgetItem(QString()));
}

void TEibPage::ReadEibHistory(TBaseConverter& converter)
{
    // The lists are indexed by grid row, caption row included, so index n is entry n. They go in
    // holding the texts now shown; an entry the gateway does not fill thus comes back unchanged.
    QStringList addresses, values;
    for (int r = 0; r < EibHistoryGrid->rowCount(); ++r) {
        // A cell that was never set has no item and counts as empty text.
        const QTableWidgetItem* address = EibHistoryGrid->item(r, 1);
        const QTableWidgetItem* value = EibHistoryGrid->item(r, 2);
        addresses << (address ? address->text() : QString());
        values << (value ? value->text() : QString());
    }
    // The lists are changed in place. If the read raises, the loop below is not reached and the
    // grid keeps its old texts.
    As(converter).ReadHistory(addresses, values);
    // Row 0 is skipped to keep the captions. The loop ends at the shorter of grid and address
    // list; values is read with the same index and must be at least as long.
    for (int r = 1; r < EibHistoryGrid->rowCount() && r < addresses.size(); ++r) {
        EibHistoryGrid->setItem(r, 1, new QTableWidgetItem(addresses.at(r)));
        EibHistoryGrid->setItem(r, 2, new QTableWidgetItem(values.at(r)));
    }
}

void TEibPage::ConverterChangeOnExit(QLineEdit* sender)
{
    TBaseConverter* converter = OwnConverter(true);
    if (!converter || sender != txtEibPhysicalAdr)
        return;
    auto& eib = As(*converter);
    // Logged before parsing, so a text the gateway then refuses appears in the log ahead of its
    // error.
    LogText(converter, QStringLiteral("changing eib physical address"), sender->text());
    try {
        eib.ParsePhysicalAddress(sender->text());
    } catch (const std::exception& e) {
        ShowErrorBox(Host().DialogParent(), ExceptionText(e), LoadResString(SError));
        LogError(converter, e);
        // Puts the stored address back, so the edit does not go on showing a text the gateway did
        // not take.
        txtEibPhysicalAdr->setText(eib.PhysicalAddressToStr());
    }
}

// ---- group -------------------------------------------------------------------------------------

TFamilyPage* TEibGroupPage::Create(TPageHost& host, QWidget* parent) { return new TEibGroupPage(host, parent); }

// Builds the controls empty. The handlers attached here find the group through SelectedGroup when
// they run, so the page serves whichever group is selected.
TEibGroupPage::TEibGroupPage(TPageHost& host, QWidget* parent)
    : TFamilyPage(host, QStringLiteral("tsEibGroup"), parent)
{
    Panel16 = HeaderBar(widget(), "Panel16", QStringLiteral("EIB Group"));
    Content()->addWidget(Panel16);
    auto* form = new QFormLayout;
    txtEibGroupName = AddEdit(widget(), "txtEibGroupName");
    // Leaving the field or hitting Enter renames the group, as the hint says (the hint of every
    // name field of the project).
    txtEibGroupName->setToolTip(QStringLiteral("Hit [ENTER] to confirm changes."));
    txtEibGroupName->setStatusTip(txtEibGroupName->toolTip());
    OnExitOrEnter(txtEibGroupName, [this] { Host().ChangeNodeNameOnExit(txtEibGroupName); });
    cmbEibDpt = AddCombo(widget(), "cmbEibDpt");
    // The combo's index is stored as the datatype code, so the names must stay in the order
    // FillDatatypeNames gives them; sorting or filtering the items would assign wrong datatypes.
    QStringList names;
    TEibGroups::FillDatatypeNames(names);
    cmbEibDpt->addItems(names);
    OnActivated(cmbEibDpt, [this] { cmbEibDptChange(cmbEibDpt); });
    txtEibGroupAddress = AddEdit(widget(), "txtEibGroupAddress");
    txtEibGroupAdrCount = AddEdit(widget(), "txtEibGroupAdrCount");
    form->addRow(QStringLiteral("Group name:"), txtEibGroupName);
    form->addRow(QStringLiteral("Datapoint type:"), cmbEibDpt);
    form->addRow(QStringLiteral("Starting group address:"), txtEibGroupAddress);
    form->addRow(QStringLiteral("Group address count:"), txtEibGroupAdrCount);
    Content()->addLayout(form);

    Panel18 = HeaderBar(widget(), "Panel18", QStringLiteral("Group addresses"));
    Content()->addWidget(Panel18);
    auto* nameForm = new QFormLayout;
    txtEibGroupAdrName = AddEdit(widget(), "txtEibGroupAdrName");
    nameForm->addRow(QStringLiteral("Group address name:"), txtEibGroupAdrName);
    Content()->addLayout(nameForm);
    // All three edits share one handler, which tells them apart by the pointer captured here.
    for (QLineEdit* edit : {txtEibGroupAddress, txtEibGroupAdrCount, txtEibGroupAdrName})
        OnExit(edit, [this, edit] { ChangeEibGroupParamOnExit(edit); });

    EibGroupAdrList = new QTableWidget(0, 2, widget());
    EibGroupAdrList->setObjectName(QStringLiteral("EibGroupAdrList"));
    EibGroupAdrList->setHorizontalHeaderLabels({QStringLiteral("Group address"), QStringLiteral("Name")});
    EibGroupAdrList->verticalHeader()->hide();
    EibGroupAdrList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    EibGroupAdrList->setSelectionBehavior(QAbstractItemView::SelectRows);
    EibGroupAdrList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    EibGroupAdrList->setShowGrid(true);
    EibGroupAdrList->setWordWrap(false);
    EibGroupAdrList->setColumnWidth(0, 100);
    EibGroupAdrList->horizontalHeader()->setStretchLastSection(true);
    const int rowHeight = EibGroupAdrList->fontMetrics().height() + 6;
    EibGroupAdrList->verticalHeader()->setDefaultSectionSize(rowHeight);
    EibGroupAdrList->setMinimumHeight(rowHeight * 17);
    // A selected row reports an index for each of its two columns: row 3 brings (3,0) and (3,1).
    // Taking column 0 alone handles the row once. Deselected rows go first, so the name of a newly
    // selected row is what remains in the edit.
    connect(EibGroupAdrList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                for (const QModelIndex& index : deselected.indexes())
                    if (index.column() == 0)
                        EibGroupAdrListSelectItem(index.row(), false);
                for (const QModelIndex& index : selected.indexes())
                    if (index.column() == 0)
                        EibGroupAdrListSelectItem(index.row(), true);
            });
    Content()->addWidget(EibGroupAdrList, 1);
}

// Null when nothing is selected or when the node's object is not an EIB group.
TEibGroup* TEibGroupPage::SelectedGroup()
{
    TTreeNode* node = Host().SelectedNode();
    return node ? dynamic_cast<TEibGroup*>(node->Object()) : nullptr;
}

void TEibGroupPage::tsEibGroupShow()
{
    Host().SetProjectActions(false, true);
    // Filling the page selects row 0, which puts that address's name here. A group without
    // addresses selects nothing, and the edit must not keep the name from the group shown before.
    txtEibGroupAdrName->clear();
    FillEibGroupPage();
}

void TEibGroupPage::FillEibGroupPage()
{
    TEibGroup* group = SelectedGroup();
    if (!group)
        return;
    txtEibGroupName->setText(group->Caption);
    // A datatype beyond the list shows as no selection. cmbEibDptChange ignores a negative index,
    // so the group keeps its code until the user picks a name.
    cmbEibDpt->setCurrentIndex(group->Datatype < cmbEibDpt->count() ? int(group->Datatype) : -1);
    txtEibGroupAddress->setText(TEibGroup::FormatGroupAddress(group->StartAddress));
    txtEibGroupAdrCount->setText(QString::number(group->Count));
    EibGroupAdrList->setUpdatesEnabled(false);
    // Cleared first so that selecting row 0 below counts as a change even if it was selected
    // before; that change is what refreshes the name edit.
    EibGroupAdrList->clearSelection();
    EibGroupAdrList->setRowCount(group->Count);
    for (int k = 0; k < group->Count; ++k) {
        // Row k stands for the start address plus k. The sum is cut to 16 bits, so a start of
        // 65535 would show address 0 in row 1.
        EibGroupAdrList->setItem(k, 0, new QTableWidgetItem(TEibGroup::FormatGroupAddress(uint16_t(group->StartAddress + k))));
        // The name on one line, as the tree shows a name; the group keeps it as it is.
        EibGroupAdrList->setItem(k, 1, new QTableWidgetItem(OneLineText(group->GetAddressName(k))));
    }
    EibGroupAdrList->setUpdatesEnabled(true);
    if (group->Count > 0) {
        EibGroupAdrList->setCurrentCell(0, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        EibGroupAdrList->scrollToTop();
    }
}

// Deselection needs no work. The row is checked against the group's own count, because the table's
// rows are only a copy from the last fill.
void TEibGroupPage::EibGroupAdrListSelectItem(int row, bool selected)
{
    if (!selected)
        return;
    // The name the group keeps, not the row's one-line form of it.
    const TEibGroup* group = SelectedGroup();
    if (group && row >= 0 && row < group->Count)
        txtEibGroupAdrName->setText(group->GetAddressName(row));
}

void TEibGroupPage::cmbEibDptChange(QComboBox* sender)
{
    if (!sender || sender->objectName() != QLatin1String("cmbEibDpt"))
        return;
    TEibGroup* group = SelectedGroup();
    if (!group || sender->currentIndex() < 0)
        return;
    LogText(Host().SelectedConverter(), QStringLiteral("Changing DPT"), sender->currentText());
    // The index is the datatype code itself; the negative index of an empty selection was turned
    // away above and would otherwise be stored as 255.
    group->Datatype = uint8_t(sender->currentIndex());
}

// Cleans the text, hands it to the group according to which edit sent it, then refills the whole
// page. The refill serves success and failure alike: a new start or count changes every row, and a
// refused value is replaced by the one the group holds.
void TEibGroupPage::ChangeEibGroupParamOnExit(QLineEdit* sender)
{
    TEibGroup* group = SelectedGroup();
    if (!sender || !group)
        return;
    // Trimmed of blanks and control characters at both ends, as the edit then shows it; within,
    // what the file cannot carry is marked as in every name entry.
    const QString text = EntryTrimmedName(sender);
    sender->setText(text);
    // A name goes to the first selected row of the list.
    const auto nameRow = [this] {
        const QList<QTableWidgetSelectionRange> ranges = EibGroupAdrList->selectedRanges();
        int row = ranges.isEmpty() ? -1 : ranges.front().topRow();
        // The ranges come in no promised order, so the smallest top row is searched for: ranges 7
        // to 8 and 2 to 4 give row 2. Without a selection the result is -1.
        for (const QTableWidgetSelectionRange& range : ranges)
            row = std::min(row, range.topRow());
        return row;
    };
    if (text.isEmpty()) {
        // Nothing is taken from an emptied entry: it shows what stands.
        if (sender == txtEibGroupAddress)
            sender->setText(TEibGroup::FormatGroupAddress(group->StartAddress));
        else if (sender == txtEibGroupAdrCount)
            sender->setText(QString::number(group->Count));
        else if (const int row = nameRow(); row >= 0 && row < group->Count)
            sender->setText(group->GetAddressName(row));
        return;
    }
    TBaseConverter* converter = Host().SelectedConverter();
    try {
        if (sender == txtEibGroupAddress) {
            LogText(converter, QStringLiteral("Changing group starting address"), text);
            // The parse finishes before the assignment, so a text that raises leaves the start
            // address as it was.
            group->StartAddress = TEibGroup::ParseGroupAddress(text);
        } else if (sender == txtEibGroupAdrCount) {
            LogText(converter, QStringLiteral("Changing group address count"), text);
            group->SetCount(StrToInt(text));
        } else if (sender == txtEibGroupAdrName) {
            const int row = nameRow();
            if (row < 0)
                return;
            LogText(converter, QStringLiteral("Changing name of group address %1").arg(row), text);
            // The name is stored by the address's position in the group, not by the address: row 3
            // is the fourth address, whatever the start is.
            group->SetAddressName(row, text);
            if (QTableWidgetItem* name = EibGroupAdrList->item(row, 1))
                name->setText(OneLineText(group->GetAddressName(row)));
        } else {
            return;
        }
    } catch (const std::exception& e) {
        // The page shows the group as it is below; a box would only repeat that.
        LogError(converter, e);
    }
    // The refill selects row 0 again, so the name edit ends up with the first address's name.
    FillEibGroupPage();
}
