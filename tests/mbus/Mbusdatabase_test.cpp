// The meter library dialogs and the manufacturer dialog, offscreen with QTest input.

#include "mbus/Mbuslibraryread.h"
#include "mbus/ui/Chooseman.h"
#include "mbus/ui/Mbusdatabase.h"
#include "mbus/ui/Mbusdatabase2020.h"
#include "platform/Edition.h"
#include "platform/Programfolder.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Wraps the body in the XML declaration and the database element and replaces any file already at
// the path. The function returns void because gtest's ASSERT macros return from the function they
// stand in; a failure here is recorded, but the calling test goes on.
void WriteLibrary(const QString& path, const QString& body)
{
    // QFile does not create missing folders, so the parent folder must be made before the open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QString xml = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<database type=\"MBUS METERS\">" + body + "</database>";
    // The bytes must agree with the UTF-16 named in the declaration above: little endian, with a
    // byte order mark in front so that a parser can tell the byte order.
    file.write(QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(xml));
}

// A meter of three values with distinct fields in every column of both layouts.
const QString kThreeValues = QStringLiteral(
    "<manufacturer name=\"Kamstrup\"><meter caption=\"MC 602\" primary_adr=\"9\">"
    "<value index=\"0\" caption=\"Energy\" exponent=\"3\" datatype=\"2\" MBDatatype=\"11\" MBUSExponent=\"-1\" MBUSDatatype=\"4\" MBUSDataRecord=\"1\" MBUSDataIndex=\"19\"/>"
    "<value index=\"1\" caption=\"Volume\" exponent=\"-2\" datatype=\"1\" MBDatatype=\"2\" MBUSExponent=\"-2\" MBUSDatatype=\"12\" MBUSDataRecord=\"1\" MBUSDataIndex=\"25\"/>"
    "<value index=\"2\" caption=\"Power\" exponent=\"0\" datatype=\"0\" MBDatatype=\"6\" MBUSExponent=\"0\" MBUSDatatype=\"2\" MBUSDataRecord=\"2\" MBUSDataIndex=\"3\"/>"
    "</meter></manufacturer>");

// Gives each test its own program and user folders in a temporary directory. Members are destroyed
// from the last to the first, so the folder override ends before the directory under it is
// removed; keep Temp declared first.
class MBusDatabaseDialog : public ::testing::Test {
protected:
    // Both maker files get the same meter, so a test can run the older and the 2020 dialog over
    // equal data. No user file is written, so the user's root starts empty unless a test writes
    // one.
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        QDir().mkpath(Temp.filePath("prog"));
        Folders = std::make_unique<TScopedProgramFolders>(Temp.filePath("prog"), Temp.filePath("user"), "Brimlet2025");
        WriteLibrary(Temp.filePath("prog/mbus_meters.bxl"), kThreeValues);
        WriteLibrary(Temp.filePath("prog/mbus_meters2020.bxl"), kThreeValues);
        ChooseMan = std::make_unique<TwinChooseMan>();
        // The global only borrows the chooser, which the fixture owns. Storing a meter with
        // AddToDatabase runs this chooser, so it must be set before such a test begins.
        winChooseMan = ChooseMan.get();
    }

    // Returns the 2020 dialog through its base class, so one test body can serve both. The library
    // is loaded by the time this returns, so files a test needs have to be written before the
    // call.
    std::unique_ptr<TwinMBusDatabase> Make(bool newer)
    {
        if (newer)
            return std::make_unique<TwinMBusDatabase2020>();
        return std::make_unique<TwinMBusDatabase>();
    }
    // The first meter of the maker's first manufacturer, which is opened as a user opens it.
    static QTreeWidgetItem* MeterItem(TwinMBusDatabase& d)
    {
        // Root 0 is the maker's library and root 1 the user's. The manufacturer has to be expanded
        // before child(0) is asked for, because its meter rows do not exist until then and
        // child(0) would be null.
        QTreeWidgetItem* manufacturer = d.MeterTree->topLevelItem(0)->child(0);
        manufacturer->setExpanded(true);
        return manufacturer->child(0);
    }
    // The cell texts of one row from left to right. A cell without an item would give a null
    // pointer here, so the row must exist and be filled in every column.
    static QStringList Row(const TwinMBusDatabase& d, int row)
    {
        QStringList cells;
        for (int c = 0; c < d.ValueList->columnCount(); ++c)
            cells << d.ValueList->item(row, c)->text();
        return cells;
    }
    static QStringList Headers(const TwinMBusDatabase& d)
    {
        QStringList texts;
        for (int c = 0; c < d.ValueList->columnCount(); ++c)
            texts << d.ValueList->horizontalHeaderItem(c)->text();
        return texts;
    }
    // Clicks the check box of a row as a user would.
    static void ClickCheck(TwinMBusDatabase& d, int row)
    {
        QTableWidgetItem* cell = d.ValueList->item(row, 0);
        // visualItemRect gives viewport coordinates for the current scroll position, so the row is
        // scrolled into view first; otherwise the click could fall outside the viewport.
        d.ValueList->scrollToItem(cell);
        const QRect rect = d.ValueList->visualItemRect(cell);
        // Ten pixels from the left edge at mid height hits the check box and not the text. The
        // event goes to the viewport, which is the widget that receives a table's mouse input.
        QTest::mouseClick(d.ValueList->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 10, rect.center().y()));
    }

    QTemporaryDir Temp;
    std::unique_ptr<TScopedProgramFolders> Folders;
    std::unique_ptr<TwinChooseMan> ChooseMan;
    TScriptedDialogs Dialogs;
};

