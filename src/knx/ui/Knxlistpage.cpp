// The KNX gateway page's mapping list: its commands, entry editor, upload and test-mode values.

#include "knx/ui/Knxpages.h"

#include "catalogue/Reconst.h"
#include "comm/ui/Commandkit.h"
#include "comm/ui/Registerlist.h"
#include "comm/ui/Useraction.h"
#include "knx/Knxclipboard.h"
#include "knx/Knxconverter.h"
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
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <utility>

namespace {

// Counts from zero over the headings set in BuildMappingList(): the register is column 0, the
// factor 6, the value 7 and the comment 8. RowTexts() fills the cells in the same order, so moving
// a heading means changing this number as well.
constexpr int ValueColumn = 7;
// A three-level group address packs into 16 bits as main * 2048 + middle * 256 + sub. The largest
// one gives 31 * 2048 + 7 * 256 + 255 = 65535.
constexpr int32_t LastGroup = 0xFFFF; // 31.7.255

// Each row pairs a menu caption with a command name and the handler to call. ShowPopupMenu() hands
// the whole table to the popup, so a new list command needs a row here as well as its handler.
const TListCommand<TKNXPage> KnxCommands[] = {
    {"Edit entry...", "EditKNXList", &TKNXPage::EditKNXListClick},
    {"Add entry...", "AddToKNXList", &TKNXPage::AddToKNXListClick},
    {"Insert entry...", "InsertKNXentry", &TKNXPage::InsertKNXentryClick},
    {"Copy entry...", "CopyKNXentry", &TKNXPage::CopyKNXentryClick},
    {"Delete selected entries", "DeleteKNXList", &TKNXPage::DeleteKNXListClick},
    {"Clear complete list", "ClearAllKNXList", &TKNXPage::ClearAllKNXListClick},
    {"Renumber MODBUS registers", "RenumberKNXMODBUSregisters", &TKNXPage::RenumberKNXMODBUSregistersClick},
    {"Renumber KNX groups", "RenumberKNXgroups", &TKNXPage::RenumberKNXgroupsClick},
    {"Sort MODBUS register", "SortKNXMODBUSregister", &TKNXPage::SortKNXMODBUSregisterClick},
    {"Sort KNX group", "SortKNXgroup", &TKNXPage::SortKNXgroupClick},
    {"Find MODBUS register", "FindKNXMODBUSregister", &TKNXPage::FindKNXMODBUSregisterClick},
    {"Find KNX Group", "FindKNXGroup", &TKNXPage::FindKNXGroupClick},
    {"Find comment", "FindKNXcomment", &TKNXPage::FindKNXcommentClick},
    {"Copy to clipboard", "Copytoclipboard2", &TKNXPage::Copytoclipboard2Click},
    {"Paste from clipboard", "Pastefromclipboard2", &TKNXPage::Pastefromclipboard2Click},
};

// Registers are stored from zero and shown from one, so stored 0 reads 4x1 and stored 65535 reads
// 4x65536. The sum is made in 64 bits so that the largest int32_t cannot overflow.
QString RegisterText(int32_t reg) { return QStringLiteral("4x%1").arg(int64_t(reg) + 1); }

} // namespace

