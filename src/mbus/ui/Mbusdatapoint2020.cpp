/*
 * Edits one datapoint of the newer gateways: what the value is on the left, where it lies in the
 * telegram on the right. It is used in the same steps as the older editor, ShowDatapoint, a modal
 * run, then StoreDatapoint after OK, and has the same method names so that the meter page can
 * drive both with one piece of code. Both datatype lists work by position, which is the code kept
 * in the datapoint. The range check in btnOkClick has to come before StoreDatapoint, which narrows
 * the numbers without looking at them.
 */
#include "mbus/ui/Mbusdatapoint2020.h"

#include "comm/ui/Entryfields.h"
#include "mbus/Mbusconverter.h"
#include "mbus/Mbusmeterediting.h"
#include "mbus/ui/Mbusdatapoint.h"
#include "mbus/ui/Mbusdialogparts.h"
#include "platform/Edition.h"
#include "platform/ui/Keptdialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TwinMBusDatapoint2020* winMBusDatapoint2020 = nullptr;

TwinMBusDatapoint2020* MBusDatapoint2020Window()
{
    // An edition without the 2020 models returns the pointer as it stands, normally null, so
    // callers have to test it.
    return Edition().HasMBus2020Models ? KeptDialog(winMBusDatapoint2020) : winMBusDatapoint2020;
}

namespace {

QLineEdit* NewEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

TwinMBusDatapoint2020::TwinMBusDatapoint2020(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("winMBusDatapoint2020"));
    setWindowTitle(QStringLiteral("M-Bus datapoint"));
    txtIndex = NewEdit(this, "txtIndex");
    cmbMBUSDatatype = new QComboBox(this);
    cmbMBUSDatatype->setObjectName(QStringLiteral("cmbMBUSDatatype"));
    cmbMODBUSDatatype = new QComboBox(this);
    cmbMODBUSDatatype->setObjectName(QStringLiteral("cmbMODBUSDatatype"));
    txtCaption = NewEdit(this, "txtCaption");
    txtMBUSExponent = NewEdit(this, "txtMBUSExponent");
    txtMODBUSExponent = NewEdit(this, "txtMODBUSExponent");
    txtMBUSRECORD = NewEdit(this, "txtMBUSRECORD");
    txtMBUSDATAINDEX = NewEdit(this, "txtMBUSDATAINDEX");
    txtMBUSSIZE = NewEdit(this, "txtMBUSSIZE");
    // The activated signal also comes when the user picks the entry already shown, which puts the
    // type's own size back after the size was edited by hand.
    connect(cmbMBUSDatatype, &QComboBox::activated, this, [this] { cmbMBUSDatatypeChange(); });

    // Left: what the value is; right: where it lies in the telegram.
    auto* grid = new QGridLayout;
    // The texts are read as UTF-8 because of the degree sign in the exponent labels; read as
    // Latin-1 it would show as two characters.
    auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    grid->addWidget(label("Index:"), 0, 0);
    grid->addWidget(txtIndex, 0, 1, 1, 2);
    grid->addWidget(label("MBUS Datatype:"), 1, 0);
    grid->addWidget(cmbMBUSDatatype, 1, 1, 1, 2);
    grid->addWidget(label("MODBUS Datatype:"), 2, 0);
    grid->addWidget(cmbMODBUSDatatype, 2, 1, 1, 2);
    grid->addWidget(label("Content:"), 3, 0);
    grid->addWidget(txtCaption, 3, 1, 1, 5);
    grid->addWidget(label("MBUS Exponent:"), 4, 0);
    grid->addWidget(label("10° "), 4, 1);
    grid->addWidget(txtMBUSExponent, 4, 2);
    grid->addWidget(label("MODBUS Exponent:"), 5, 0);
    grid->addWidget(label("10° "), 5, 1);
    grid->addWidget(txtMODBUSExponent, 5, 2);
    grid->addWidget(label("MBUS record:"), 0, 4);
    grid->addWidget(txtMBUSRECORD, 0, 5);
    grid->addWidget(label("MBUS data index:"), 1, 4);
    grid->addWidget(txtMBUSDATAINDEX, 1, 5);
    grid->addWidget(label("MBUS size:"), 2, 4);
    grid->addWidget(txtMBUSSIZE, 2, 5);
    grid->setColumnStretch(2, 1);
    // Column 3 has no control of its own and separates the two halves. Only the caption edit in
    // row 3 runs across it, covering columns 1 to 5.
    grid->setColumnMinimumWidth(3, 40);
    grid->setColumnStretch(5, 1);

    MakeOkCancelButtons(this, btnOk, btnCancel);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);

    StackFieldsAndButtons(this, grid, buttons);
    resize(889, 340);
    // Has to come last: it fills the combo boxes and number edits created above.
    FormCreate();
}