// A dialog made while its library is read on a thread of its own waits for the read and holds the
// whole library, as if it had read the files itself; a broken file says what it skipped.
TEST_F(MBusDatabaseDialog, MadeWhileItsLibraryIsReadItHoldsTheWholeLibrary)
{
    // Ten manufacturers of 40 meters each, which gives the 10 and 400 expected below.
    QString many;
    for (int m = 0; m < 10; ++m) {
        many += QStringLiteral("<manufacturer name=\"Maker %1\">").arg(m);
        for (int i = 0; i < 40; ++i)
            many += QStringLiteral("<meter caption=\"T%1\"><value index=\"0\" caption=\"E\" exponent=\"0\" datatype=\"2\"/></meter>").arg(i);
        many += QStringLiteral("</manufacturer>");
    }
    // The second body ends with a meter closed by a manufacturer tag, which is not well-formed
    // XML: the 10 manufacturers and 400 meters before it must stay, and "X" must not be counted.
    // The third cuts kThreeValues at its first meter and puts it under a nameless manufacturer, so
    // that meter is lost with its parent and both counts are 0.
    struct TCase {
        const char* Name;
        QString Body;
        int Manufacturers;  // in the maker's file
        int Meters;         // in the maker's file
        const char* Says;   // the problem noted, or nothing
    } cases[] = {
        {"whole", many, 10, 400, nullptr},
        {"broken at the end", many + "<manufacturer name=\"X\"><meter caption=\"y\"></manufacturer>", 10, 400,
         "the rest of the file was skipped"},
        {"manufacturer without name", "<manufacturer>" + kThreeValues.mid(kThreeValues.indexOf("<meter")), 0, 0,
         "a manufacturer without \"name\" was skipped"},
    };
    for (const bool newer : {false, true}) {
        const TMBusLibraryFiles& files = newer ? Library2020Files : OlderLibraryFiles;
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (newer ? " (2020)" : ""));
            // Both files must be complete before StartLibraryRead, since the read then runs on
            // another thread.
            WriteLibrary(Temp.filePath(QStringLiteral("prog/") + files.MakerFile), c.Body);
            WriteLibrary(Temp.filePath(QStringLiteral("user/") + files.UserFile), kThreeValues);
            StartLibraryRead(files);
            // Checked on both sides of Make: the read is pending before it and no longer
            // afterwards, which shows that the dialog used this read.
            EXPECT_TRUE(LibraryReadPending(files));
            const std::unique_ptr<TwinMBusDatabase> dialog = Make(newer);
            EXPECT_FALSE(LibraryReadPending(files)) << "the dialog took the read";
            // The one extra meter is the MC 602 in the user's file: 400 + 1 = 401 for the first
            // two cases, 0 + 1 = 1 for the third. Damage in the maker's file must not cost the
            // user's meters.
            EXPECT_EQ(dialog->LibraryMeters.Count(), c.Meters + 1);
            QTreeWidgetItem* maker = dialog->MeterTree->topLevelItem(0);
            ASSERT_EQ(maker->childCount(), c.Manufacturers);
            // Meters are counted in the library records, not in the tree, because a manufacturer
            // that was not opened has no rows for them.
            int meters = 0;
            for (int i = 0; i < dialog->MakerRoot->Count(); ++i)
                meters += dialog->MakerRoot->Item(i)->Count();
            EXPECT_EQ(meters, c.Meters);
            EXPECT_EQ(dialog->UserRoot->Item(0)->Count(), 1) << "the user's file";
            if (c.Says) {
                // Exactly one problem per broken file; the assertion also guards the index 0 used
                // next.
                ASSERT_EQ(dialog->Problems().size(), 1) << dialog->Problems().join('\n').toStdString();
                EXPECT_TRUE(dialog->Problems()[0].contains(QString::fromUtf8(c.Says))) << dialog->Problems()[0].toStdString();
            } else {
                EXPECT_TRUE(dialog->Problems().isEmpty()) << dialog->Problems().join('\n').toStdString();
            }
        }
    }
}

