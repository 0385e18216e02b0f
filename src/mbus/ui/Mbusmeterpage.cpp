/*
 * Builds the page for one M-Bus meter and carries its edits into the meter object selected in the
 * tree. The constructor creates the controls and connects them; tsMBusMeterShow loads the selected
 * meter, and the exit and click handlers write single fields back. Handlers ask the host for the
 * selection each time instead of keeping a meter pointer, and do nothing without one. The
 * datapoint list is a copy in text form: a row's number is the datapoint's position in the meter,
 * so the two must change together. Gateway commands go through RunMBusCommand, while editor and
 * library dialogs are picked by the gateway's group.
 */
#include "mbus/ui/Mbusmeterpage.h"

#include "comm/ui/Commandkit.h"
#include "mbus/Mbuscommands.h"
#include "mbus/Mbusconverter.h"
#include "mbus/ui/Mbuscommandframe.h"
#include "mbus/Mbusmeterediting.h"
#include "comm/ui/Entryfields.h"
#include "mbus/ui/Mbusdatabase.h"
#include "mbus/ui/Mbusdatabase2020.h"
#include "mbus/ui/Mbusdatapoint.h"
#include "mbus/ui/Mbusdatapoint2020.h"
#include "platform/ui/Dialogs.h"
#include "catalogue/Reconst.h"
#include "platform/ui/Plainlabel.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Edits that show what the user types in capitals, the cursor kept where it was.
void MakeUpperCase(QLineEdit* edit)
{
    // The textEdited signal comes only from typing, not from setText, so the change made here does
    // not call this handler again. setText moves the cursor to the end, hence the saved position:
    // typing a lower-case letter in the middle would otherwise throw the user to the end of the
    // field.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}

} // namespace

TFamilyPage* TMBusMeterPage::Create(TPageHost& host, QWidget* parent) { return new TMBusMeterPage(host, parent); }

