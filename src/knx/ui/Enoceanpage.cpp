// The EnOcean gateway page's mapping list: its commands, entry editor, upload and test-mode values.

#include "knx/ui/Knxpages.h"

#include "comm/ui/Commandkit.h"
#include "comm/ui/Registerlist.h"
#include "comm/ui/Useraction.h"
#include "knx/Knxclipboard.h"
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

// Positions of "Value" and "EO ID" in the column titles in BuildMappingList and in the texts from
// RowTexts. All three places have to change together when a column is added or moved.
constexpr int ValueColumn = 4;
constexpr int IdColumn = 5;
// The entry's interval, start bit and bit count hold 16 bits.
constexpr int LastWord = 0xFFFF;
// Stored when an entry has no telegram type; the editor shows it as "ERR", item 0.
constexpr uint16_t NoRorg = 0xFFFF;

// The popup menu of the list: texts and the page method each item runs. RunListPopup receives the
// whole table, so adding a command takes one row here and its method.
const TListCommand<TENOCEANPage> EnoceanCommands[] = {
    {"Edit entry...", "EditENOCEANList", &TENOCEANPage::EditENOCEANListClick},
    {"Add entry...", "AddToENOCEANList", &TENOCEANPage::AddToENOCEANListClick},
    {"Insert entry...", "InsertENOCEANentry", &TENOCEANPage::InsertENOCEANentryClick},
    {"Copy entry...", "CopyENOCEANentry", &TENOCEANPage::CopyENOCEANentryClick},
    {"Delete selected entries", "DeleteENOCEANList", &TENOCEANPage::DeleteENOCEANListClick},
    {"Set ENOCEAN IDs...", "SetENOCEANID", &TENOCEANPage::SetENOCEANIDClick},
    {"Clear complete list", "ClearAllENOCEANList", &TENOCEANPage::ClearAllENOCEANListClick},
    {"Renumber MODBUS registers", "RenumberENOCEANMODBUSregisters", &TENOCEANPage::RenumberENOCEANMODBUSregistersClick},
    {"Sort MODBUS register", "SortENOCEANMODBUSregister", &TENOCEANPage::SortENOCEANMODBUSregisterClick},
    {"Sort ENOCEAN IDs", "SorttENOCEAN_IDs", &TENOCEANPage::SorttENOCEAN_IDsClick},
    {"Find MODBUS register", "FindENOCEANMODBUSregister", &TENOCEANPage::FindENOCEANMODBUSregisterClick},
    {"Find ENOCEAN ID", "FindENOCEAN_ID", &TENOCEANPage::FindENOCEAN_IDClick},
    {"Find comment", "FindENOCEANcomment", &TENOCEANPage::FindENOCEANcommentClick},
    {"Copy to clipboard", "CopytoClipboard1", &TENOCEANPage::CopytoClipboard1Click},
    {"Paste from clipboard", "PastefromClipboard1", &TENOCEANPage::PastefromClipboard1Click},
};

// The editor's RORG items after "ERR", with the telegram type each stands for.
constexpr uint16_t RorgItemCodes[] = {0xD5, 0xA5, 0xF6, 0xD2};

// Gives the editor item for a stored type: 0xF6 is at position 2 of the codes and becomes item 3,
// "RPS", because "ERR" takes item 0. A code not in the table gives -1, which leaves the list
// without a selection.
int RorgIndex(uint16_t rorg)
{
    if (rorg == NoRorg)
        return 0;
    for (size_t k = 0; k < std::size(RorgItemCodes); ++k)
        if (RorgItemCodes[k] == rorg)
            return int(k) + 1;
    return -1;
}

// The way back from RorgIndex: item 3 gives 0xF6 and item 0 gives NoRorg. With no selection the
// entry's present code is returned, so a type the editor cannot show survives an edit.
uint16_t RorgOfIndex(int index, uint16_t keep)
{
    if (index < 0)
        return keep;
    return index >= 1 && index <= int(std::size(RorgItemCodes)) ? RorgItemCodes[index - 1] : NoRorg;
}

// Registers are stored from 0 and shown from 1: stored 0 reads "4x1" and stored 99 reads "4x100".
QString RegisterText(int reg) { return QStringLiteral("4x%1").arg(reg + 1); }
// Padded to eight digits, the form the prompts ask for: 0x1A2B reads "0x00001A2B".
QString IdText(uint32_t id) { return QString::asprintf("0x%08X", id); }

// The set and the find command ask for an id alike; an empty answer cancels.
std::optional<uint32_t> AskEnoceanId(QWidget* parent, const QString& caption)
{
    const QString answer = AskFindText(parent, caption, QStringLiteral("Enter an ENOCEAN ID 0xHHHHHHHH"));
    if (answer.isEmpty())
        return std::nullopt;
    // A text that is not a number raises here, so a mistyped ID is not taken for a cancelled
    // prompt. The cast keeps the 32 bits: a negative number such as -1 becomes 0xFFFFFFFF.
    return uint32_t(StrToInt(answer));
}