// The tree makes a row for each manufacturer and none for their meters until the user opens a
// manufacturer: a library of many meters costs the dialog its records, not a row each. Opening
// one makes its meters' rows, which choose the library's meters.
TEST_F(MBusDatabaseDialog, AManufacturerMakesItsMetersRowsWhenOpened)
{
    // 20 manufacturers of 50 meters make 1000 records, against which the few tree rows are
    // compared.
    constexpr int kManufacturers = 20;
    constexpr int kMeters = 50;
    QString body;
    for (int m = 0; m < kManufacturers; ++m) {
        body += QStringLiteral("<manufacturer name=\"Maker %1\">").arg(m);
        for (int i = 0; i < kMeters; ++i)
            body += QStringLiteral("<meter caption=\"M%1\"/>").arg(i);
        body += QStringLiteral("</manufacturer>");
    }
    // Counts every item that exists in the tree, under closed parents too, so rows made too early
    // would show up. The const_cast is needed because the iterator takes a non-const tree; nothing
    // is changed.
    const auto rows = [](const QTreeWidget& tree) {
        int count = 0;
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it)
            ++count;
        return count;
    };
    for (const bool newer : {false, true}) {
        SCOPED_TRACE(newer ? "2020" : "older");
        WriteLibrary(Temp.filePath(QStringLiteral("prog/") + (newer ? Library2020Files : OlderLibraryFiles).MakerFile), body);
        auto d = Make(newer);
        d->show();
        d->FormShow();
        EXPECT_EQ(d->LibraryMeters.Count(), kManufacturers * kMeters);
        EXPECT_EQ(d->MakerRoot->Item(7)->Count(), kMeters);
        // 2 + 20 = 22 rows, although 1000 meters are loaded.
        EXPECT_EQ(rows(*d->MeterTree), 2 + kManufacturers) << "the roots and the manufacturers";

        QTreeWidgetItem* manufacturer = d->MeterTree->topLevelItem(0)->child(7);
        // By default Qt draws no expand arrow on an item without children. The forced indicator is
        // what lets a user open a manufacturer whose rows are not made yet.
        EXPECT_EQ(manufacturer->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        d->MeterTree->expandItem(manufacturer);
        // 2 + 20 + 50 = 72: opening manufacturer 7 adds its own meters and leaves the other 19
        // without rows.
        EXPECT_EQ(rows(*d->MeterTree), 2 + kManufacturers + kMeters);
        ASSERT_EQ(manufacturer->childCount(), kMeters);
        EXPECT_EQ(manufacturer->child(49)->text(0), "M49");
        d->MeterTree->setCurrentItem(manufacturer->child(3));
        // Compares pointers: the row at position 3 must lead to the library's own record at
        // position 3, not to a copy.
        EXPECT_EQ(d->SelectedMeter, d->MakerRoot->Item(7)->Item(3)->Object());
        EXPECT_TRUE(d->btnOk->isEnabled());
    }
}

