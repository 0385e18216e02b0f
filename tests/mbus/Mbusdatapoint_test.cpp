// The datapoint editors of both groups: what they show, what they store, the size a chosen
// M-Bus type writes, and the numbers the 2020 editor refuses.

#include "mbus/Mbusconverter.h"
#include "mbus/Mbusrecord.h"
#include "mbus/ui/Mbusdatapoint.h"
#include "mbus/ui/Mbusdatapoint2020.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void Sample(TMBusDatapoint& d)
{
    d.Index = 12;
    d.Caption = QStringLiteral("Energy [U:1,T:0,S:2]");
    d.Exponent = -3;
    d.MBUSExponent = 4;
    d.Datatype = dtFloat32;
    d.MBUSDatatype = mbtBcd12;
    d.MBDatatype = mdtDouble64R;
    d.MBUSDataRecord = 65535;
    d.MBUSDataIndex = 17;
    d.MBUSDataSize = 6;
}

// Every field, to compare datapoints whole.
auto Fields(const TMBusDatapoint& d)
{
    return std::tuple{d.Index, d.Caption.toStdString(), d.Exponent, d.MBUSExponent, d.Datatype, d.MBUSDatatype,
                      d.MBDatatype, d.MBUSDataRecord, d.MBUSDataIndex, d.MBUSDataSize};
}

// Clicks OK; true when the dialog closed with it.
bool ClickOk(QDialog& dialog, QPushButton* ok)
{
    dialog.setResult(-1);
    QTest::mouseClick(ok, Qt::LeftButton);
    return dialog.result() == QDialog::Accepted;
}

} // namespace

TEST(MBusDatapointEditor, OlderShowsAndStores)
{
    TwinMBusDatapoint dialog;
    EXPECT_EQ(dialog.cmbExponent->count(), 25);
    EXPECT_EQ(dialog.cmbExponent->itemText(0), "-12");
    EXPECT_EQ(dialog.cmbExponent->itemText(24), "12");
    EXPECT_EQ(dialog.cmbDatatype->count(), 5);
    EXPECT_EQ(dialog.txtIndex->toolTip(), QString::fromUtf8("Eingabe mit [ENTER] bestätigen."));

    TMBusDatapoint d;
    Sample(d);
    dialog.ShowDatapoint(d);
    EXPECT_EQ(dialog.cmbExponent->currentText(), "-3");
    EXPECT_EQ(dialog.cmbDatatype->currentText(), "32 bit IEEE floating point");
    TMBusDatapoint back;
    Sample(back); // the fields the older editor does not show stay
    back.Caption.clear();
    back.Index = 0;
    dialog.StoreDatapoint(back);
    EXPECT_EQ(Fields(back), Fields(d));

    // Outside the lists: no entry chosen; storing keeps the datatype and gives exponent 0.
    d.Exponent = 20;
    d.Datatype = 6;
    dialog.ShowDatapoint(d);
    EXPECT_EQ(dialog.cmbExponent->currentIndex(), -1);
    EXPECT_EQ(dialog.cmbDatatype->currentIndex(), -1);
    dialog.txtIndex->setText("abc");
    dialog.StoreDatapoint(d);
    EXPECT_EQ(d.Datatype, 6);
    EXPECT_EQ(d.Exponent, 0);
    EXPECT_EQ(d.Index, 0);
}

TEST(MBusDatapointEditor, NewerShowsAndStoresEveryField)
{
    TwinMBusDatapoint2020 dialog;
    ASSERT_EQ(dialog.cmbMBUSDatatype->count(), 23);
    ASSERT_EQ(dialog.cmbMODBUSDatatype->count(), 22);
    EXPECT_EQ(dialog.cmbMBUSDatatype->itemText(0), "NO_DATA");
    EXPECT_EQ(dialog.cmbMODBUSDatatype->itemText(17), "DATE&TIME TYP F");
    for (QLineEdit* e : {dialog.txtMBUSRECORD, dialog.txtMBUSDATAINDEX, dialog.txtMBUSSIZE, dialog.txtMBUSExponent})
        EXPECT_EQ(e->text(), "0");

    TMBusDatapoint d;
    Sample(d);
    dialog.ShowDatapoint(d);
    EXPECT_EQ(dialog.cmbMBUSDatatype->currentText(), "BCD12");
    EXPECT_EQ(dialog.cmbMODBUSDatatype->currentText(), "DOUBLE64R");
    EXPECT_EQ(dialog.txtMBUSRECORD->text(), "65535");
    EXPECT_EQ(dialog.txtMODBUSExponent->text(), "-3");
    TMBusDatapoint back;
    back.Datatype = d.Datatype; // the older gateways' type, not on this editor
    dialog.StoreDatapoint(back);
    EXPECT_EQ(Fields(back), Fields(d));

    // A stored size shows as stored, even when the type's own size differs.
    TMBusDatapoint odd;
    Sample(odd);
    odd.MBUSDataSize = 2;
    dialog.ShowDatapoint(odd);
    EXPECT_EQ(dialog.txtMBUSSIZE->text(), "2");

    dialog.txtMBUSRECORD->setText("abc");
    dialog.StoreDatapoint(back);
    EXPECT_EQ(back.MBUSDataRecord, 0);
}