TMBusMeterPage::TMBusMeterPage(TPageHost& host, QWidget* parent)
    : TFamilyPage(host, QStringLiteral("tsMBusMeter"), parent)
{
    // ---- meter commands
    MBusMeterToolBar = AddCommandBar(widget(), QStringLiteral("MBusMeterToolBar"));
    actReadMeterData = AddCommand("actReadMeterData", QStringLiteral("Read meter data"),
                                  QStringLiteral("Reads answer frame of this meter"));
    actChangePrimAddress = AddCommand("actChangePrimAddress", QStringLiteral("Change primary address"),
                                      QStringLiteral("Change primary address of meter using secondary address"));
    // The handler is a method pointer copied into the lambda, since the loop variable is gone when
    // the action is triggered. Each command goes through Run.
    for (const auto& [action, handler] : {std::pair{actReadMeterData, &TMBusMeterPage::actReadMeterDataExecute},
                                          std::pair{actChangePrimAddress, &TMBusMeterPage::actChangePrimAddressExecute}}) {
        MBusMeterToolBar->addAction(action);
        connect(action, &QAction::triggered, this, [this, handler = handler] { Run([this, handler] { (this->*handler)(); }); });
    }
    Content()->addWidget(MBusMeterToolBar);

    // ---- common slave settings
    auto* common = new QGroupBox(QStringLiteral("Common M-Bus slave settings"), widget());
    common->setObjectName(QStringLiteral("pnlMBusMeterCommon"));
    auto* grid = new QGridLayout(common);

    txtMeterName = AddEdit(common, "txtMeterName");
    OnExit(txtMeterName, [this] { Host().ChangeNodeNameOnExit(txtMeterName); });
    connect(txtMeterName, &QLineEdit::returnPressed, this, [this] {
        Run([this] { Host().ChangeNodeNameOnExit(txtMeterName); });
        txtMeterName->clearFocus();
    });
    cmbMeterAdr = AddCombo(common, "cmbMeterAdr");
    // Entry n stands at position n, which lets tsMBusMeterShow select an address by using it as
    // the index.
    for (int i = 0; i <= 255; ++i)
        cmbMeterAdr->addItem(QString::number(i));
    OnActivated(cmbMeterAdr, [this] { MeterComboChange(cmbMeterAdr); });

    grpMBusMeterAdrMode = new QGroupBox(QStringLiteral("Addressing mode"), common);
    grpMBusMeterAdrMode->setObjectName(QStringLiteral("grpMBusMeterAdrMode"));
    MBusMeterAdrModeButtons = new QButtonGroup(grpMBusMeterAdrMode);
    auto* modes = new QVBoxLayout(grpMBusMeterAdrMode);
    const char* modeTexts[] = {"Primary address", "Secondary address"};
    // The button ids 0 and 1 are the values of the meter's AddressMode, so the order of the texts
    // is fixed.
    for (int id = 0; id < 2; ++id) {
        auto* button = new QRadioButton(QLatin1String(modeTexts[id]), grpMBusMeterAdrMode);
        MBusMeterAdrModeButtons->addButton(button, id);
        modes->addWidget(button);
    }
    // The idClicked signal comes from a click by the user, not from setChecked, so loading a meter
    // does not write the mode back.
    connect(MBusMeterAdrModeButtons, &QButtonGroup::idClicked, this, [this] { Run([this] { grpMBusMeterAdrModeClick(); }); });

    // The secondary address in its four parts: medium, generation, manufacturer, id number.
    struct TAddressPart {
        const char* Name;
        int Length;
        QLineEdit* TMBusMeterPage::*Edit;
    };
    // The order and lengths form the address text: 2 + 2 + 4 + 8 = 16 characters. tsMBusMeterShow
    // cuts the text at these offsets and MBusMeterSecAdrExit joins it in this order, so a change
    // here must be made in both.
    static constexpr TAddressPart parts[] = {
        {"txtMBusMeterMedium", 2, &TMBusMeterPage::txtMBusMeterMedium},
        {"txtMBusMeterGeneration", 2, &TMBusMeterPage::txtMBusMeterGeneration},
        {"txtMBusMeterMan", 4, &TMBusMeterPage::txtMBusMeterMan},
        {"txtMBusMeterIdentNr", 8, &TMBusMeterPage::txtMBusMeterIdentNr},
    };
    auto* secondary = new QHBoxLayout;
    for (const TAddressPart& part : parts) {
        QLineEdit* edit = AddEdit(common, part.Name);
        edit->setMaxLength(part.Length);
        // Room for the widest digits of the part and the frame.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(part.Length, QLatin1Char('W'))) + 12);
        MakeUpperCase(edit);
        // All four edits share one handler, because the address is stored as a whole and not part
        // by part.
        OnExit(edit, [this] { MBusMeterSecAdrExit(); });
        // The length doubles as the stretch factor, so extra width is shared out 2:2:4:8.
        secondary->addWidget(edit, part.Length);
        // Sets the page's member through the pointer in the table; the other methods reach the
        // edit only through that member.
        this->*part.Edit = edit;
    }

    txtMBusMeterManufacturerTxt = AddEdit(common, "txtMBusMeterManufacturerTxt");
    txtMBusMeterManufacturerTxt->setMaxLength(8);
    txtMBusMeterManufacturerTxt->setToolTip(QStringLiteral("manufacturer name as text"));
    OnExit(txtMBusMeterManufacturerTxt, [this] { txtMBusMeterManufacturerTxtExit(); });
    txtMBusMeterStatus = AddEdit(common, "txtMBusMeterStatus");
    txtMBusMeterStatus->setMaxLength(8);
    txtMBusMeterStatusTxt = PlainTextLabel(QString(), common);
    txtMBusMeterStatusTxt->setObjectName(QStringLiteral("txtMBusMeterStatusTxt"));
    txtMBusMeterStatusTxt->setWordWrap(true);
    txtMBusMeterStatusTxt->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Slave name:"), common), row, 0);
    grid->addWidget(txtMeterName, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Primary meter address:"), common), row, 0);
    grid->addWidget(cmbMeterAdr, row++, 1);
    grid->addWidget(grpMBusMeterAdrMode, 0, 3, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Secondary meter address (hex):"), common), row, 0);
    grid->addLayout(secondary, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Manufacturer name:"), common), row, 0);
    grid->addWidget(txtMBusMeterManufacturerTxt, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Meter status:"), common), row, 0);
    grid->addWidget(txtMBusMeterStatus, row, 1);
    // The status text covers two rows, this one and the empty one below it. The next line gives
    // that empty row the height of two text lines, so a wrapped text has room before the poll
    // fields begin.
    grid->addWidget(txtMBusMeterStatusTxt, row++, 2, 2, 2);
    grid->setRowMinimumHeight(row++, txtMBusMeterStatusTxt->fontMetrics().lineSpacing() * 2);

    // The two poll groups: delays before and after, repeats.
    struct TPollEdit {
        const char* Name;
        const char* Caption;
        int Row;
        int Column;
        QLineEdit* TMBusMeterPage::*Edit;
        void (TMBusMeterPage::*Exit)();
    };
    // One line per edit: position in the grid, the member to set and the method to call on
    // leaving. A new poll field also needs its line in tsMBusMeterShow, or it would not be loaded.
    static constexpr TPollEdit polls[] = {
        {"txtMBUSPollPreDelay1", "Poll pre delay 1:", 0, 0, &TMBusMeterPage::txtMBUSPollPreDelay1,
         &TMBusMeterPage::txtMBUSPollPreDelay1Exit},
        {"txtMBUSPollPostDelay1", "Poll post delay 1:", 0, 1, &TMBusMeterPage::txtMBUSPollPostDelay1,
         &TMBusMeterPage::txtMBUSPollPostDelay1Exit},
        {"txtMBUSPollRepeats1", "Poll repeats 1:", 0, 2, &TMBusMeterPage::txtMBUSPollRepeats1,
         &TMBusMeterPage::txtMBUSPollRepeats1Exit},
        {"txtMBUSPollPreDelay2", "Poll pre delay 2:", 1, 0, &TMBusMeterPage::txtMBUSPollPreDelay2,
         &TMBusMeterPage::txtMBUSPollPreDelay2Exit},
        {"txtMBUSPollPostDelay2", "Poll post delay 2:", 1, 1, &TMBusMeterPage::txtMBUSPollPostDelay2,
         &TMBusMeterPage::txtMBUSPollPostDelay2Exit},
        {"txtMBUSPollRepeats2", "Poll repeats 2:", 1, 2, &TMBusMeterPage::txtMBUSPollRepeats2,
         &TMBusMeterPage::txtMBUSPollRepeats2Exit},
    };
    auto* pollGrid = new QGridLayout;
    for (const TPollEdit& p : polls) {
        QLineEdit* edit = AddEdit(common, p.Name);
        edit->setMaxLength(8);
        OnExit(edit, [this, exit = p.Exit] { (this->*exit)(); });
        // Each table column takes two grid columns, label then edit: Column 2 uses grid columns 4
        // and 5.
        pollGrid->addWidget(new QLabel(QLatin1String(p.Caption), common), p.Row, 2 * p.Column);
        pollGrid->addWidget(edit, p.Row, 2 * p.Column + 1);
        this->*p.Edit = edit;
    }
    grid->addLayout(pollGrid, row++, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    Content()->addWidget(common);

    // ---- datapoints
    auto* points = new QGroupBox(QStringLiteral("Datapoints"), widget());
    points->setObjectName(QStringLiteral("pnlMBusMeterDatapoints"));
    auto* pointsLayout = new QVBoxLayout(points);
    MBusDatapointsToolBar = AddCommandBar(points, QStringLiteral("MBusDatapointsToolBar"));
    actAddValue = AddCommand("actAddValue", QStringLiteral("&Add datapoint"), QStringLiteral("Add datapoint manually"));
    actDeleteValue = AddCommand("actDeleteValue", QStringLiteral("&Delete datapoint"),
                                QStringLiteral("Delete selected datapoint(s)"));
    actValueFromLibrary = AddCommand("actValueFromLibrary", QStringLiteral("Add &from database..."),
                                     QStringLiteral("Add datapoints from database..."));
    actAddToLibrary = AddCommand("actAddToLibrary", QStringLiteral("Add &to database..."),
                                 QStringLiteral("Add current slave configuration to database..."));
    // The order here is the order of the buttons on the tool bar.
    const std::pair<QAction*, void (TMBusMeterPage::*)()> commands[] = {
        {actAddValue, &TMBusMeterPage::actAddValueExecute},
        {actDeleteValue, &TMBusMeterPage::actDeleteValueExecute},
        {actValueFromLibrary, &TMBusMeterPage::actValueFromLibraryExecute},
        {actAddToLibrary, &TMBusMeterPage::actAddToLibraryExecute},
    };
    for (const auto& [action, handler] : commands) {
        MBusDatapointsToolBar->addAction(action);
        connect(action, &QAction::triggered, this, [this, handler = handler] { Run([this, handler] { (this->*handler)(); }); });
    }
    pointsLayout->addWidget(MBusDatapointsToolBar);

    MeterDatapoints = new QTableWidget(points);
    MeterDatapoints->setObjectName(QStringLiteral("MeterDatapoints"));
    MeterDatapoints->setShowGrid(true);
    // Whole rows are selected because the handlers read the selection with selectedRows, which
    // reports only rows selected in full.
    MeterDatapoints->setSelectionBehavior(QAbstractItemView::SelectRows);
    MeterDatapoints->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MeterDatapoints->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MeterDatapoints->verticalHeader()->setVisible(false);
    MeterDatapoints->horizontalHeader()->setSectionsClickable(false);
    MeterDatapoints->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    MeterDatapoints->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    MeterDatapoints->horizontalHeader()->setStretchLastSection(false);
    // The narrowest column limit of either layout; ClampColumn keeps each to its own.
    MeterDatapoints->horizontalHeader()->setMinimumSectionSize(10);
    MeterDatapoints->setMinimumHeight(MeterDatapoints->fontMetrics().lineSpacing() * 12);
    // Catches widths dragged by the user as well as those set by the program, so the limits hold
    // in both cases.
    connect(MeterDatapoints->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { ClampColumn(column, width); });
    connect(MeterDatapoints, &QTableWidget::itemDoubleClicked, this, [this] { Run([this] { MeterDatapointsDblClick(); }); });
    pointsLayout->addWidget(MeterDatapoints, 1);
    Content()->addWidget(points, 1);
    // The list takes the rest of the page, not the space kept below the parts of other pages.
    if (auto* outer = qobject_cast<QBoxLayout*>(widget()->layout())) {
        outer->setStretch(0, 1);
        outer->setStretch(1, 0);
    }
}

TMBusMeter* TMBusMeterPage::SelectedMeter() { return NodeObject<TMBusMeter>(Host().SelectedNode()); }

// Gives null when nothing is selected or the selected converter is of another kind.
TMBusConverter* TMBusMeterPage::SelectedMBusConverter() { return dynamic_cast<TMBusConverter*>(Host().SelectedConverter()); }

// Without an M-Bus converter the answer is false, so the page falls back to the older columns and
// dialogs.
bool TMBusMeterPage::NewerGroup()
{
    const TMBusConverter* converter = SelectedMBusConverter();
    return converter && converter->IsNewerGroup();
}

void TMBusMeterPage::LogLine(const TBaseConverter* converter, const QString& text)
{
    // The host may have no log; the line is then dropped.
    if (TPageLog* log = Host().Log())
        log->Log(converter, text);
}

void TMBusMeterPage::ClearStatus() { Host().ShowStatus(nullptr, QString(), 0); }

// Loads every field from the selected meter and rebuilds the datapoint list. It is called again
// after a meter was read, so it must not depend on what the controls showed before. Without a
// meter the controls keep their contents.
void TMBusMeterPage::tsMBusMeterShow()
{
    Host().SetProjectActions(false, true);
    const TMBusMeter* meter = SelectedMeter();
    if (!meter)
        return;
    txtMeterName->setText(meter->Caption);
    cmbMeterAdr->setCurrentIndex(meter->PrimaryAddress);
    if (QAbstractButton* mode = MBusMeterAdrModeButtons->button(meter->AddressMode))
        mode->setChecked(true);
    else if (QAbstractButton* checked = MBusMeterAdrModeButtons->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked. Exclusivity is lifted
        // for a moment so that an AddressMode without a button, such as 2, shows neither choice
        // instead of the previous meter's.
        MBusMeterAdrModeButtons->setExclusive(false);
        checked->setChecked(false);
        MBusMeterAdrModeButtons->setExclusive(true);
    }
    // Cuts the address into its four edits: 0407A51112345678 becomes 04, 07, A511 and 12345678.
    const QString digits = meter->GetSecondaryAddressText();
    txtMBusMeterMedium->setText(digits.mid(0, 2));
    txtMBusMeterGeneration->setText(digits.mid(2, 2));
    txtMBusMeterMan->setText(digits.mid(4, 4));
    txtMBusMeterIdentNr->setText(digits.mid(8, 8));
    txtMBusMeterManufacturerTxt->setText(meter->Manufacturer);
    const std::pair<QLineEdit*, int32_t> polls[] = {
        {txtMBUSPollPreDelay1, meter->PollPreDelay1},   {txtMBUSPollPreDelay2, meter->PollPreDelay2},
        {txtMBUSPollPostDelay1, meter->PollPostDelay1}, {txtMBUSPollPostDelay2, meter->PollPostDelay2},
        {txtMBUSPollRepeats1, meter->PollRepeats1},     {txtMBUSPollRepeats2, meter->PollRepeats2},
    };
    for (const auto& [edit, value] : polls)
        edit->setText(QString::number(value));
    txtMBusMeterStatus->setText(MeterStatusEditText(meter->Status));
    txtMBusMeterStatusTxt->setText(MeterStatusText(meter->Status));
    FillDatapointList(*meter);
}

// Rebuilds the table from the meter, headers included, as the two gateway groups have different
// columns. Row r is filled from datapoint r; MeterDatapointsDblClick and actDeleteValueExecute use
// the row number as the position in the meter, so the rows must not be sorted or filtered. The
// selection is lost, because the old rows are removed.
void TMBusMeterPage::FillDatapointList(const TMBusMeter& meter)
{
    // Tells the host that the program, not the user, is changing the page. The call at the end
    // takes this back, so a return added in between would leave the host in that state.
    Host().SetPageFilling(true);
    // Has to be set before any column width: setting a width runs ClampColumn, which takes its
    // limits from this member.
    Newer = NewerGroup();
    const auto columns = DatapointColumns(Newer);
    MeterDatapoints->setUpdatesEnabled(false);
    MeterDatapoints->clear();
    MeterDatapoints->setRowCount(0);
    MeterDatapoints->setColumnCount(int(columns.size()));
    for (int c = 0; c < int(columns.size()); ++c) {
        auto* header = new QTableWidgetItem(QLatin1String(columns[size_t(c)].Caption));
        header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        MeterDatapoints->setHorizontalHeaderItem(c, header);
        // The layout's width, unless a large font needs more for the caption (within the limits).
        const TDatapointColumn& column = columns[size_t(c)];
        const int caption = MeterDatapoints->horizontalHeader()->fontMetrics().horizontalAdvance(header->text()) + 12;
        // The wider of layout width and caption counts, then the limits: with a Width of 80, a
        // caption needing 95 and a Maximum of 90, the column gets 90.
        MeterDatapoints->setColumnWidth(c, std::clamp(std::max(column.Width, caption), column.Minimum, column.Maximum));
    }
    MeterDatapoints->setRowCount(meter.Datapoints.Count());
    for (int r = 0; r < meter.Datapoints.Count(); ++r) {
        const QStringList texts = DatapointRowTexts(*meter.Datapoints.GetDatapoint(r), Newer);
        for (int c = 0; c < texts.size(); ++c) {
            // On one line, as the tree shows a name: a datapoint's caption may come with a line break.
            auto* item = new QTableWidgetItem(OneLineText(texts[c]));
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            MeterDatapoints->setItem(r, c, item);
        }
    }
    MeterDatapoints->setUpdatesEnabled(true);
    Host().SetPageFilling(false);
}

// Uses the stored Newer and not the current selection, so the limits are those of the columns now
// in the list, even if another converter has been selected since the last fill.
void TMBusMeterPage::ClampColumn(int column, int width)
{
    const auto columns = DatapointColumns(Newer);
    if (column < 0 || column >= int(columns.size()))
        return;
    const TDatapointColumn& limits = columns[size_t(column)];
    const int clamped = std::clamp(width, limits.Minimum, limits.Maximum);
    // Setting the width sends sectionResized again and leads back here. The second call finds the
    // width within its limits and ends, so the test for a difference is what stops the recursion.
    if (clamped != width)
        MeterDatapoints->setColumnWidth(column, clamped);
}

void TMBusMeterPage::MeterComboChange(QComboBox* sender)
{
    // Keeps the text of any other combo box from being stored as an address.
    if (sender->objectName() != QLatin1String("cmbMeterAdr"))
        return;
    TMBusMeter* meter = SelectedMeter();
    LogText(Host().SelectedConverter(), QStringLiteral("Changing m-bus address"), sender->currentText());
    if (!meter)
        return;
    bool ok = false;
    const int address = sender->currentText().toInt(&ok, 10);
    // The entries run from 0 to 255, so each fits the 8-bit field. A text that is no number is
    // stored as 255.
    meter->PrimaryAddress = uint8_t(ok ? address : 255);
}

void TMBusMeterPage::grpMBusMeterAdrModeClick()
{
    if (TMBusMeter* meter = SelectedMeter())
        meter->AddressMode = uint8_t(std::max(MBusMeterAdrModeButtons->checkedId(), 0));
}

// Runs when any of the four parts is left and hands the joined text to the meter, which may reject
// it by an exception. The exception is caught here, shown and logged, and the focus goes to the id
// number whichever part was left.
void TMBusMeterPage::MBusMeterSecAdrExit()
{
    TMBusMeter* meter = SelectedMeter();
    if (!meter)
        return;
    const QString text = txtMBusMeterMedium->text() + txtMBusMeterGeneration->text() + txtMBusMeterMan->text()
                         + txtMBusMeterIdentNr->text();
    try {
        meter->SetSecondaryAddressText(text);
    } catch (const Exception& e) {
        ShowErrorBox(Host().DialogParent(), e.Message(), LoadResString(SError));
        LogError(Host().SelectedConverter(), e);
        txtMBusMeterIdentNr->setFocus();
    }
}

void TMBusMeterPage::MeterDatapointsDblClick()
{
    TMBusMeter* meter = SelectedMeter();
    const QModelIndexList rows = MeterDatapoints->selectionModel()->selectedRows();
    if (!meter || rows.isEmpty())
        return;
    int row = rows.front().row();
    // The selection can hold several rows in any order, and the topmost is edited: with rows 4 and
    // 2 selected it is row 2.
    for (const QModelIndex& index : rows)
        row = std::min(row, index.row());
    TMBusDatapoint* datapoint = meter->Datapoints.GetDatapoint(row);
    const QString caption = QStringLiteral("Edit M-Bus datapoint...");
    // Both dialog generations share the show / run / store steps; only the type differs.
    const auto edit = [&](auto* dialog) {
        // The window functions may return null, for example the 2020 one in an edition without
        // those models.
        if (!dialog)
            return false;
        dialog->setWindowTitle(caption);
        dialog->ShowDatapoint(*datapoint);
        LogInt(Host().SelectedConverter(), QStringLiteral("Editing m-bus datapoint"), row);
        // The datapoint is written only after OK; up to then it has only been read, so Cancel
        // needs no undo.
        if (ExecDialog(*dialog) != QDialog::Accepted)
            return false;
        dialog->StoreDatapoint(*datapoint);
        return true;
    };
    if (!(NewerGroup() ? edit(MBusDatapoint2020Window()) : edit(MBusDatapointWindow())))
        return;
    FillDatapointList(*meter);
}

void TMBusMeterPage::actAddValueExecute()
{
    // Only supplies the starting values for the editor and never enters the meter itself. Datatype
    // 2 preselects the third entry of the older editor's list, the Float32 text; the 2020 editor
    // does not show this field.
    TMBusDatapoint templ;
    ClearStatus();
    templ.Index = 0;
    templ.Exponent = 0;
    templ.Datatype = 2;
    const QString caption = QStringLiteral("Add M-Bus datapoint...");
    // Both dialog generations share the show / run / store steps; only the type differs.
    const auto add = [&](auto* dialog) {
        if (!dialog)
            return;
        dialog->setWindowTitle(caption);
        dialog->ShowDatapoint(templ);
        LogLine(Host().SelectedConverter(), QStringLiteral("Adding m-bus datapoint"));
        if (ExecDialog(*dialog) != QDialog::Accepted)
            return;
        // The meter is asked for after the dialog has closed, and the new datapoint is created
        // only now, so Cancel leaves no empty entry behind.
        TMBusMeter* meter = SelectedMeter();
        if (!meter)
            return;
        dialog->StoreDatapoint(*meter->Datapoints.AddDatapoint(0));
        FillDatapointList(*meter);
    };
    if (NewerGroup())
        add(MBusDatapoint2020Window());
    else
        add(MBusDatapointWindow());
}

// Deletes each selected row from the meter and from the table in the same step. This keeps row
// numbers and datapoint positions equal without filling the list again.
void TMBusMeterPage::actDeleteValueExecute()
{
    ClearStatus();
    TMBusMeter* meter = SelectedMeter();
    QModelIndexList rows = MeterDatapoints->selectionModel()->selectedRows();
    if (!meter || rows.isEmpty())
        return;
    LogLine(Host().SelectedConverter(), QStringLiteral("Deleting %1 m-bus datapoint(s)").arg(rows.size()));
    // From the last row to the first, so the positions still to delete stay where they are.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
    // For rows 1 and 3, row 3 goes first and row 1 is still in its place. The other way round, the
    // datapoint at 3 would have moved to 2 and a wrong one would be deleted.
    for (const QModelIndex& index : rows) {
        const int row = index.row();
        meter->Datapoints.Delete(row);
        MeterDatapoints->removeRow(row);
    }
}

void TMBusMeterPage::actValueFromLibraryExecute()
{
    ClearStatus();
    TwinMBusDatabase* library = NewerGroup() ? MBusDatabase2020Window() : MBusDatabaseWindow();
    TMBusMeter* meter = SelectedMeter();
    if (!library || !meter)
        return;
    // Both are tested: OK alone does not prove that a meter was chosen, and ResultMeter is null
    // when there is none.
    if (library->ShowModal() != QDialog::Accepted || !library->ResultMeter)
        return;
    // A reference into the meter that the library dialog owns, so it is used up here and not kept.
    // The library's datapoints are added to those the meter already has; nothing is replaced.
    const TMBusDatapoints& taken = library->ResultMeter->Datapoints;
    LogLine(Host().SelectedConverter(), QStringLiteral("Copying %1 datapoint(s) from m-bus database").arg(taken.Count()));
    meter->Datapoints.AddCopies(taken);
    FillDatapointList(*meter);
}

void TMBusMeterPage::actAddToLibraryExecute()
{
    ClearStatus();
    LogLine(nullptr, QStringLiteral("Adding a m-bus meter to the database"));
    TwinMBusDatabase* library = NewerGroup() ? MBusDatabase2020Window() : MBusDatabaseWindow();
    const TMBusMeter* meter = SelectedMeter();
    // The result is not looked at, since the library dialog reports a failed write itself.
    if (library && meter)
        library->AddToDatabase(*meter);
}

// Reads the selected meter through its gateway and then loads the page again. The meter is passed
// on by its index among its siblings in the tree, so only a node at level 2 is accepted. The log
// line comes before that check and shows index 0 when no node is selected.
void TMBusMeterPage::actReadMeterDataExecute()
{
    TBaseConverter* selected = Host().SelectedConverter();
    const TTreeNode* node = Host().SelectedNode();
    const int index = node ? node->Index() : 0;
    LogInt(selected, QStringLiteral("reading data from meter"), index);
    if (!node || node->Level() != 2)
        return;
    // The gateway is opened before its mode is set and the meter read; each step needs the one
    // before it. Progress goes from the reader through the callback to the host's status display.
    RunMBusCommand(Host(), QString(), TMBusCommandEnd::RestartThenClose, [this, index](TMBusConverter& gateway) {
        gateway.Open(false);
        gateway.SetMode(2);
        ReadMeterData(gateway, index, [this, &gateway](const QString& text, int progress) {
            Host().ShowStatus(&gateway, text, progress);
        });
    });
    // The list shows the datapoints read.
    tsMBusMeterShow();
}

// Follows the same course as reading a meter: level check, open, set the mode, then the command
// with the meter's index. The page is not loaded again afterwards, because the lambda changes no
// field shown here.
void TMBusMeterPage::actChangePrimAddressExecute()
{
    const TTreeNode* node = Host().SelectedNode();
    if (!node || node->Level() != 2)
        return;
    const int index = node->Index();
    RunMBusCommand(Host(), QString(), TMBusCommandEnd::RestartThenClose, [this, index](TMBusConverter& gateway) {
        gateway.Open(false);
        Host().ShowStatus(&gateway, QStringLiteral("Changing converter mode..."), 250);
        gateway.SetMode(2);
        gateway.ChangePrimaryAddress(index);
    });
}

void TMBusMeterPage::txtMBusMeterManufacturerTxtExit()
{
    if (TMBusMeter* meter = SelectedMeter())
        meter->Manufacturer = txtMBusMeterManufacturerTxt->text();
}

// Shared by the six poll edits; the member pointer says which field of the meter is meant.
// EditNumber gets the current value as text along with the edit, and the name for its message.
// When it returns no number, the field keeps its value.
void TMBusMeterPage::StorePollValue(QLineEdit* edit, int32_t TMBusMeter::*field, const QString& name)
{
    TMBusMeter* meter = SelectedMeter();
    if (!meter)
        return;
    if (const auto value = EditNumber(Host().DialogParent(), edit, PollField(name), QString::number(meter->*field)))
        meter->*field = int32_t(*value);
}

// Each of these six ties one edit to its meter field and to the name the user sees in a message.
// Edit, field and name must agree, or a value would land in the wrong group.
void TMBusMeterPage::txtMBUSPollPreDelay1Exit() { StorePollValue(txtMBUSPollPreDelay1, &TMBusMeter::PollPreDelay1, QStringLiteral("Poll pre delay 1")); }
void TMBusMeterPage::txtMBUSPollPreDelay2Exit() { StorePollValue(txtMBUSPollPreDelay2, &TMBusMeter::PollPreDelay2, QStringLiteral("Poll pre delay 2")); }
void TMBusMeterPage::txtMBUSPollPostDelay1Exit() { StorePollValue(txtMBUSPollPostDelay1, &TMBusMeter::PollPostDelay1, QStringLiteral("Poll post delay 1")); }
void TMBusMeterPage::txtMBUSPollPostDelay2Exit() { StorePollValue(txtMBUSPollPostDelay2, &TMBusMeter::PollPostDelay2, QStringLiteral("Poll post delay 2")); }
void TMBusMeterPage::txtMBUSPollRepeats1Exit() { StorePollValue(txtMBUSPollRepeats1, &TMBusMeter::PollRepeats1, QStringLiteral("Poll repeats 1")); }
void TMBusMeterPage::txtMBUSPollRepeats2Exit() { StorePollValue(txtMBUSPollRepeats2, &TMBusMeter::PollRepeats2, QStringLiteral("Poll repeats 2")); }