// A name read with line breaks shows on one line in the tree, the meter's row as high as any,
// and in the manufacturer chooser, in both programs' dialogs; the library keeps it as it is.
TEST_F(MBusDatabaseDialog, NamesOfTwoLinesShowOnOneLineInTheTreeAndTheChooser)
{
    // The breaks are written as character references because an XML parser turns a literal line
    // break in an attribute into a space, and the name would then arrive without one.
    const QString maker = QStringLiteral("<manufacturer name=\"Kam&#10;strup\"><meter caption=\"Heat&#13;&#10;meter\"/>"
                                         "<meter caption=\"Water&#x2028;meter\"/><meter caption=\"Plain\"/></manufacturer>");
    const QString user = QStringLiteral("<manufacturer name=\"Acme&#10;Corp\"><meter caption=\"m\"/></manufacturer>");
    // Older switches the edition and Newer picks the dialog and its files; Program only labels the
    // trace.
    const struct {
        const char* Program;
        bool Older;
        bool Newer;
    } cases[] = {{"Brimlet2025", false, false}, {"Brimlet2025", false, true}, {"Brimlet2020", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Program) + (c.Newer ? " (2020 gateways)" : " (older gateways)"));
        // Declared outside the if so that the edition lasts for the whole pass. It is set before
        // the dialog is made and, being declared earlier, is destroyed after it.
        std::unique_ptr<TScopedEdition> edition;
        if (c.Older)
            edition = std::make_unique<TScopedEdition>(Edition2020());
        const TMBusLibraryFiles& files = c.Newer ? Library2020Files : OlderLibraryFiles;
        WriteLibrary(Temp.filePath(QStringLiteral("prog/") + files.MakerFile), maker);
        WriteLibrary(Temp.filePath(QStringLiteral("user/") + files.UserFile), user);
        auto d = Make(c.Newer);
        d->show();
        d->FormShow();
        QTreeWidgetItem* manufacturer = d->MeterTree->topLevelItem(0)->child(0);
        d->MeterTree->expandItem(manufacturer);
        ASSERT_EQ(manufacturer->childCount(), 3);
        EXPECT_EQ(manufacturer->text(0), "Kam strup");
        // Each break character becomes one space, so the carriage return and line feed give two,
        // while the single U+2028 in the next name gives one.
        EXPECT_EQ(manufacturer->child(0)->text(0), "Heat  meter");
        EXPECT_EQ(manufacturer->child(1)->text(0), "Water meter");
        // The third meter has no break in its name, so its row height is the measure for the first
        // one's.
        const int plain = d->MeterTree->visualItemRect(manufacturer->child(2)).height();
        EXPECT_EQ(d->MeterTree->visualItemRect(manufacturer->child(0)).height(), plain);
        // The replacement is for display alone: the records still hold the original characters.
        EXPECT_EQ(d->MakerRoot->Item(0)->Text(), "Kam\nstrup");
        EXPECT_EQ(d->MakerRoot->Item(0)->Item(0)->Text(), "Heat\r\nmeter");

        // The chooser is filled from the user's root, so the maker's manufacturer is not offered
        // and the count is 1.
        ChooseMan->FillManufacturers(*d->UserRoot);
        ASSERT_EQ(ChooseMan->cmbChooseExisting->count(), 1);
        EXPECT_EQ(ChooseMan->cmbChooseExisting->itemText(0), "Acme Corp");
    }
}