void TKNXPage::BuildMappingList()
{
    auto* toolbar = AddCommandBar(widget(), QStringLiteral("ActionToolBarKNX"));
    actKNXUpload = AddCommand("actKNXUpload", QStringLiteral("Upload config"), QStringLiteral("Upload config"));
    connect(actKNXUpload, &QAction::triggered, this, [this] { Run([this] { actKNXUploadExecute(); }); });
    toolbar->addAction(actKNXUpload);
    // Index 0 puts the toolbar above whatever the layout already holds, while the editor panel and
    // the list are appended below it.
    Content()->insertWidget(0, toolbar);

    KNXEditPanel = new QGroupBox(widget());
    KNXEditPanel->setObjectName(QStringLiteral("KNXEditPanel"));
    auto* panel = new QHBoxLayout(KNXEditPanel);
    auto* modbus = new QGroupBox(QStringLiteral("MODBUS/RTU"), KNXEditPanel);
    auto* modbusGrid = new QGridLayout(modbus);
    // The texts given here are only starting values. OpenEditor() overwrites every field before
    // the user sees the panel.
    KNX_MODBUS_Register = AddPanelEdit(modbusGrid, 0, "KNX_MODBUS_Register", QStringLiteral("Register"), QStringLiteral("0"));
    KNX_MODBUS_Datatype = AddPanelList(modbusGrid, 1, "KNX_MODBUS_Datatype", QStringLiteral("Datatype"),
                                       CodeListItems(TKNXConverter::ModbusDatatypes));
    KNX_MODBUS_Interval = AddPanelEdit(modbusGrid, 2, "KNX_MODBUS_Interval", QStringLiteral("Interval"), QStringLiteral("0"));
    KNX_MODBUS_Factor = AddPanelEdit(modbusGrid, 3, "KNX_MODBUS_Factor", QStringLiteral("Factor"), QStringLiteral("0"));
    auto* knx = new QGroupBox(QStringLiteral("KNX"), KNXEditPanel);
    auto* knxGrid = new QGridLayout(knx);
    KNX_MODBUS_KNXGroup = AddPanelEdit(knxGrid, 0, "KNX_MODBUS_KNXGroup", QStringLiteral("Group"), QStringLiteral("0"));
    KNX_MODBUS_KNXDatatype = AddPanelList(knxGrid, 1, "KNX_MODBUS_KNXDatatype", QStringLiteral("Datatype"),
                                          CodeListItems(TKNXConverter::KnxDatatypes));
    // The editor spells the third direction with an underscore; the list shows the converter's text.
    KNX_MODBUS_KNXDirection = AddPanelList(knxGrid, 2, "KNX_MODBUS_KNXDirection", QStringLiteral("Direction"),
                                           {"ERR", "READ", "WRITE", "READ_WRITE"});
    KNX_MODBUS_Comment = AddPanelEdit(knxGrid, 3, "KNX_MODBUS_Comment", QStringLiteral("Comment"), QStringLiteral("no comment"));
    auto* buttons = new QVBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), KNXEditPanel);
    ok->setObjectName(QStringLiteral("KNXEditOK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), KNXEditPanel);
    cancel->setObjectName(QStringLiteral("KNXEditCANCEL"));
    connect(ok, &QPushButton::clicked, this, [this] { Run([this] { KNXEditOKClick(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { Run([this] { KNXEditCANCELClick(); }); });
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    panel->addWidget(modbus);
    panel->addWidget(knx);
    panel->addLayout(buttons);
    panel->addStretch(1);
    // The panel stays out of sight until OpenEditor() finds a selected row that has an entry.
    KNXEditPanel->hide();
    Content()->addWidget(KNXEditPanel);

    // The order of these headings is relied on by position elsewhere: RowTexts() returns its texts
    // in this order, the renumber commands rewrite cells 0 and 3, a new row replaces text 6, and
    // ValueColumn points at the live value.
    KNXList = new TEntryList({"MODBUS register", "MODBUS datatype", "MODBUS interval", "KNX group", "KNX datatype",
                              "KNX direction", "Factor", "Value", "Comment"},
                             this);
    _KNXList = MakeListView(KNXList, "_KNXList", {130, 150, 130, 120, 120, 120, 80, 300, 300}, widget());
    // Qt emits customContextMenuRequested only under this policy. With the default policy the
    // connection below would never fire and the list would have no menu.
    _KNXList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_KNXList, &QWidget::customContextMenuRequested, this, [this] { Run([this] { ShowPopupMenu(); }); });
    connect(_KNXList, &QAbstractItemView::doubleClicked, this, [this] { Run([this] { _KNXListDblClick(); }); });
    // The mapping list is the page's main content: it takes the room down to the page's foot.
    Content()->addWidget(_KNXList, 1);
}

// Returns null when the page has no converter, and the commands below test for that before they
// touch an entry. The cast is not checked at run time, so it depends on OwnConverter() giving this
// page a TKNXConverter.
TKNXConverter* TKNXPage::Knx()
{
    TBaseConverter* converter = OwnConverter();
    return converter ? static_cast<TKNXConverter*>(converter) : nullptr;
}

void TKNXPage::ShowPopupMenu() { RunListPopup(*this, Host().DialogParent(), QStringLiteral("KNXPopupMenu"), KnxCommands); }

// Builds one text for each column, in heading order, from the entry at index i. The live value is
// not part of the entry, so its cell gets question marks until RefreshKNXValues() fills it. A
// caller that redraws an existing row has to carry the old value over itself, as KNXEditOKClick()
// does.
QStringList TKNXPage::RowTexts(const TKNXConverter& knx, int i) const
{
    const KNXConfigStruct& e = knx.Entries[size_t(i)];
    return {RegisterText(e.MODBUSRegister),
            TKNXConverter::ModbusDatatypeToStr(e.MODBUSDatatype),
            QString::number(e.MODBUSInterval),
            TKNXConverter::GroupAddressToStr(e.KNXGroup),
            TKNXConverter::KnxDatatypeToStr(e.KNXDatatype),
            TKNXConverter::KnxDirectionToStr(e.KNXDirection),
            ReportFloatText(e.Factor),
            QStringLiteral("????"),
            e.Comment};
}

void TKNXPage::AppendEntryRow(const TKNXConverter& knx, int i) { KNXList->AppendRow(RowTexts(knx, i)); }

void TKNXPage::tsKNXShow()
{
    Host().SetProjectActions(false, true);
    KNXEditPanel->hide();
    TKNXConverter* knx = Knx();
    // Without a converter the rows are still cleared, so entries shown earlier do not stay on a
    // page that no longer has data behind them.
    if (!knx) {
        KNXList->Clear();
        return;
    }
    ShowModbusSettings(knx->ModbusAddress, knx->ModbusBaudrate, knx->ModbusParity, knx->ModbusTwoStopBits);
    ShowGatewaySpeed(*this, *knx);
    tbKNXAddress->setText(knx->PhysicalAddressToStr());
    // The page is also refilled while it already has rows, after an insert or through the upload
    // command's callback. Without this clear each refill would add every entry a second time.
    KNXList->Clear();
    for (int i = 0; i < knx->EntryCount; ++i)
        AppendEntryRow(*knx, i);
    KNXList->SetStripes();
}

// A group beyond 31.7.255 reloads as 0.0.0: a command that would count past it stops at that
// entry, once, with a message.
bool KnxGroupFits(QWidget* parent, int64_t group, int entry)
{
    // The last group itself passes: 65535 is accepted and 65536 is refused. The parameter is 64
    // bits wide so that a caller can add one to any stored group before asking.
    if (group <= LastGroup)
        return true;
    // The entry index counts from zero and the message from one, so index 4 is reported as entry
    // 5.
    ShowErrorBox(parent, QStringLiteral("The KNX group of entry %1 would lie beyond 31.7.255!").arg(entry + 1),
                 QStringLiteral("KNX GROUP ERROR"));
    return false;
}

// Wraps a converter's entries, count and entry creation in the form the shared list commands take.
// It serves both the page's converter and the clipboard's, which lets copy and paste work between
// two like tables. The lambda holds the converter by reference, so the converter must outlive the
// returned table.
TGatewayTable<KNXConfigStruct, TKNXConverter::MaxEntryCount> TKNXPage::Table(TKNXConverter& knx)
{
    return {knx.Entries, knx.EntryCount, [&knx](int i) { return knx.InitEntry(i); }};
}

void TKNXPage::AddToKNXListClick()
{
    TKNXConverter* knx = Knx();
    if (!knx || KNXList->RowCount() >= TKNXConverter::MaxEntries())
        return;
    const int at = knx->EntryCount;
    // A new entry follows the last one, so the register behind that one must still fit. With five
    // entries, index 5 is about to be filled and entry 4 is asked. An empty list has no
    // predecessor and skips the test.
    if (at > 0 && !RegisterFits(Host().DialogParent(), knx->RegisterAfterEntry(at - 1), at))
        return;
    // A row is added only when the converter reports the new entry at exactly the expected index.
    // This keeps row numbers and entry indexes equal, which the other commands rely on when they
    // use a selected row as an index.
    if (knx->InitEntry(at) == at) {
        QStringList texts = RowTexts(*knx, at);
        // A new row shows its factor with two decimals until the page is filled again.
        texts[6] = QString::asprintf("%.2lf", std::as_const(knx->Entries)[size_t(at)].Factor);
        KNXList->AppendRow(texts);
    }
    KNXList->SetStripes();
}

void TKNXPage::InsertKNXentryClick()
{
    TKNXConverter* knx = Knx();
    if (!knx)
        return;
    // The check receives the selected row p and looks at the register behind that entry, where the
    // inserted one at p + 1 would begin.
    InsertBehindSelected(Table(*knx), SelectedRows(_KNXList),
                         [&](int p) { return RegisterFits(Host().DialogParent(), knx->RegisterAfterEntry(p), p + 1); });
    // An insert shifts the rows behind it, so the whole list is rebuilt from the converter. Live
    // values fall back to question marks.
    tsKNXShow();
}

void TKNXPage::CopyKNXentryClick()
{
    TKNXConverter* knx = Knx();
    if (!knx)
        return;
    AppendCopies<KNXConfigStruct>(
        Table(*knx), *KNXList, SelectedRows(_KNXList),
        [&](KNXConfigStruct& copy, int p) {
            const int64_t reg = knx->RegisterAfterEntry(p);
            // Both limits are tested before the copy is changed, so a refused copy is left
            // untouched. The group is widened before the addition: a source at 31.7.255 gives
            // 65536 and is refused, while 1.0.5 goes on as 1.0.6.
            if (!RegisterFits(Host().DialogParent(), reg, p) || !KnxGroupFits(Host().DialogParent(), int64_t(copy.KNXGroup) + 1, p))
                return false;
            copy.MODBUSRegister = int32_t(reg);
            ++copy.KNXGroup;
            return true;
        },
        [&](int at) { return RowTexts(*knx, at); });
}

void TKNXPage::DeleteKNXListClick()
{
    // The lambda removes the entry from the converter while the helper is given the list, because
    // rows and entries have to go together to keep their indexes equal.
    if (TKNXConverter* knx = Knx())
        DeleteSelectedRows(SelectedRows(_KNXList), *KNXList, [knx](int p) { knx->DeleteEntry(p); });
}

void TKNXPage::ClearAllKNXListClick()
{
    if (TKNXConverter* knx = Knx())
        ClearAllRows(Host().DialogParent(), *KNXList,
                     QStringLiteral("Do you really want to delete the complete KNX configuration in the list ?"),
                     QStringLiteral("DELETE COMPLETE CONFIGURATION"), [knx](int p) { knx->DeleteEntry(p); });
}

void TKNXPage::RenumberKNXMODBUSregistersClick()
{
    TKNXConverter* knx = Knx();
    if (!knx)
        return;
    // The first lambda reads an entry's present register and the second tells how many registers
    // it occupies. An entry at stored register 10 that takes two registers leaves 12 as the next
    // free number, so renumbered entries do not overlap. Reads go through std::as_const and writes
    // through the plain Entries, here and in the other commands.
    RenumberSelected(
        SelectedRows(_KNXList), [knx](int p) { return int64_t(std::as_const(knx->Entries)[size_t(p)].MODBUSRegister); },
        [knx](int p) { return int64_t(knx->RegisterCountOfEntry(p)); },
        [this](int64_t next, int p) { return RegisterFits(Host().DialogParent(), next, p); },
        [&](int p, int64_t reg) {
            knx->Entries[size_t(p)].MODBUSRegister = int32_t(reg);
            // Only the register cell is rewritten, so a live value already shown in the row
            // survives.
            KNXList->SetCell(p, 0, RegisterText(int32_t(reg)));
        });
}

void TKNXPage::RenumberKNXgroupsClick()
{
    TKNXConverter* knx = Knx();
    if (!knx)
        return;
    // Each entry takes exactly one group, so the step is fixed at 1. Counting runs on the packed
    // number and carries over by itself: 1.0.255 is 2303, and the next, 2304, is 1.1.0.
    RenumberSelected(
        SelectedRows(_KNXList), [knx](int p) { return int64_t(std::as_const(knx->Entries)[size_t(p)].KNXGroup); },
        [](int) { return int64_t(1); }, [this](int64_t next, int p) { return KnxGroupFits(Host().DialogParent(), next, p); },
        [&](int p, int64_t group) {
            knx->Entries[size_t(p)].KNXGroup = int32_t(group);
            KNXList->SetCell(p, 3, TKNXConverter::GroupAddressToStr(int32_t(group)));
        });
}

// Shared by both sort commands, which differ only in the key and the question asked. The key is a
// plain function pointer, so a lambda passed in may not capture anything and gets the converter as
// its argument.
void TKNXPage::SortBy(int32_t (*key)(const TKNXConverter&, int), const QString& text, const QString& caption)
{
    TKNXConverter* knx = Knx();
    if (!knx)
        return;
    SortRows(
        Host().DialogParent(), *KNXList, knx->EntryCount, text, caption,
        [&](int j, int i) { return key(*knx, j) < key(*knx, i); },
        [knx](int i, int j) { std::swap(knx->Entries[size_t(i)], knx->Entries[size_t(j)]); });
}

void TKNXPage::SortKNXMODBUSregisterClick()
{
    SortBy([](const TKNXConverter& k, int i) { return k.Entries[size_t(i)].MODBUSRegister; },
           QStringLiteral("Do you really want to sort the list with MODBUS Registers as sort index ?"),
           QStringLiteral("SORT LIST MODBUS REGISTERS"));
}

void TKNXPage::SortKNXgroupClick()
{
    SortBy([](const TKNXConverter& k, int i) { return k.Entries[size_t(i)].KNXGroup; },
           QStringLiteral("Do you really want to sort the list with KNX groups as sort index ?"),
           QStringLiteral("SORT LIST KNX GROUPS"));
}

void TKNXPage::FindKNXMODBUSregisterClick()
{
    TKNXConverter* knx = Knx();
    if (!knx)
        return;
    FindRegisterCommand(Host().DialogParent(), _KNXList, [knx](int row, int a) {
        const int32_t reg = std::as_const(knx->Entries)[size_t(row)].MODBUSRegister;
        // A row matches when the wanted address lies anywhere inside its entry, not only at its
        // start. An entry at 10 with two registers is found by 10 and 11 but not by 12.
        return row < knx->EntryCount && reg <= a && a < reg + knx->RegisterCountOfEntry(row);
    });
}

void TKNXPage::FindKNXGroupClick()
{
    TKNXConverter* knx = Knx();
    if (!knx)
        return;
    const QString answer = AskFindText(Host().DialogParent(), QStringLiteral("Search for KNX group"),
                                       QStringLiteral("Enter a KNX group between 0.0.0 and 31.7.255"));
    // An empty or malformed answer ends the command without a message. ParseGroupAddress() is
    // therefore only given text that has passed the validity test.
    if (answer.isEmpty() || !TKNXConverter::IsValidGroupAddress(answer))
        return;
    const int32_t group = TKNXConverter::ParseGroupAddress(answer);
    // The bound is tested first, so a row without an entry is turned down before it is used as an
    // index.
    SelectMatchingRows(_KNXList, [&](int row) { return row < knx->EntryCount && std::as_const(knx->Entries)[size_t(row)].KNXGroup == group; });
}

void TKNXPage::FindKNXcommentClick()
{
    if (TKNXConverter* knx = Knx())
        FindCommentCommand(Host().DialogParent(), _KNXList, [knx](int row) {
            // A row without an entry offers an empty comment instead of reading past the end of
            // the entries.
            return row < knx->EntryCount ? std::as_const(knx->Entries)[size_t(row)].Comment : QString();
        });
}

void TKNXPage::Copytoclipboard2Click()
{
    TKNXConverter* knx = Knx();
    if (!knx || !KnxTableClipboard)
        return;
    // Records what kind of data was copied. Pastefromclipboard2Click() refuses to paste unless
    // this mark is the KNX one.
    ListClipboardKind = ListClipboardKnx;
    CopyToClipboard(Table(*knx), Table(*KnxTableClipboard), SelectedRows(_KNXList));
}

void TKNXPage::Pastefromclipboard2Click()
{
    TKNXConverter* knx = Knx();
    if (!knx || !KnxTableClipboard || ListClipboardKind != ListClipboardKnx)
        return;
    PasteFromClipboard<KNXConfigStruct>(
        Table(*knx), *KNXList, Table(*KnxTableClipboard),
        [&](KNXConfigStruct& entry, int at) {
            // A pasted entry does not keep its copied register but continues behind the entry
            // before its new place. Its group stays as copied, unlike in CopyKNXentryClick(),
            // which also counts the group up.
            const int64_t reg = knx->RegisterAfterEntry(at - 1);
            if (!RegisterFits(Host().DialogParent(), reg, at))
                return false;
            entry.MODBUSRegister = int32_t(reg);
            return true;
        },
        [&](int at) { return RowTexts(*knx, at); });
}

void TKNXPage::_KNXListDblClick()
{
    // In test mode a double click sets values through the converter. Otherwise it edits the
    // mapping itself.
    if (Host().IsTestModeOn())
        SetNewValues();
    else
        OpenEditor();
}

void TKNXPage::OpenEditor()
{
    // Hiding first means that the panel stays closed if there is no converter or no selected row
    // with an entry.
    KNXEditPanel->hide();
    TKNXConverter* knx = Knx();
    if (!knx)
        return;
    // Every selected entry fills the same fields, so with several rows selected the last one
    // visited is what the editor shows. OK then writes those fields to all selected rows.
    for (int p : SelectedRows(_KNXList)) {
        if (p >= knx->EntryCount)
            continue;
        const KNXConfigStruct& e = std::as_const(knx->Entries)[size_t(p)];
        KNXEditPanel->show();
        // The editor counts registers from one, like the list but without the 4x prefix.
        // KNXEditOKClick() takes the one off again.
        KNX_MODBUS_Register->setText(QString::number(int64_t(e.MODBUSRegister) + 1));
        ShowListCode(KNX_MODBUS_Datatype, e.MODBUSDatatype);
        KNX_MODBUS_Interval->setText(QString::number(e.MODBUSInterval));
        KNX_MODBUS_KNXGroup->setText(TKNXConverter::GroupAddressToStr(e.KNXGroup));
        ShowListCode(KNX_MODBUS_KNXDatatype, e.KNXDatatype);
        ShowListCode(KNX_MODBUS_KNXDirection, e.KNXDirection);
        KNX_MODBUS_Factor->setText(ReportFloatText(e.Factor));
        KNX_MODBUS_Comment->setText(e.Comment);
    }
}

void TKNXPage::KNXEditOKClick()
{
    TKNXConverter* knx = Knx();
    if (!knx)
        return;
    // Every number is read before anything is stored: a bad factor leaves all entries as they were.
    const double factor = StrToFloat(KNX_MODBUS_Factor->text());
    bool ok = false;
    int reg = KNX_MODBUS_Register->text().toInt(&ok);
    // Text that is not a number becomes -1, which the range test in the loop catches. Typing 1
    // gives 0 and 65536 gives 65535, both accepted, while typing 0 also ends at -1 and is
    // reported.
    reg = ok ? reg - 1 : -1;
    int interval = KNX_MODBUS_Interval->text().toInt(&ok);
    // Unlike the register, an unreadable interval becomes 0. That is within the permitted range,
    // so it is stored without a message.
    if (!ok)
        interval = 0;
    const QString groupText = KNX_MODBUS_KNXGroup->text();
    const bool groupValid = TKNXConverter::IsValidGroupAddress(groupText);
    // An invalid address is never parsed. It is replaced by 0, which is group 0.0.0, the value the
    // error message in the loop announces.
    const int32_t group = groupValid ? TKNXConverter::ParseGroupAddress(groupText) : 0;
    QWidget* parent = Host().DialogParent();
    // Remembers whether any field was adjusted, which decides at the end whether the panel may
    // close.
    bool shown = false;
    // The selection is read anew here, so the changes go to the rows selected when OK is pressed,
    // not to those selected when the panel was opened. The range messages sit inside the loop and
    // appear once for each affected entry.
    for (int p : SelectedRows(_KNXList)) {
        if (p >= knx->EntryCount)
            continue;
        KNXConfigStruct& e = knx->Entries[size_t(p)];
        if (reg < 0 || reg > 0xFFFF) {
            ShowErrorBox(parent, QStringLiteral("REGISTER must be between 1 and 65536! Automatic adjust to 1!"),
                         QStringLiteral("REGISTER ERROR"));
            shown = true;
            e.MODBUSRegister = 0;
        } else {
            e.MODBUSRegister = reg;
        }
        e.MODBUSDatatype = uint8_t(ListCode(KNX_MODBUS_Datatype, e.MODBUSDatatype));
        if (interval < 0 || interval > 86400) {
            ShowErrorBox(parent, QStringLiteral("INTERVAL must be between 0 and 86400! Automatic adjust to 0!"),
                         QStringLiteral("INTERVAL ERROR"));
            shown = true;
            e.MODBUSInterval = 0;
        } else {
            e.MODBUSInterval = interval;
        }
        if (!groupValid) {
            ShowErrorBox(parent, QStringLiteral("KNX GROUP must be between 0.0.0 and 31.7.255! Automatic adjust to 0.0.0!"),
                         QStringLiteral("KNX GROUP ERROR"));
            shown = true;
        }
        e.KNXGroup = group;
        e.KNXDatatype = uint8_t(ListCode(KNX_MODBUS_KNXDatatype, e.KNXDatatype));
        e.KNXDirection = uint8_t(ListCode(KNX_MODBUS_KNXDirection, e.KNXDirection));
        e.Factor = factor;
        e.Comment = KNX_MODBUS_Comment->text();
        QStringList texts = RowTexts(*knx, p);
        // RowTexts() returns question marks for the value, so the text now in the cell is put back
        // before the row is replaced.
        texts[ValueColumn] = KNXList->Cell(p, ValueColumn);
        KNXList->SetRow(p, texts);
    }
    // After an adjustment the panel stays open, so the user can correct the input and press OK
    // again.
    if (!shown)
        KNXEditPanel->hide();
}

void TKNXPage::KNXEditCANCELClick() { KNXEditPanel->hide(); }

// The callback refills the page from the converter, using the same path as when the page is shown.
void TKNXPage::actKNXUploadExecute() { RunUploadCommand(Host(), [this] { tsKNXShow(); }); }

// ---- test mode ---------------------------------------------------------------------------------

void TKNXPage::RefreshKNXValues()
{
    // Leaves the list alone while a user action is under way.
    if (UserActionActive)
        return;
    KNXEditPanel->hide();
    if (TKNXConverter* knx = Knx())
        RefreshEntryValues(
            *knx, *KNXList, ValueColumn, knx->EntryCount, [knx](int i) { return knx->RegisterCountOfEntry(i); },
            [knx](int i) { return std::as_const(knx->Entries)[size_t(i)].MODBUSRegister; },
            [knx](int i, const std::vector<uint16_t>& words) {
                // The entry's MODBUS datatype decides how the raw words are decoded.
                // DecodeRegisters() receives only a pointer and no length, so the words must cover
                // all registers of that datatype. The register count passed above is what ties the
                // two together.
                return TKNXConverter::LiveValueText(TKNXConverter::DecodeRegisters(std::as_const(knx->Entries)[size_t(i)].MODBUSDatatype, words.data()));
            },
            QStringLiteral("Error in communication with KNX converter"));
    UserActionActive = false;
}

void TKNXPage::SetNewValues()
{
    // Lives until the function returns, so it spans the whole command and is released on the early
    // return too.
    TUserActionHold hold;
    KNXEditPanel->hide();
    TKNXConverter* knx = Knx();
    if (!knx)
        return;
    SetNewValuesCommand(Host().DialogParent(), SelectedRows(_KNXList), knx->EntryCount,
                        {[knx](int p) {
                             const KNXConfigStruct& e = std::as_const(knx->Entries)[size_t(p)];
                             // A value can be set only for directions 2 and 3, the places of WRITE
                             // and READ_WRITE in the editor's list counted from zero, and only for
                             // MODBUS datatypes 1 to 10. A READ entry or one with datatype 0 is
                             // turned down.
                             return (e.KNXDirection == 2 || e.KNXDirection == 3) && e.MODBUSDatatype >= 1 && e.MODBUSDatatype <= 10;
                         },
                         [knx](int p, const QString& text) { knx->CheckEntryValue(p, text); },
                         [knx](int p, const QString& text) { knx->WriteEntryValue(p, text); },
                         [knx](int p) { return RegisterText(std::as_const(knx->Entries)[size_t(p)].MODBUSRegister); }});
}