TwinMBusDatapoint2020::~TwinMBusDatapoint2020()
{
    if (winMBusDatapoint2020 == this)
        winMBusDatapoint2020 = nullptr;
}

// Entries go in by the order of their tables, so the list position equals the type code. Adding to
// an empty combo box selects its first entry, so a fresh dialog starts at code 0 in both lists.
void TwinMBusDatapoint2020::FormCreate()
{
    cmbMBUSDatatype->clear();
    for (const TMBusTypeEntry& entry : MBusTypeEntries())
        cmbMBUSDatatype->addItem(QLatin1String(entry.Name));
    cmbMODBUSDatatype->clear();
    cmbMODBUSDatatype->addItems(ModbusTypeEntries());
    for (QLineEdit* edit : {txtMBUSExponent, txtMODBUSExponent, txtMBUSRECORD, txtMBUSDATAINDEX, txtMBUSSIZE})
        edit->setText(QStringLiteral("0"));
}

void TwinMBusDatapoint2020::cmbMBUSDatatypeChange()
{
    const auto entries = MBusTypeEntries();
    const int code = cmbMBUSDatatype->currentIndex();
    // The position in the list is also the position in the table, as FormCreate fills one from the
    // other. With nothing selected the index is -1 and the size stays as it is.
    if (code >= 0 && code < int(entries.size()))
        txtMBUSSIZE->setText(QLatin1String(entries[size_t(code)].SizeText));
}

void TwinMBusDatapoint2020::ShowDatapoint(const TMBusDatapoint& datapoint)
{
    // A code past the end of the list selects nothing: with 6 entries, 5 picks the last one and 6
    // gives -1.
    const auto select = [](QComboBox* combo, int code) { combo->setCurrentIndex(code < combo->count() ? code : -1); };
    txtIndex->setText(QString::number(datapoint.Index));
    select(cmbMBUSDatatype, datapoint.MBUSDatatype);
    txtMBUSRECORD->setText(QString::number(datapoint.MBUSDataRecord));
    txtMBUSDATAINDEX->setText(QString::number(datapoint.MBUSDataIndex));
    txtMBUSSIZE->setText(QString::number(datapoint.MBUSDataSize));
    select(cmbMODBUSDatatype, datapoint.MBDatatype);
    txtCaption->setText(datapoint.Caption);
    txtMBUSExponent->setText(QString::number(datapoint.MBUSExponent));
    txtMODBUSExponent->setText(QString::number(datapoint.Exponent));
}

void TwinMBusDatapoint2020::StoreDatapoint(TMBusDatapoint& datapoint) const
{
    // A list without a choice stores code 0, as the position of no entry reads.
    const auto code = [](const QComboBox* combo) { return uint8_t(std::max(combo->currentIndex(), 0)); };
    datapoint.Index = int16_t(DatapointEditNumber(txtIndex->text()));
    datapoint.MBUSDatatype = code(cmbMBUSDatatype);
    datapoint.MBUSDataRecord = int32_t(DatapointEditNumber(txtMBUSRECORD->text()));
    datapoint.MBUSDataIndex = int32_t(DatapointEditNumber(txtMBUSDATAINDEX->text()));
    datapoint.MBUSDataSize = int32_t(DatapointEditNumber(txtMBUSSIZE->text()));
    datapoint.MBDatatype = code(cmbMODBUSDatatype);
    datapoint.Caption = EntryName(txtCaption);
    // The cast keeps the low 8 bits, so an unchecked 200 would be stored as -56. btnOkClick
    // refuses such an exponent before this is reached.
    datapoint.MBUSExponent = int8_t(DatapointEditNumber(txtMBUSExponent->text()));
    datapoint.Exponent = int8_t(DatapointEditNumber(txtMODBUSExponent->text()));
}

// The fields are checked in the order listed, and the first one out of range stops the check and
// keeps the dialog open. The limits belong to the casts in StoreDatapoint and must be changed
// together with them.
void TwinMBusDatapoint2020::btnOkClick()
{
    // The gateway's image keeps these in 16- and 8-bit words: a wider number would arrive as
    // another one.
    if (CheckDatapointFields(this, {{txtIndex, "Index", 0, 65535},
                                    {txtMBUSRECORD, "MBUS record", 0, 65535},
                                    {txtMBUSDATAINDEX, "MBUS data index", 0, 65535},
                                    {txtMBUSSIZE, "MBUS size", 0, 252},
                                    {txtMBUSExponent, "MBUS Exponent", -128, 127},
                                    {txtMODBUSExponent, "MODBUS Exponent", -128, 127}}))
        accept();
}