// The two dialogs share title and roots but differ in object name and sizes. The tree is already
// filled before FormShow, which is why MeterItem can be used first; OK stays disabled while no
// meter is chosen.
TEST_F(MBusDatabaseDialog, FormAndTreeOfBothGroups)
{
    for (const bool newer : {false, true}) {
        SCOPED_TRACE(newer ? "2020" : "older");
        auto d = Make(newer);
        EXPECT_EQ(d->objectName(), newer ? "winMBusDatabase2020" : "winMBusDatabase");
        EXPECT_EQ(d->windowTitle(), "M-Bus meter database");
        EXPECT_EQ(d->size(), newer ? QSize(1180, 697) : QSize(975, 697));
        EXPECT_EQ(d->maximumSize(), newer ? QSize(2000, 2000) : QSize(991, 735));
        ASSERT_EQ(d->MeterTree->topLevelItemCount(), 2);
        EXPECT_EQ(d->MeterTree->topLevelItem(0)->text(0), "TULK database");
        EXPECT_EQ(d->MeterTree->topLevelItem(1)->text(0), "User database");
        EXPECT_EQ(MeterItem(*d)->text(0), "MC 602");
        EXPECT_FALSE(d->btnOk->isEnabled());
        d->FormShow();
        EXPECT_TRUE(d->MeterTree->topLevelItem(0)->isExpanded());
        EXPECT_TRUE(d->MeterTree->topLevelItem(1)->isExpanded());
    }
}