TEST(MBusDatapointEditor, ChoosingAnMBusTypeWritesItsSize)
{
    TwinMBusDatapoint2020 dialog;
    dialog.ShowDatapoint(TMBusDatapoint());
    const struct {
        int Code;
        const char* Size;
        int32_t Stored;
    } cases[] = {{5, "6", 6}, {14, "", 0}, {1, "1", 1}, {13, "6", 6}, {0, "", 0}, {8, "4", 4}};
    for (const auto& c : cases) {
        // The user picks the entry with the keyboard, as a choice in the list arrives.
        dialog.cmbMBUSDatatype->setCurrentIndex(c.Code == 0 ? 1 : c.Code - 1);
        QTest::keyClick(dialog.cmbMBUSDatatype, c.Code == 0 ? Qt::Key_Up : Qt::Key_Down);
        ASSERT_EQ(dialog.cmbMBUSDatatype->currentIndex(), c.Code);
        EXPECT_EQ(dialog.txtMBUSSIZE->text().toStdString(), c.Size) << c.Code;
        TMBusDatapoint d;
        dialog.StoreDatapoint(d);
        EXPECT_EQ(d.MBUSDataSize, c.Stored);
        EXPECT_EQ(d.MBUSDatatype, c.Code);
    }
    // Selecting by program writes nothing.
    dialog.txtMBUSSIZE->setText("9");
    dialog.cmbMBUSDatatype->setCurrentIndex(5);
    EXPECT_EQ(dialog.txtMBUSSIZE->text(), "9");
}

TEST(MBusDatapointEditor, NumbersThatDoNotFitTheirFieldKeepTheDialogOpen)
{
    TScriptedDialogs boxes;
    TwinMBusDatapoint2020 dialog;
    struct TCase {
        QLineEdit* Edit;
        const char* Text;
        const char* Field; // "" when accepted
    };
    const TCase cases[] = {
        {dialog.txtIndex, "70000", "Index"},
        {dialog.txtIndex, "-1", "Index"},
        {dialog.txtIndex, "65535", ""},
        {dialog.txtMBUSRECORD, "65536", "MBUS record"},
        {dialog.txtMBUSDATAINDEX, "-5", "MBUS data index"},
        {dialog.txtMBUSSIZE, "253", "MBUS size"},
        {dialog.txtMBUSSIZE, "252", ""},
        {dialog.txtMBUSExponent, "-129", "MBUS Exponent"},
        {dialog.txtMODBUSExponent, "128", "MODBUS Exponent"},
        {dialog.txtMODBUSExponent, "-128", ""},
        {dialog.txtMBUSRECORD, "abc", ""}, // not a number: stores 0, as always
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        dialog.FormCreate();
        dialog.txtIndex->setText("0");
        c.Edit->setText(QLatin1String(c.Text));
        boxes.Boxes.clear();
        const bool refused = *c.Field != 0;
        if (refused)
            boxes.Answer(TMsgResult::Ok);
        EXPECT_EQ(ClickOk(dialog, dialog.btnOk), !refused);
        ASSERT_EQ(boxes.Boxes.size(), refused ? 1u : 0u);
        if (refused) {
            EXPECT_TRUE(boxes.Boxes[0].Text.startsWith(QLatin1String(c.Field) + ": '" + c.Text + "' does not fit"))
                << boxes.Boxes[0].Text.toStdString();
            EXPECT_EQ(boxes.Boxes[0].Icon, TMsgIcon::Error);
        }
    }

    // The older editor keeps its index to the field too; Cancel closes without a word.
    TwinMBusDatapoint older;
    older.txtIndex->setText("65536");
    boxes.Boxes.clear();
    boxes.Answer(TMsgResult::Ok);
    EXPECT_FALSE(ClickOk(older, older.btnOk));
    EXPECT_EQ(boxes.Boxes.size(), 1u);
    older.txtIndex->setText("300");
    EXPECT_TRUE(ClickOk(older, older.btnOk));
    older.setResult(-1);
    QTest::mouseClick(older.btnCancel, Qt::LeftButton);
    EXPECT_EQ(older.result(), QDialog::Rejected);
}