// Sorts the entries and the list's rows alike; `before(a, b)` is true when a belongs ahead of b.
void SortEntries(QWidget* parent, TEntryList& list, TENOCEANConverter& enocean, const QString& question, const QString& caption,
                 bool (*before)(const ENOCEANConfigStruct&, const ENOCEANConfigStruct&))
{
    // Row i of the list shows entry i, and every command that uses a row number as an entry index
    // depends on that. SortRows therefore gets the list together with a swap for the entries.
    // Comparisons read through as_const; only the swap needs write access.
    auto& e = enocean.Entries;
    SortRows(
        parent, list, enocean.EntryCount, question, caption, [&e, before](int j, int i) { return before(std::as_const(e)[size_t(j)], std::as_const(e)[size_t(i)]); },
        [&e](int i, int j) { std::swap(e[size_t(i)], e[size_t(j)]); });
}

// The edit is created without a parent; the group box that owns the grid takes it over when it is
// added.
QLineEdit* AddBareEdit(QGridLayout* grid, int row, int column, const char* name, const QString& text)
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QLatin1String(name));
    grid->addWidget(edit, row, column);
    return edit;
}

} // namespace

// Creates the toolbar, the hidden entry editor and the mapping list. The other methods use these
// pointers without checking them, so this has to run before the page is shown or a command is
// started.
void TENOCEANPage::BuildMappingList()
{
    auto* toolbar = AddCommandBar(widget(), QStringLiteral("ActionToolBarENOCEAN"));
    actENOCEANUpload = AddCommand("actENOCEANUpload", QStringLiteral("Upload config"), QStringLiteral("Upload config"));
    connect(actENOCEANUpload, &QAction::triggered, this, [this] { Run([this] { actENOCEANUploadExecute(); }); });
    toolbar->addAction(actENOCEANUpload);
    // Inserted at the top, above whatever the page's layout already holds; the editor and the list
    // are appended below it.
    Content()->insertWidget(0, toolbar);

    ENOCEANEditPanel = new QGroupBox(widget());
    ENOCEANEditPanel->setObjectName(QStringLiteral("ENOCEANEditPanel"));
    auto* panel = new QHBoxLayout(ENOCEANEditPanel);

    auto* modbus = new QGroupBox(QStringLiteral("MODBUS/RTU"), ENOCEANEditPanel);
    auto* modbusGrid = new QGridLayout(modbus);
    ENOCEAN_MODBUS_Register = AddPanelEdit(modbusGrid, 0, "ENOCEAN_MODBUS_Register", QStringLiteral("Register"), QStringLiteral("0"));
    ENOCEAN_MODBUS_Datatype = AddPanelList(modbusGrid, 1, "ENOCEAN_MODBUS_Datatype", QStringLiteral("Datatype"),
                                           CodeListItems(TENOCEANConverter::ModbusDatatypes));
    ENOCEAN_MODBUS_Interval = AddPanelEdit(modbusGrid, 2, "ENOCEAN_MODBUS_Interval", QStringLiteral("Interval"), QStringLiteral("0"));
    ENOCEAN_MODBUS_Factor = AddPanelEdit(modbusGrid, 3, "ENOCEAN_MODBUS_Factor", QStringLiteral("Factor"), QStringLiteral("0"));
    modbusGrid->setRowStretch(4, 1);

    auto* enocean = new QGroupBox(QStringLiteral("ENOCEAN"), ENOCEANEditPanel);
    auto* enoceanBox = new QHBoxLayout(enocean);
    auto* left = new QGridLayout;
    // The texts given to the edits are only what they start with: OpenEditor overwrites every
    // field before the panel is of use.
    ENOCEAN_MODBUS_EO_ID = AddPanelEdit(left, 0, "ENOCEAN_MODBUS_EO_ID", QStringLiteral("ID"), QStringLiteral("0x12345678"));
    // The items after "ERR" must stand in the order of RorgItemCodes, since the item's index alone
    // decides which code is stored.
    ENOCEAN_MODBUS_ENOCEANRorgType = AddPanelList(left, 1, "ENOCEAN_MODBUS_ENOCEANRorgType", QStringLiteral("RORG"),
                                                  {"ERR", "1BS", "4BS", "RPS", "VLD"});
    ENOCEAN_MODBUS_ENOCEANDataType = AddPanelList(left, 2, "ENOCEAN_MODBUS_ENOCEANDataType", QStringLiteral("Datatype"),
                                                  CodeListItems(TENOCEANConverter::EnoceanDatatypes));
    ENOCEAN_MODBUS_ENOCEANStartBit =
        AddPanelEdit(left, 3, "ENOCEAN_MODBUS_ENOCEANStartBit", QStringLiteral("Startbit"), QStringLiteral("0"));
    ENOCEAN_MODBUS_ENOCEANBitCount =
        AddPanelEdit(left, 4, "ENOCEAN_MODBUS_ENOCEANBitCount", QStringLiteral("Bitcount"), QStringLiteral("0"));
    // The editor spells the enumeration interpretations with "IF_"; the list shows the gateway's texts.
    ENOCEAN_MODBUS_ENOCEANInterpretation =
        AddPanelList(left, 5, "ENOCEAN_MODBUS_ENOCEANInterpretation", QStringLiteral("Interpretation"),
                     {"ERR", "VALUE", "TOGGLE", "INCREMENT", "IF_ENUM_TOGGLE", "IF_ENUM_INCREMENT", "TIMESTAMP"});
    ENOCEAN_MODBUS_ENOCEANDirection = AddPanelList(left, 6, "ENOCEAN_MODBUS_ENOCEANDirection", QStringLiteral("Direction"),
                                                   CodeListItems(TENOCEANConverter::Directions));
    ENOCEAN_MODBUS_Comment = AddPanelEdit(left, 7, "ENOCEAN_MODBUS_Comment", QStringLiteral("Comment"), QStringLiteral("no comment"));
    auto* right = new QVBoxLayout;
    auto* scaleIn = new QGroupBox(QStringLiteral("Scale In"), enocean);
    auto* scaleInGrid = new QGridLayout(scaleIn);
    ENOCEAN_MODBUS_EOInScaleMin = AddBareEdit(scaleInGrid, 0, 0, "ENOCEAN_MODBUS_EOInScaleMin", QStringLiteral("0"));
    ENOCEAN_MODBUS_EOInScaleMax = AddBareEdit(scaleInGrid, 0, 1, "ENOCEAN_MODBUS_EOInScaleMax", QStringLiteral("255"));
    auto* scaleOut = new QGroupBox(QStringLiteral("Scale Out"), enocean);
    auto* scaleOutGrid = new QGridLayout(scaleOut);
    ENOCEAN_MODBUS_EOOutScaleMin = AddBareEdit(scaleOutGrid, 0, 0, "ENOCEAN_MODBUS_EOOutScaleMin", QStringLiteral("0"));
    ENOCEAN_MODBUS_EOOutScaleMax = AddBareEdit(scaleOutGrid, 0, 1, "ENOCEAN_MODBUS_EOOutScaleMax", QStringLiteral("255"));
    auto* enumeration = new QGroupBox(QStringLiteral("Enumeration"), enocean);
    auto* enumerationGrid = new QGridLayout(enumeration);
    ENOCEAN_MODBUS_EOEnumValue = AddBareEdit(enumerationGrid, 0, 0, "ENOCEAN_MODBUS_EOEnumValue", QStringLiteral("0"));
    right->addWidget(scaleIn);
    right->addWidget(scaleOut);
    right->addWidget(enumeration);
    right->addStretch(1);
    enoceanBox->addLayout(left);
    enoceanBox->addLayout(right);

    auto* buttons = new QVBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), ENOCEANEditPanel);
    ok->setObjectName(QStringLiteral("ENOCEANEditOK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), ENOCEANEditPanel);
    cancel->setObjectName(QStringLiteral("ENOCEANEditCANCEL"));
    connect(ok, &QPushButton::clicked, this, [this] { Run([this] { ENOCEANEditOKClick(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { Run([this] { ENOCEANEditCANCELClick(); }); });
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    panel->addWidget(modbus);
    panel->addWidget(enocean);
    panel->addLayout(buttons);
    panel->addStretch(1);
    // Hidden until OpenEditor finds a selected entry to show.
    ENOCEANEditPanel->hide();
    Content()->addWidget(ENOCEANEditPanel);

    // Titles, the widths passed to MakeListView and the texts from RowTexts run in parallel, 15 of
    // each. The list model belongs to the page, the view to the page widget.
    ENOCEANList = new TEntryList({"MB register", "MB datatype", "MB interval", "MB Factor", "Value", "EO ID", "Comment",
                                  "EO RORG", "EO datatype", "EO interpretation", "EO value", "EO scale in", "EO scale out",
                                  "EO enum", "EO direction"},
                                 this);
    _ENOCEANList = MakeListView(ENOCEANList, "_ENOCEANList",
                                {100, 100, 80, 100, 200, 100, 200, 80, 100, 150, 100, 150, 150, 100, 100}, widget());
    // Makes the view emit the signal connected below instead of handling the right click itself.
    _ENOCEANList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_ENOCEANList, &QWidget::customContextMenuRequested, this, [this] { Run([this] { ShowPopupMenu(); }); });
    connect(_ENOCEANList, &QAbstractItemView::doubleClicked, this, [this] { Run([this] { _ENOCEANListDblClick(); }); });
    // The mapping list is the page's main content: it takes the room down to the page's foot.
    Content()->addWidget(_ENOCEANList, 1);
}

// Null when the page has no converter at the moment. The cast is unchecked and relies on
// OwnConverter giving a converter of this page's family.
TENOCEANConverter* TENOCEANPage::Enocean()
{
    TBaseConverter* converter = OwnConverter();
    return converter ? static_cast<TENOCEANConverter*>(converter) : nullptr;
}

// Wraps the entries, their count and the way to start a new one for the shared list helpers. The
// same form serves the gateway and the clipboard, which is itself a converter. The callback refers
// to the converter, so the table must not outlive it.
TGatewayTable<ENOCEANConfigStruct, TENOCEANConverter::MaxEntryCount> TENOCEANPage::Table(TENOCEANConverter& enocean)
{
    return {enocean.Entries, enocean.EntryCount, [&enocean](int i) { return enocean.InitEntry(i); }};
}

void TENOCEANPage::ShowPopupMenu()
{
    RunListPopup(*this, Host().DialogParent(), QStringLiteral("ENOCEANPopupMenu"), EnoceanCommands);
}

QStringList TENOCEANPage::RowTexts(const TENOCEANConverter& enocean, int i) const
{
    const ENOCEANConfigStruct& e = enocean.Entries[size_t(i)];
    return {RegisterText(e.MODBUSRegister),
            TENOCEANConverter::ModbusDatatypeToStr(e.MODBUSDataType),
            QString::number(e.MODBUSInterval),
            ReportFloatText(e.MODBUSFactor),
            QStringLiteral("????"),
            IdText(e.ENOCEANID),
            e.Comment,
            TENOCEANConverter::RorgToStr(e.ENOCEANRorgType),
            TENOCEANConverter::EnoceanDatatypeToStr(e.ENOCEANDataType),
            TENOCEANConverter::InterpretationToStr(e.ENOCEANInterpretation),
            QStringLiteral("%1:%2").arg(e.ENOCEANStart).arg(e.ENOCEANLength),
            QStringLiteral("I:%1:%2").arg(ReportFloatText(e.ENOCEANInScaleMin), ReportFloatText(e.ENOCEANInScaleMax)),
            QStringLiteral("O:%1:%2").arg(ReportFloatText(e.ENOCEANOutScaleMin), ReportFloatText(e.ENOCEANOutScaleMax)),
            QStringLiteral("ENUM:%1").arg(e.ENOCEANEnumValue),
            TENOCEANConverter::DirectionToStr(e.ENOCEANDirection)};
}

void TENOCEANPage::tsENOCEANShow()
{
    Host().SetProjectActions(false, true);
    ENOCEANEditPanel->hide();
    TENOCEANConverter* enocean = Enocean();
    if (!enocean) {
        // Emptied so that rows of a gateway shown earlier cannot be mistaken for entries of the
        // current one.
        ENOCEANList->Clear();
        return;
    }
    ShowModbusSettings(enocean->ModbusAddress, enocean->ModbusBaudrate, enocean->ModbusParity, enocean->ModbusTwoStopBits);
    // Parity and stop bits are the converter page's to show or hide.
    ShowGatewaySpeed(*this, *enocean);
    ENOCEANList->Clear();
    // Appended in entry order, which sets up the rule that row i shows entry i.
    for (int i = 0; i < enocean->EntryCount; ++i)
        ENOCEANList->AppendRow(RowTexts(*enocean, i));
    ENOCEANList->SetStripes();
}

// Adds one entry at the end, up to the gateway's maximum, and appends its row without rebuilding
// the others, so values already shown stay.
void TENOCEANPage::AddToENOCEANListClick()
{
    TENOCEANConverter* enocean = Enocean();
    if (!enocean || ENOCEANList->RowCount() >= TENOCEANConverter::MaxEntries())
        return;
    const int at = enocean->EntryCount;
    // The new entry follows the registers of the last one, so that position has to fit first. An
    // empty list has no entry to follow, and the check is left out.
    if (at > 0 && !RegisterFits(Host().DialogParent(), enocean->RegisterAfterEntry(at - 1), at))
        return;
    // InitEntry returns the index it set up. The row is added only if that is the expected one;
    // otherwise the list would have a row without an entry and later indexes would be off.
    if (enocean->InitEntry(at) == at)
        ENOCEANList->AppendRow(RowTexts(*enocean, at));
    ENOCEANList->SetStripes();
}

void TENOCEANPage::InsertENOCEANentryClick()
{
    TENOCEANConverter* enocean = Enocean();
    if (!enocean)
        return;
    // The new entry goes behind the selected one, at p + 1, and needs the register that follows
    // entry p. The helper works on the entries alone, so the page is rebuilt afterwards because
    // the later rows have moved.
    InsertBehindSelected(Table(*enocean), SelectedRows(_ENOCEANList), [&](int p) {
        return RegisterFits(Host().DialogParent(), enocean->RegisterAfterEntry(p), p + 1);
    });
    tsENOCEANShow();
}

// Appends copies of the selected entries. Everything is copied except the Modbus register, which
// is worked out anew so that a copy does not sit on its original's registers.
void TENOCEANPage::CopyENOCEANentryClick()
{
    TENOCEANConverter* enocean = Enocean();
    if (!enocean)
        return;
    AppendCopies<ENOCEANConfigStruct>(
        Table(*enocean), *ENOCEANList, SelectedRows(_ENOCEANList),
        [&](ENOCEANConfigStruct& copy, int p) {
            const int64_t reg = enocean->RegisterAfterEntry(p);
            if (!RegisterFits(Host().DialogParent(), reg, p))
                return false;
            // Must come after the RegisterFits check: the 64-bit number is cut to 16 bits here, so
            // 65536 would turn into register 0.
            copy.MODBUSRegister = uint16_t(reg);
            return true;
        },
        [&](int at) { return RowTexts(*enocean, at); });
}

void TENOCEANPage::DeleteENOCEANListClick()
{
    // The helper gets both the list and the deletion of an entry, because row and entry have to go
    // together; removing only one would shift every index behind it.
    if (TENOCEANConverter* enocean = Enocean())
        DeleteSelectedRows(SelectedRows(_ENOCEANList), *ENOCEANList, [enocean](int p) { enocean->DeleteEntry(p); });
}

// Gives one ID to all selected entries. Only the ID cell is rewritten, so the live values in the
// rows stay. A cancelled prompt changes nothing.
void TENOCEANPage::SetENOCEANIDClick()
{
    TENOCEANConverter* enocean = Enocean();
    if (!enocean)
        return;
    const std::optional<uint32_t> id = AskEnoceanId(Host().DialogParent(), QStringLiteral("Set new ENOCEAN ID"));
    if (!id)
        return;
    for (int p : SelectedRows(_ENOCEANList)) {
        // Skips a row that has no entry behind it, so nothing is written past the used entries.
        if (p >= enocean->EntryCount)
            continue;
        enocean->Entries[size_t(p)].ENOCEANID = *id;
        ENOCEANList->SetCell(p, IdColumn, IdText(*id));
    }
}

void TENOCEANPage::ClearAllENOCEANListClick()
{
    // The two texts are the question and the caption put to the user; the callback removes the
    // entry that belongs to a row.
    if (TENOCEANConverter* enocean = Enocean())
        ClearAllRows(Host().DialogParent(), *ENOCEANList,
                     QStringLiteral("Do you really want to delete the complete ENOCEAN configuration in the list ?"),
                     QStringLiteral("DELETE COMPLETE CONFIGURATION"), [enocean](int p) { enocean->DeleteEntry(p); });
}

void TENOCEANPage::RenumberENOCEANMODBUSregistersClick()
{
    TENOCEANConverter* enocean = Enocean();
    if (!enocean)
        return;
    // The helper works with numbers only: the first callback gives an entry's register, the second
    // how many registers it takes. An entry at register 10 taking 2 registers puts the next at 12.
    // Sums are 64-bit so that running past 65535 can be seen by the fit check instead of wrapping.
    RenumberSelected(
        SelectedRows(_ENOCEANList), [enocean](int p) { return int64_t(std::as_const(enocean->Entries)[size_t(p)].MODBUSRegister); },
        [enocean](int p) { return int64_t(enocean->RegisterCountOfEntry(p)); },
        [this](int64_t next, int p) { return RegisterFits(Host().DialogParent(), next, p); },
        [&](int p, int64_t reg) {
            // Entry and cell are written in one step; the cell shows the number one higher than
            // the entry stores.
            enocean->Entries[size_t(p)].MODBUSRegister = uint16_t(reg);
            ENOCEANList->SetCell(p, 0, RegisterText(int(reg)));
        });
}

void TENOCEANPage::SortENOCEANMODBUSregisterClick()
{
    // The comparison is strictly less, so of two entries with the same register neither belongs
    // ahead of the other.
    if (TENOCEANConverter* enocean = Enocean())
        SortEntries(Host().DialogParent(), *ENOCEANList, *enocean,
                    QStringLiteral("Do you really want to sort the list with MODBUS Registers as sort index ?"),
                    QStringLiteral("SORT LIST MODBUS REGISTERS"),
                    [](const ENOCEANConfigStruct& a, const ENOCEANConfigStruct& b) { return a.MODBUSRegister < b.MODBUSRegister; });
}

void TENOCEANPage::SorttENOCEAN_IDsClick()
{
    if (TENOCEANConverter* enocean = Enocean())
        SortEntries(Host().DialogParent(), *ENOCEANList, *enocean,
                    QStringLiteral("Do you really want to sort the list with ENOCEAN IDs as sort index ?"),
                    QStringLiteral("SORT LIST ENOCEAN IDS"), [](const ENOCEANConfigStruct& a, const ENOCEANConfigStruct& b) {
                        // Entries with the same ID are ordered by start bit: of two with one ID
                        // and start bits 8 and 0, the one at 0 comes first. This keeps the fields
                        // of one device together in telegram order.
                        return a.ENOCEANID < b.ENOCEANID || (a.ENOCEANID == b.ENOCEANID && a.ENOCEANStart < b.ENOCEANStart);
                    });
}

void TENOCEANPage::FindENOCEANMODBUSregisterClick()
{
    TENOCEANConverter* enocean = Enocean();
    if (!enocean)
        return;
    FindRegisterCommand(Host().DialogParent(), _ENOCEANList, [enocean](int row, int a) {
        const int reg = std::as_const(enocean->Entries)[size_t(row)].MODBUSRegister;
        // An entry matches any register it covers, not just its first: one at 10 taking 2
        // registers is found for 10 and 11, but not for 12.
        return row < enocean->EntryCount && reg <= a && a < reg + enocean->RegisterCountOfEntry(row);
    });
}

void TENOCEANPage::FindENOCEAN_IDClick()
{
    TENOCEANConverter* enocean = Enocean();
    if (!enocean)
        return;
    const std::optional<uint32_t> id = AskEnoceanId(Host().DialogParent(), QStringLiteral("Search for ENOCEAN ID"));
    if (!id)
        return;
    // The ID must match exactly. Several entries may carry the same ID, one for each value of a
    // device, so the test is made per row and does not stop at a first hit.
    SelectMatchingRows(_ENOCEANList,
                       [&](int row) { return row < enocean->EntryCount && std::as_const(enocean->Entries)[size_t(row)].ENOCEANID == *id; });
}

void TENOCEANPage::FindENOCEANcommentClick()
{
    if (TENOCEANConverter* enocean = Enocean())
        FindCommentCommand(Host().DialogParent(), _ENOCEANList, [enocean](int row) {
            // A row without an entry counts as having an empty comment.
            return row < enocean->EntryCount ? std::as_const(enocean->Entries)[size_t(row)].Comment : QString();
        });
}

void TENOCEANPage::CopytoClipboard1Click()
{
    TENOCEANConverter* enocean = Enocean();
    if (!enocean || !EnOceanTableClipboard)
        return;
    // Marks what the list clipboard now holds. Paste compares this mark and does nothing when it
    // names another kind of list.
    ListClipboardKind = ListClipboardEnOcean;
    CopyToClipboard(Table(*enocean), Table(*EnOceanTableClipboard), SelectedRows(_ENOCEANList));
}

// Appends the clipboard's entries to the gateway. Nothing happens without a clipboard table or
// when the last copy came from another kind of list.
void TENOCEANPage::PastefromClipboard1Click()
{
    TENOCEANConverter* enocean = Enocean();
    if (!enocean || !EnOceanTableClipboard || ListClipboardKind != ListClipboardEnOcean)
        return;
    PasteFromClipboard<ENOCEANConfigStruct>(
        Table(*enocean), *ENOCEANList, Table(*EnOceanTableClipboard),
        [&](ENOCEANConfigStruct& entry, int at) {
            // A pasted entry does not keep its copied register; it takes the one after the entry
            // in front of it. If entry at - 1 covers registers 20 and 21, the pasted one starts at
            // 22. A register that does not fit refuses the entry.
            const int64_t reg = enocean->RegisterAfterEntry(at - 1);
            if (!RegisterFits(Host().DialogParent(), reg, at))
                return false;
            entry.MODBUSRegister = uint16_t(reg);
            return true;
        },
        [&](int at) { return RowTexts(*enocean, at); });
}

// A double click writes a value while test mode runs and edits the entry otherwise.
void TENOCEANPage::_ENOCEANListDblClick()
{
    if (Host().IsTestModeOn())
        SetNewValues();
    else
        OpenEditor();
}

void TENOCEANPage::OpenEditor()
{
    // Hidden first, so the editor stays closed when no entry is selected.
    ENOCEANEditPanel->hide();
    TENOCEANConverter* enocean = Enocean();
    if (!enocean)
        return;
    // Each selected entry fills the same fields in turn, so with several selected the last one
    // visited remains visible. OK then writes these fields to all selected entries.
    for (int p : SelectedRows(_ENOCEANList)) {
        if (p >= enocean->EntryCount)
            continue;
        const ENOCEANConfigStruct& e = std::as_const(enocean->Entries)[size_t(p)];
        ENOCEANEditPanel->show();
        // The edit shows the register counted from 1; OK subtracts the 1 again.
        ENOCEAN_MODBUS_Register->setText(QString::number(e.MODBUSRegister + 1));
        ShowListCode(ENOCEAN_MODBUS_Datatype, e.MODBUSDataType);
        ENOCEAN_MODBUS_Interval->setText(QString::number(e.MODBUSInterval));
        ENOCEAN_MODBUS_Factor->setText(ReportFloatText(e.MODBUSFactor));
        ENOCEAN_MODBUS_EO_ID->setText(IdText(e.ENOCEANID));
        // A type missing from the editor's list shows as no selection, and OK then leaves that
        // type as it is.
        ENOCEAN_MODBUS_ENOCEANRorgType->setCurrentIndex(RorgIndex(e.ENOCEANRorgType));
        ShowListCode(ENOCEAN_MODBUS_ENOCEANDataType, e.ENOCEANDataType);
        ShowListCode(ENOCEAN_MODBUS_ENOCEANInterpretation, e.ENOCEANInterpretation);
        ShowListCode(ENOCEAN_MODBUS_ENOCEANDirection, e.ENOCEANDirection);
        ENOCEAN_MODBUS_ENOCEANStartBit->setText(QString::number(e.ENOCEANStart));
        ENOCEAN_MODBUS_ENOCEANBitCount->setText(QString::number(e.ENOCEANLength));
        ENOCEAN_MODBUS_EOInScaleMin->setText(ReportFloatText(e.ENOCEANInScaleMin));
        ENOCEAN_MODBUS_EOInScaleMax->setText(ReportFloatText(e.ENOCEANInScaleMax));
        ENOCEAN_MODBUS_EOOutScaleMin->setText(ReportFloatText(e.ENOCEANOutScaleMin));
        ENOCEAN_MODBUS_EOOutScaleMax->setText(ReportFloatText(e.ENOCEANOutScaleMax));
        ENOCEAN_MODBUS_EOEnumValue->setText(QString::number(e.ENOCEANEnumValue));
        ENOCEAN_MODBUS_Comment->setText(e.Comment);
    }
}

// Writes the editor's fields to every entry selected at this moment, which need not be the
// selection the editor was opened with. A number out of range is reported and then either replaced
// or the old value kept, while the other fields are still stored.
void TENOCEANPage::ENOCEANEditOKClick()
{
    TENOCEANConverter* enocean = Enocean();
    if (!enocean)
        return;
    // Every number is read before anything is stored: a bad factor or scale leaves all entries
    // as they were.
    const double factor = StrToFloat(ENOCEAN_MODBUS_Factor->text());
    const double inMin = StrToFloat(ENOCEAN_MODBUS_EOInScaleMin->text());
    const double inMax = StrToFloat(ENOCEAN_MODBUS_EOInScaleMax->text());
    const double outMin = StrToFloat(ENOCEAN_MODBUS_EOOutScaleMin->text());
    const double outMax = StrToFloat(ENOCEAN_MODBUS_EOOutScaleMax->text());
    // Unlike the factor and scales, the integers do not raise. An unreadable register reads as 0
    // and an unreadable start bit, bit count or enum value as -1, values the checks below report
    // and adjust. An unreadable interval or ID becomes 0 without a message.
    const int32_t reg = StrToIntDef(ENOCEAN_MODBUS_Register->text(), 0);
    const int32_t interval = StrToIntDef(ENOCEAN_MODBUS_Interval->text(), 0);
    const uint32_t id = uint32_t(StrToIntDef(ENOCEAN_MODBUS_EO_ID->text(), 0));
    const int32_t start = StrToIntDef(ENOCEAN_MODBUS_ENOCEANStartBit->text(), -1);
    const int32_t length = StrToIntDef(ENOCEAN_MODBUS_ENOCEANBitCount->text(), -1);
    const int32_t enumValue = StrToIntDef(ENOCEAN_MODBUS_EOEnumValue->text(), -1);
    QWidget* parent = Host().DialogParent();
    // Set once any message was shown; it decides at the end whether the editor stays open.
    bool shown = false;
    const auto box = [&](const char* text, const char* caption) {
        ShowErrorBox(parent, QLatin1String(text), QLatin1String(caption));
        shown = true;
    };
    // A 16-bit field keeps its value when the number does not fit it.
    const auto word = [&](int32_t value, uint16_t keep, const char* caption) -> uint16_t {
        // Only the upper limit is tested, so callers must have dealt with negative numbers: -1
        // would pass and be stored as 65535.
        if (value <= LastWord)
            return uint16_t(value);
        box("Value has to be between 0 and 65535!", caption);
        return keep;
    };
    for (int p : SelectedRows(_ENOCEANList)) {
        if (p >= enocean->EntryCount)
            continue;
        ENOCEANConfigStruct& e = enocean->Entries[size_t(p)];
        // The edit counts from 1 and the entry from 0: 1 is stored as 0, and 65536 as 65535, the
        // highest number the 16-bit field holds. The check runs per entry, so a bad number is
        // reported once for each one selected.
        if (reg < 1 || reg > 65536) {
            box("REGISTER must be between 1 and 65536! Automatic adjust to 1!", "REGISTER ERROR");
            e.MODBUSRegister = 0;
        } else {
            e.MODBUSRegister = uint16_t(reg - 1);
        }
        e.MODBUSDataType = uint8_t(ListCode(ENOCEAN_MODBUS_Datatype, e.MODBUSDataType));
        // Two limits apply. 90000 is over 86400 and sets the interval to 0; 70000 passes here but
        // does not fit 16 bits, so word reports it and the old interval stays.
        if (interval < 0 || interval > 86400) {
            box("INTERVAL must be between 0 and 86400! Automatic adjust to 0!", "INTERVAL ERROR");
            e.MODBUSInterval = 0;
        } else {
            e.MODBUSInterval = word(interval, e.MODBUSInterval, "INTERVAL ERROR");
        }
        e.MODBUSFactor = factor;
        e.ENOCEANID = id;
        e.Comment = ENOCEAN_MODBUS_Comment->text();
        e.ENOCEANRorgType = RorgOfIndex(ENOCEAN_MODBUS_ENOCEANRorgType->currentIndex(), e.ENOCEANRorgType);
        e.ENOCEANDataType = uint8_t(ListCode(ENOCEAN_MODBUS_ENOCEANDataType, e.ENOCEANDataType));
        e.ENOCEANInterpretation = uint8_t(ListCode(ENOCEAN_MODBUS_ENOCEANInterpretation, e.ENOCEANInterpretation));
        if (start < 0) {
            box("ENOCEAN start bit must be >=0! Automatic adjust to 0!", "ENOCEAN START ERROR");
            e.ENOCEANStart = 0;
        } else {
            e.ENOCEANStart = word(start, e.ENOCEANStart, "ENOCEAN START ERROR");
        }
        if (length < 0) {
            box("ENOCEAN bit count must be >=0! Automatic adjust to 0!", "ENOCEAN BIT COUNT ERROR");
            e.ENOCEANLength = 0;
        } else {
            e.ENOCEANLength = word(length, e.ENOCEANLength, "ENOCEAN BIT COUNT ERROR");
        }
        e.ENOCEANInScaleMin = inMin;
        e.ENOCEANInScaleMax = inMax;
        e.ENOCEANOutScaleMin = outMin;
        e.ENOCEANOutScaleMax = outMax;
        if (enumValue < 0) {
            box("ENOCEAN enum value must be >=0! Automatic adjust to 0!", "ENOCEAN ENUM VALUE ERROR");
            e.ENOCEANEnumValue = 0;
        } else {
            e.ENOCEANEnumValue = enumValue;
        }
        e.ENOCEANDirection = uint8_t(ListCode(ENOCEAN_MODBUS_ENOCEANDirection, e.ENOCEANDirection));
        QStringList texts = RowTexts(*enocean, p);
        texts[ValueColumn] = ENOCEANList->Cell(p, ValueColumn);
        ENOCEANList->SetRow(p, texts);
    }
    // After a message the editor stays open so that the number can be corrected. The entries have
    // been stored by then, with the adjusted values in place.
    if (!shown)
        ENOCEANEditPanel->hide();
}

// Nothing is stored before OK, so hiding the panel is enough to drop the input.
void TENOCEANPage::ENOCEANEditCANCELClick() { ENOCEANEditPanel->hide(); }

// The refill is handed over as a callback, so the page can be brought up to date by the upload
// command itself.
void TENOCEANPage::actENOCEANUploadExecute() { RunUploadCommand(Host(), [this] { tsENOCEANShow(); }); }

// ---- test mode ---------------------------------------------------------------------------------

void TENOCEANPage::RefreshENOCEANValues()
{
    // The refresh stands back while a user action is under way, so it does not read from the
    // gateway or change rows in the middle of it.
    if (UserActionActive)
        return;
    // Live values and the entry editor do not go together: a refresh closes an editor left open,
    // and what was typed is lost.
    ENOCEANEditPanel->hide();
    // The helper is told, per entry, how many registers to read, where they start and how to turn
    // the words into text. It rewrites only the value column, so the selection and the other cells
    // are left alone.
    if (TENOCEANConverter* enocean = Enocean())
        RefreshEntryValues(
            *enocean, *ENOCEANList, ValueColumn, enocean->EntryCount,
            [enocean](int i) { return enocean->RegisterCountOfEntry(i); },
            [enocean](int i) { return int(std::as_const(enocean->Entries)[size_t(i)].MODBUSRegister); },
            [enocean](int i, const std::vector<uint16_t>& words) {
                // The words are decoded by the entry's Modbus datatype. The pointer carries no
                // length, so the vector must hold as many words as that datatype needs.
                return TKNXConverter::LiveValueText(
                    TENOCEANConverter::DecodeRegisters(std::as_const(enocean->Entries)[size_t(i)].MODBUSDataType, words.data()));
            },
            QStringLiteral("Error in communication with ENOCEAN converter"));
    UserActionActive = false;
}

// The value writer raises no action flag: a refresh during its prompt only rewrites the values.
void TENOCEANPage::SetNewValues()
{
    ENOCEANEditPanel->hide();
    TENOCEANConverter* enocean = Enocean();
    if (!enocean)
        return;
    // The callbacks are, in order: whether an entry can be written, the check of the typed text,
    // the write itself and the register name for display. Check and write are separate so that a
    // text can be refused before anything is sent.
    SetNewValuesCommand(Host().DialogParent(), SelectedRows(_ENOCEANList), enocean->EntryCount,
                        {[enocean](int p) {
                             const ENOCEANConfigStruct& e = std::as_const(enocean->Entries)[size_t(p)];
                             // An entry takes a value only with direction code 2 and a Modbus
                             // datatype code from 1 to 10; direction 2 with datatype 0 is turned
                             // down, as is datatype 5 with direction 1.
                             return e.ENOCEANDirection == 2 && e.MODBUSDataType >= 1 && e.MODBUSDataType <= 10;
                         },
                         [enocean](int p, const QString& text) { enocean->CheckEntryValue(p, text); },
                         [enocean](int p, const QString& text) { enocean->WriteEntryValue(p, text); },
                         [enocean](int p) { return RegisterText(std::as_const(enocean->Entries)[size_t(p)].MODBUSRegister); }});
}