TEST_F(MBusDatabaseDialog, ATreeChangeFillsTheListInTheGroupsColumns)
{
    // Both rows come from the first value of kThreeValues. Its exponent 3 is the older "default
    // Exponent" and the newer "MB exponent", while MBUSExponent -1 has a column only in the newer
    // layout. "1-19" joins MBUSDataRecord 1 and MBUSDataIndex 19.
    struct TCase {
        bool Newer;
        QStringList Headers;
        // Widths in pixels by column; -1 leaves that column unchecked.
        QList<int> Widths;
        QStringList First;
    } cases[] = {
        {false, {"Index", "Caption", "default Exponent", "default Datatype"}, {62, 308, 123, 123},
         {"0", "Energy", "3", "32 bit IEEE floating point"}},
        {true, {"Index", "MBUS datatype", "MB datatype", "Content", "MBUS data", "MBUS exponent", "MB exponent"},
         {-1, 120, 123, 200, 100, 120, 100}, {"0", "INT32", "FLOAT32", "Energy", "1-19", "-1", "3"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Newer ? "2020" : "older");
        auto d = Make(c.Newer);
        d->show();
        EXPECT_EQ(Headers(*d), c.Headers);
        for (int i = 0; i < c.Widths.size(); ++i)
            if (c.Widths[i] > 0) {
                EXPECT_EQ(d->ValueList->columnWidth(i), c.Widths[i]) << i;
            }
        EXPECT_FALSE(d->ValueList->horizontalHeader()->sectionsClickable());
        EXPECT_TRUE(d->ValueList->showGrid());

        // Making the meter current is enough to fill the list; no click or further call is needed.
        // Every row starts checked, so OK can be pressed at once.
        d->MeterTree->setCurrentItem(MeterItem(*d));
        ASSERT_EQ(d->ValueList->rowCount(), 3);
        EXPECT_EQ(Row(*d, 0), c.First);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(d->ValueList->item(row, 0)->checkState(), Qt::Checked);
        EXPECT_TRUE(d->btnOk->isEnabled());
        EXPECT_NE(d->SelectedMeter, nullptr);

        // A manufacturer, then a root: empty list, OK disabled.
        for (QTreeWidgetItem* item : {MeterItem(*d)->parent(), d->MeterTree->topLevelItem(1)}) {
            d->MeterTree->setCurrentItem(item);
            EXPECT_EQ(d->ValueList->rowCount(), 0);
            EXPECT_FALSE(d->btnOk->isEnabled());
            // The chosen meter must go together with its rows, or OK could work on a meter that is
            // no longer current.
            EXPECT_EQ(d->SelectedMeter, nullptr);
        }
    }
}

// The script passed to RunDialog is set up first and runs once ShowModal opens the dialog. What it
// returns is the result that ShowModal is expected to give.
TEST_F(MBusDatabaseDialog, OkTakesTheCheckedDatapointsInOrder)
{
    auto d = Make(false);
    Dialogs.RunDialog([&](QDialog& dialog) {
        EXPECT_EQ(&dialog, d.get());
        // ClickCheck needs real row geometry, so the dialog is shown before the click.
        d->show();
        d->MeterTree->setCurrentItem(MeterItem(*d));
        // All three rows start checked, so this one click takes out "Volume" and leaves "Energy"
        // and "Power".
        ClickCheck(*d, 1);
        EXPECT_EQ(d->ValueList->item(1, 0)->checkState(), Qt::Unchecked);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        return dialog.result();
    });
    ASSERT_EQ(d->ShowModal(), QDialog::Accepted);
    const TMBusMeter& result = *d->ResultMeter;
    EXPECT_EQ(result.Caption, "MC 602");
    EXPECT_EQ(result.PrimaryAddress, 9);
    ASSERT_EQ(result.Datapoints.Count(), 2);
    EXPECT_EQ(result.Datapoints.GetDatapoint(0)->Caption, "Energy");
    EXPECT_EQ(result.Datapoints.GetDatapoint(1)->Caption, "Power");
    // "Power" moves to position 1 in the result but keeps its library Index 2; datapoints are not
    // renumbered. MBDatatype is carried over as well, although the older list has no column for
    // it.
    EXPECT_EQ(result.Datapoints.GetDatapoint(1)->Index, 2);
    EXPECT_EQ(result.Datapoints.GetDatapoint(1)->MBDatatype, 6);
    // The library's meter keeps all three.
    EXPECT_EQ(d->SelectedMeter->Datapoints.Count(), 3);

    // A second run starts from a clean result; choosing the meter again checks every row.
    Dialogs.RunDialog([&](QDialog& dialog) {
        // Setting the item that is already current signals no change, so the list would keep
        // "Volume" unchecked. Going to the manufacturer first makes the second call a real change
        // that refills the list.
        d->MeterTree->setCurrentItem(MeterItem(*d)->parent());
        d->MeterTree->setCurrentItem(MeterItem(*d));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        return dialog.result();
    });
    ASSERT_EQ(d->ShowModal(), QDialog::Accepted);
    // Three and not five: the two datapoints of the first run must be gone.
    EXPECT_EQ(d->ResultMeter->Datapoints.Count(), 3);

    // Cancel.
    Dialogs.RunDialog([&](QDialog& dialog) {
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        return dialog.result();
    });
    EXPECT_EQ(d->ShowModal(), QDialog::Rejected);
}

TEST_F(MBusDatabaseDialog, SelectAllAndDeselectAll)
{
    auto d = Make(true);
    d->MeterTree->setCurrentItem(MeterItem(*d));
    // The actions are looked up by object name among the menu's children and triggered directly,
    // so the menu need not be opened.
    const auto action = [&](const char* name) { return d->ValueListMenu->findChild<QAction*>(name); };
    ASSERT_TRUE(action("mnuSelectAll"));
    EXPECT_EQ(action("mnuSelectAll")->text(), "Select all");
    EXPECT_EQ(action("mnuDeselectAll")->text(), "Deselect all");
    action("mnuDeselectAll")->trigger();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(d->ValueList->item(row, 0)->checkState(), Qt::Unchecked);
    // Leaves one of three rows checked, so "Select all" starts from a mixed state and would fail
    // if it merely flipped each box.
    d->ValueList->item(2, 0)->setCheckState(Qt::Checked);
    action("mnuSelectAll")->trigger();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(d->ValueList->item(row, 0)->checkState(), Qt::Checked);
}

// ---- the manufacturer dialog --------------------------------------------------------------------

TEST_F(MBusDatabaseDialog, ManufacturerDialogKeepsOkOpenUntilComplete)
{
    TwinChooseMan& c = *ChooseMan;
    EXPECT_EQ(c.windowTitle(), "Choose manufacturer...");
    EXPECT_EQ(c.size(), QSize(563, 210));
    // Needed only for its user root, which is empty because SetUp writes no user file.
    auto d = Make(false);
    // Typed before the list is filled, to show that FillManufacturers leaves this text alone even
    // though the field is disabled afterwards.
    c.txtEnterNew->setText("kept");
    c.FillManufacturers(*d->UserRoot);
    c.show();
    // An empty user library offers nothing; OK stays open.
    EXPECT_EQ(c.cmbChooseExisting->count(), 0);
    EXPECT_TRUE(c.optExisting->isChecked());
    EXPECT_FALSE(c.txtEnterNew->isEnabled());
    EXPECT_EQ(c.txtEnterNew->text(), "kept");
    c.txtMeterCaption->setText("Heat");
    // -1 is neither Accepted (1) nor Rejected (0), so finding it unchanged after the click proves
    // that OK did not finish the dialog.
    c.setResult(-1);
    QTest::mouseClick(c.btnOk, Qt::LeftButton);
    EXPECT_EQ(c.result(), -1);
    EXPECT_TRUE(c.isVisible());
    // New with an empty name: still open; with a name: OK.
    QTest::mouseClick(c.optNew, Qt::LeftButton);
    EXPECT_TRUE(c.txtEnterNew->isEnabled());
    EXPECT_FALSE(c.cmbChooseExisting->isEnabled());
    // Removes "kept", which would otherwise count as a name and let OK through.
    c.txtEnterNew->clear();
    QTest::mouseClick(c.btnOk, Qt::LeftButton);
    EXPECT_TRUE(c.isVisible());
    QTest::keyClicks(c.txtEnterNew, "Acme");
    // An empty caption keeps it open too.
    c.txtMeterCaption->clear();
    QTest::mouseClick(c.btnOk, Qt::LeftButton);
    EXPECT_TRUE(c.isVisible());
    QTest::keyClicks(c.txtMeterCaption, "Heat");
    QTest::mouseClick(c.btnOk, Qt::LeftButton);
    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(c.result(), QDialog::Accepted);
    // The refusals above are silent: the dialog just stays open, with no message box.
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

// Storing through the dialogs: a new manufacturer named like an existing one is accepted, and
// the meters land in the first manufacturer element of the name; Cancel stores nothing but the
// file is made.
TEST_F(MBusDatabaseDialog, StoreThroughTheManufacturerDialog)
{
    auto d = Make(false);
    auto meter = std::make_unique<TMBusMeter>();
    meter->Caption = "Project meter";
    meter->Datapoints.AddDatapoint(0)->Caption = "E";

    Dialogs.RunDialog([&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "winChooseMan");
        // The chooser opens with the meter's own caption filled in; scripts that do not set a
        // caption store the meter under this one.
        EXPECT_EQ(ChooseMan->txtMeterCaption->text(), "Project meter");
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(d->AddToDatabase(*meter));
    EXPECT_TRUE(QFileInfo::exists(d->Library.UserPath()));
    EXPECT_EQ(d->UserRoot->Count(), 0);

    // The name and caption are copied into the script, so it does not depend on this lambda's
    // parameters. Setting the caption replaces the one filled in from the meter.
    const auto storeNew = [&](const QString& name, const QString& caption) {
        Dialogs.RunDialog([&, name, caption](QDialog& dialog) {
            ChooseMan->optNew->setChecked(true);
            ChooseMan->txtEnterNew->setText(name);
            ChooseMan->txtMeterCaption->setText(caption);
            QTest::mouseClick(ChooseMan->btnOk, Qt::LeftButton);
            return dialog.result();
        });
        return d->AddToDatabase(*meter);
    };
    EXPECT_TRUE(storeNew("Acme", "first"));
    EXPECT_TRUE(storeNew("Acme", "second"));
    // Within the open dialog the two new manufacturers stay separate entries, although both are
    // called "Acme".
    ASSERT_EQ(d->UserRoot->Count(), 2);
    // Existing manufacturer chosen from the list.
    Dialogs.RunDialog([&](QDialog& dialog) {
        EXPECT_EQ(ChooseMan->cmbChooseExisting->count(), 2);
        // Picks the second "Acme", so the meter joins "second" under entry 1, which then holds
        // two.
        ChooseMan->cmbChooseExisting->setCurrentIndex(1);
        QTest::mouseClick(ChooseMan->btnOk, Qt::LeftButton);
        return dialog.result();
    });
    EXPECT_TRUE(d->AddToDatabase(*meter));
    EXPECT_EQ(d->UserRoot->Item(1)->Count(), 2);
    EXPECT_TRUE(d->PendingMeters.empty());

    // A new dialog reads the file back. There the three meters share one "Acme" in the order they
    // were stored: "first", "second", "Project meter".
    auto again = Make(false);
    ASSERT_EQ(again->UserRoot->Count(), 1);
    ASSERT_EQ(again->UserRoot->Item(0)->Count(), 3);
    EXPECT_EQ(again->UserRoot->Item(0)->Item(0)->Text(), "first");
    EXPECT_EQ(again->UserRoot->Item(0)->Item(2)->Text(), "Project meter");
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(MBusDatabaseDialog, AnUnwritableUserFolderIsReportedAndTheMeterKept)
{
    // A file stands where the user folder would be made.
    QFile blocker(Temp.filePath("blocker"));
    // With a plain file at "blocker", the path "blocker/user" cannot be created as a folder, so
    // the write must fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Reset first, because the assignment alone would construct the new override before destroying
    // the old one, and the two would overlap.
    Folders.reset();
    Folders = std::make_unique<TScopedProgramFolders>(Temp.filePath("prog"), Temp.filePath("blocker/user"), "Brimlet2025");
    auto d = Make(true);
    auto meter = std::make_unique<TMBusMeter>();
    meter->Caption = "m";
    Dialogs.RunDialog([&](QDialog& dialog) {
        ChooseMan->optNew->setChecked(true);
        ChooseMan->txtEnterNew->setText("Acme");
        QTest::mouseClick(ChooseMan->btnOk, Qt::LeftButton);
        return dialog.result();
    });
    // The answer to the error box has to be queued before AddToDatabase, which shows the box
    // during the call.
    Dialogs.Answer(TMsgResult::Ok);
    EXPECT_FALSE(d->AddToDatabase(*meter));
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "Error");
    EXPECT_TRUE(Dialogs.Boxes[0].Text.startsWith("Cannot write \"" + d->Library.UserPath() + "\""))
        << Dialogs.Boxes[0].Text.toStdString();
    // A failed write returns false but loses nothing: the meter stays in the user's tree and waits
    // in PendingMeters for another attempt.
    EXPECT_EQ(d->PendingMeters.size(), 1u);
    EXPECT_EQ(d->UserRoot->Item(0)->Count(), 1);
    // With the blocking file gone, the user folder can be made and the next write can succeed.
    ASSERT_TRUE(QFile::remove(Temp.filePath("blocker")));
    // Closing the dialog writes what is still pending.
    d.reset();
    // Reads from disk into a new dialog, so the meter found here must have been written to the
    // file and is not left over in memory.
    auto again = Make(true);
    ASSERT_EQ(again->UserRoot->Count(), 1);
    EXPECT_EQ(again->UserRoot->Item(0)->Item(0)->Text(), "m");
}

} // namespace
