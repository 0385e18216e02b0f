/*
 * Edits one datapoint of the older gateways in a modal dialog. The meter page fills the fields
 * with ShowDatapoint, runs the dialog and calls StoreDatapoint after OK, while btnOkClick checks
 * the index before it lets the dialog close. The dialog keeps no reference to the datapoint, so
 * Cancel leaves it as it was. Reading a number and checking ranges are free functions, because the
 * 2020 editor uses them too.
 */
#include "mbus/ui/Mbusdatapoint.h"

#include "catalogue/Reconst.h"
#include "comm/ui/Entryfields.h"
#include "mbus/Mbusconverter.h"
#include "mbus/Mbusmeterediting.h"
#include "mbus/ui/Mbusdialogparts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keptdialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TwinMBusDatapoint* winMBusDatapoint = nullptr;

TwinMBusDatapoint* MBusDatapointWindow() { return KeptDialog(winMBusDatapoint); }

namespace {

// Holds a letter outside ASCII, so it must be read with fromUtf8; fromLatin1 would show two wrong
// characters in its place.
constexpr char kEnterHint[] = "Eingabe mit [ENTER] bestätigen.";

} // namespace

namespace {

// Every datapoint field reads decimal numbers; a text that is none stands for 0.
TNumberField DatapointField(const char* name, int64_t minimum, int64_t maximum)
{
    return {QLatin1String(name), minimum, maximum, 0};
}

} // namespace

int64_t DatapointEditNumber(const QString& text)
{
    // The widest limits keep this from refusing a number for its range; that is left to
    // CheckDatapointFields, which runs before OK closes the dialog.
    return FieldNumber(text, DatapointField("", INT64_MIN, INT64_MAX)).value_or(0);
}

bool CheckDatapointFields(QWidget* dialog, std::initializer_list<TDatapointFieldRange> fields)
{
    for (const TDatapointFieldRange& f : fields) {
        if (EntryNumber(dialog, f.Edit->text(), DatapointField(f.Name, f.Minimum, f.Maximum)))
            continue;
        // With the refused text selected, the next keystroke replaces it. Fields further down the
        // list are checked at the next OK.
        f.Edit->setFocus();
        f.Edit->selectAll();
        return false;
    }
    return true;
}

TwinMBusDatapoint::TwinMBusDatapoint(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("winMBusDatapoint"));
    setWindowTitle(QStringLiteral("M-Bus datapoint"));
    auto* grid = new QGridLayout;
    txtIndex = new QLineEdit(this);
    txtIndex->setObjectName(QStringLiteral("txtIndex"));
    txtCaption = new QLineEdit(this);
    txtCaption->setObjectName(QStringLiteral("txtCaption"));
    for (QLineEdit* edit : {txtIndex, txtCaption}) {
        edit->setToolTip(QString::fromUtf8(kEnterHint));
        edit->setStatusTip(QString::fromUtf8(kEnterHint));
    }
    cmbExponent = new QComboBox(this);
    cmbExponent->setObjectName(QStringLiteral("cmbExponent"));
    cmbDatatype = new QComboBox(this);
    cmbDatatype->setObjectName(QStringLiteral("cmbDatatype"));
    const struct {
        const char* Label;
        QWidget* Control;
    } rows[] = {{"Index:", txtIndex}, {"Caption:", txtCaption}, {"Exponent:", cmbExponent}, {"Datatype:", cmbDatatype}};
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(new QLabel(QLatin1String(r.Label), this), row, 0);
        grid->addWidget(r.Control, row++, 1);
    }
    grid->setColumnStretch(1, 1);

    MakeOkCancelButtons(this, btnOk, btnCancel);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    StackFieldsAndButtons(this, grid, buttons);
    resize(606, 241);
    // Fills the combo boxes, so it has to come after both are created.
    FormCreate();
}

TwinMBusDatapoint::~TwinMBusDatapoint()
{
    // An editor that a caller made for itself must not clear the program's pointer when it is
    // destroyed.
    if (winMBusDatapoint == this)
        winMBusDatapoint = nullptr;
}

void TwinMBusDatapoint::FormCreate()
{
    cmbExponent->clear();
    cmbExponent->addItems(ExponentEntries());
    cmbDatatype->clear();
    // The order of these texts is the coding: ShowDatapoint selects by position and StoreDatapoint
    // writes the position, so moving an entry would change the meaning of stored datapoints.
    for (const TResourceString* text : {&SSInt16, &SSInt32, &SFloat32, &SInvFloat32, &SDateTime32})
        cmbDatatype->addItem(LoadResString(*text));
}

void TwinMBusDatapoint::ShowDatapoint(const TMBusDatapoint& datapoint)
{
    txtIndex->setText(QString::number(datapoint.Index));
    txtCaption->setText(datapoint.Caption);
    // The whole entry must match, so 1 does not find 10 or -1. An exponent missing from the list
    // selects nothing, and StoreDatapoint then writes 0.
    cmbExponent->setCurrentIndex(cmbExponent->findText(QString::number(datapoint.Exponent), Qt::MatchExactly));
    // Five entries give the codes 0 to 4: code 4 selects the last text, code 5 selects nothing.
    cmbDatatype->setCurrentIndex(datapoint.Datatype < cmbDatatype->count() ? datapoint.Datatype : -1);
}

void TwinMBusDatapoint::StoreDatapoint(TMBusDatapoint& datapoint) const
{
    datapoint.Index = int16_t(DatapointEditNumber(txtIndex->text()));
    datapoint.Caption = EntryName(txtCaption);
    datapoint.Exponent = int8_t(cmbExponent->currentIndex() >= 0 ? cmbExponent->currentText().toInt() : 0);
    if (cmbDatatype->currentIndex() >= 0)
        datapoint.Datatype = uint8_t(cmbDatatype->currentIndex());
}

void TwinMBusDatapoint::btnOkClick()
{
    if (CheckDatapointFields(this, {{txtIndex, "Index", 0, 65535}}))
        accept();
}
