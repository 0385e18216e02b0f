// The EIB pages in the main window and the import dialog, driven as a user drives them: the
// gateway page's addresses and its import command, the dialog's buttons and datatype list, and
// the group page's start, count and address names.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <memory>

#include "app/Logging.h"
#include "app/Main.h"
#include "app/Program.h"
#include "app/Project.h"
#include "app/Settings.h"
#include "comm/ui/Frametestbench.h"
#include "knx/Eibconverter.h"
#include "knx/ui/Eibimportdialog.h"
#include "knx/ui/Eibpage.h"
#include "platform/Edition.h"
#include "platform/Programfolder.h"
#include "platform/Registry.h"
#include "platform/Stringgrid.h"
#include "platform/Xmlvalues.h"
#include "support/ProgramRun.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"

namespace {

QString Fixture(const char* name) { return QStringLiteral(BRIMLET_FIXTURES_DIR "/eib/") + QLatin1String(name); }

QString Cell(const QTableWidget* grid, int row, int col)
{
    const QTableWidgetItem* item = grid->item(row, col);
    // A table widget returns null for a cell that was never given an item; such a cell counts as
    // empty text.
    return item ? item->text() : QString();
}

// The user clicks the check box of a datatype item.
void ClickCheck(QListWidget* list, int row)
{
    QListWidgetItem* item = list->item(row);
    // visualItemRect gives the place within the visible area, so the item has to be scrolled into
    // view before its box can be hit.
    list->scrollToItem(item);
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualItemRect(item);
    // The style lays out a check box only if the option says that there is one; without this flag
    // the rectangle would not mark the place to click.
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    // The rectangle is in viewport coordinates, so the click goes there and not to the list. A
    // mouse click also respects a disabled item, which a call to setCheckState would not.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

std::vector<int> Enabled(const QListWidget* list)
{
    std::vector<int> rows;
    for (int k = 0; k < list->count(); ++k)
        if (list->item(k)->flags() & Qt::ItemIsEnabled)
            rows.push_back(k);
    return rows;
}

std::vector<int> Checked(const QListWidget* list)
{
    std::vector<int> rows;
    for (int k = 0; k < list->count(); ++k)
        if (list->item(k)->checkState() == Qt::Checked)
            rows.push_back(k);
    return rows;
}

// The dialog on the screen (offscreen), its first section read as when it opens.
TwinEibImport& Opened(QDialog& dialog)
{
    // Unchecked cast: it holds because the scripts in these tests run for the import dialog alone.
    auto& import = static_cast<TwinEibImport&>(dialog);
    import.show();
    // EXPECT and not ASSERT, since the ASSERT macros return without a value and this function has
    // to return a reference.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&import));
    // Handles what showing the dialog has queued, so the widgets are filled before the test reads
    // them.
    QCoreApplication::processEvents();
    return import;
}

class EibPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Files written with relative names land in the temporary folder and not beside the
        // sources.
        QDir::setCurrent(Dir.path());
        Window = std::make_unique<TwinMain>(QStringList{});
        // The import command uses the dialog this pointer names. Setting it beforehand lets the
        // tests look into the dialog after it has closed.
        winEibImport = &ImportDialog;
        Gateway = dynamic_cast<TEibConverter*>(Window->ProjectTree->AddDevice(5));
        ASSERT_NE(Gateway, nullptr);
        // Selecting the node brings the gateway's page up and fills it; the pages show the
        // selected device.
        Window->ProjectTree->Select(Gateway->GetTreeNode());
        Page = dynamic_cast<TEibPage*>(Window->FamilyPageOf(*Gateway));
        ASSERT_NE(Page, nullptr);
        GroupPage = dynamic_cast<TEibGroupPage*>(Window->NodePage(TNodePageKind::EibGroup));
        ASSERT_NE(GroupPage, nullptr);
    }
    void TearDown() override
    {
        // The window goes first, while the dialog and its pointer are still there. The working
        // folder is left last, before Dir deletes it.
        Window.reset();
        winEibImport = nullptr;
        QDir::setCurrent(QDir::tempPath());
    }
    bool Logged(const QString& lineEnd) const
    {
        for (const QString& line : TLogging::Instance()->Lines())
            if (line.endsWith(lineEnd))
                return true;
        return false;
    }
    TEibGroup* SelectNewGroup(int count)
    {
        TEibGroup* group = Gateway->Groups.AddGroup(Gateway->GetTreeNode());
        // The start is set before the count because SetCount checks that the whole range fits.
        group->StartAddress = 2305;
        group->SetCount(count);
        // Selected last: writes to the group's fields do not reach the page, which reads them when
        // the node is selected.
        Window->ProjectTree->Select(group->TreeNode);
        return group;
    }

    TScriptedDialogs Dialogs;
    QTemporaryDir Dir;
    // Declared before Window, so the dialog is destroyed after it.
    TwinEibImport ImportDialog;
    std::unique_ptr<TwinMain> Window;
    TEibConverter* Gateway = nullptr; // owned by the project tree
    TEibPage* Page = nullptr;
    TEibGroupPage* GroupPage = nullptr;
};

} // namespace

// ---- the gateway page -----------------------------------------------------------------------------

TEST_F(EibPages, ANewGatewayShowsItsDefaultsAndTheImportCommand)
{
    EXPECT_EQ(Page->ModbusCombo(TModbusKind::Adr)->objectName(), "cmbEibModbusAdr");
    EXPECT_EQ(Page->ModbusCombo(TModbusKind::Adr)->currentText(), "255");
    EXPECT_EQ(Page->txtEibPhysicalAdr->text(), "15.15.255");
    EXPECT_EQ(Page->EibHistoryCaption->text(), "History");
    ASSERT_EQ(Page->EibConverterToolBar->actions().size(), 1);
    QAction* import = Page->EibConverterToolBar->actions().front();
    EXPECT_EQ(import, Page->actEibImport);
    EXPECT_EQ(import->objectName(), "actEibImport");
    EXPECT_EQ(import->text(), "Import from ETS3");
    EXPECT_EQ(import->toolTip(), "Imports group addresses from ETS export file");
    EXPECT_EQ(import->property("category").toString(), "EibConverter");

    // Another gateway's values show when it is selected; the history starts empty.
    auto* other = dynamic_cast<TEibConverter*>(Window->ProjectTree->AddDevice(11));
    // These values go straight into the device, so they show that the page reads them on
    // selection.
    other->ModbusAddress = 7;
    other->ParsePhysicalAddress("1.2.3");
    // Put in by hand, so the check below can tell a cleared history from one that was never
    // filled. The row numbers in the first column must survive the clearing.
    Page->EibHistoryGrid->item(3, 1)->setText("1/1/1");
    Window->ProjectTree->Select(other->GetTreeNode());
    EXPECT_EQ(Page->ModbusCombo(TModbusKind::Adr)->currentText(), "7");
    EXPECT_EQ(Page->txtEibPhysicalAdr->text(), "1.2.3");
    EXPECT_EQ(Cell(Page->EibHistoryGrid, 3, 1), "");
    EXPECT_EQ(Cell(Page->EibHistoryGrid, 3, 0), "3");
}

TEST_F(EibPages, ImportFromTheGatewayPageAddsGroupsToTreeAndTestBench)
{
    // The script has to be complete before the command is triggered: the trigger returns only
    // after the file choice, the dialog and its message box are done.
    Dialogs.ChooseFile(Fixture("two-sections.csv"));
    Dialogs.Answer(TMsgResult::Ok); // "Please select a datapoint type!"
    Dialogs.RunDialog([](QDialog& dialog) {
        TwinEibImport& d = Opened(dialog);
        EXPECT_EQ(d.windowTitle(), "Import from ETS3");
        EXPECT_EQ(d.labProject->text(), "Villa Nord");
        EXPECT_EQ(d.labGroupName->text(), "Ground floor - Lighting / Switching");
        EXPECT_EQ(d.labDatatype->text(), "1b");
        EXPECT_EQ(d.GroupAddressGrid->horizontalHeaderItem(0)->text(), "Row");
        EXPECT_EQ(d.GroupAddressGrid->horizontalHeaderItem(1)->text(), "Group address");
        EXPECT_EQ(d.GroupAddressGrid->horizontalHeaderItem(2)->text(), "Main group");
        EXPECT_EQ(d.GroupAddressGrid->rowCount(), 3); // two addresses and the empty last row
        EXPECT_EQ(Cell(d.GroupAddressGrid, 1, 0), "2");
        EXPECT_EQ(Cell(d.GroupAddressGrid, 1, 1), "1/1/2");
        EXPECT_EQ(Cell(d.GroupAddressGrid, 1, 2), "Kitchen wall");
        EXPECT_EQ(Enabled(d.EibDptList), std::vector<int>{1});
        EXPECT_EQ(Checked(d.EibDptList), std::vector<int>{1});
        EXPECT_TRUE(d.btnImport->isEnabled());
        // A successful import reads the next section at once, so the same widgets show the second
        // section below.
        QTest::mouseClick(d.btnImport, Qt::LeftButton);

        // "2B": three datatypes on offer, none chosen yet.
        EXPECT_EQ(d.labGroupName->text(), "Weather - Sensors / Values");
        EXPECT_EQ(Enabled(d.EibDptList), (std::vector<int>{4, 7, 11}));
        EXPECT_TRUE(Checked(d.EibDptList).empty());
        QTest::mouseClick(d.btnImport, Qt::LeftButton);
        // The refused click must neither close the dialog nor move on, or the section would be
        // lost to the user.
        EXPECT_TRUE(d.isVisible());
        ClickCheck(d.EibDptList, 7);
        EXPECT_EQ(Checked(d.EibDptList), std::vector<int>{7});
        ClickCheck(d.EibDptList, 11);
        // Checking 11 takes the check from 7, so at most one datatype is set.
        EXPECT_EQ(Checked(d.EibDptList), std::vector<int>{11});
        QTest::mouseClick(d.btnImport, Qt::LeftButton);
        // No section follows this one, so the import closes the dialog by itself.
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    Page->actEibImport->trigger();

    ASSERT_EQ(Dialogs.FileDialogs.size(), 1u);
    EXPECT_EQ(Dialogs.FileDialogs[0].Title, "Eib group address import");
    EXPECT_EQ(QtFileFilter(Dialogs.FileDialogs[0].Filter), "CSV-File (*.csv)");
    EXPECT_EQ(Dialogs.FileDialogs[0].DefaultExt, "csv");
    EXPECT_TRUE(Dialogs.FileDialogs[0].FileMustExist);
    EXPECT_EQ(Dialogs.Dialogs, std::vector<QString>{"winEibImport"});
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, "Please select a datapoint type!");
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "Import from ETS3");
    EXPECT_EQ(Dialogs.Boxes[0].Icon, TMsgIcon::Error);
    // Going through to the end of the file counts as accepted, whether sections were imported or
    // ignored; Abort gives Rejected.
    EXPECT_EQ(ImportDialog.result(), QDialog::Accepted);

    ASSERT_EQ(Gateway->Groups.Count(), 2);
    EXPECT_EQ(Gateway->Groups.Get(0)->Datatype, 1);
    EXPECT_EQ(Gateway->Groups.Get(1)->Datatype, 11);
    TTreeNode* node = Gateway->GetTreeNode();
    ASSERT_EQ(node->Count(), 2);
    EXPECT_EQ(node->Item(0)->Text(), "Ground floor - Lighting / Switching");
    EXPECT_EQ(node->Item(1)->Text(), "Weather - Sensors / Values");
    // TStringGrid takes the column first and then the row, the reverse of the Cell helper used for
    // table widgets above.
    const TStringGrid& grid = Page->EibTestBench->Grid();
    EXPECT_EQ(grid.Cell(2, 1), "Kitchen ceiling");
    EXPECT_EQ(grid.Cell(3, 2), "1/1/2");
    EXPECT_EQ(grid.Cell(2, 4), "Wind speed");
    // Row 3 holds the first address of the second group. The two 1-bit addresses before it take
    // one register each, 201 and 202.
    EXPECT_EQ(grid.Cell(0, 3), "4x00203");
    // Datatype 11 is a 16-bit value on the bus, yet its registers hold it as a 32-bit number.
    EXPECT_EQ(grid.Cell(1, 3), "32 bit IEEE floating point");
}

TEST_F(EibPages, IgnoreAbortAndAnEmptyFile)
{
    // Ignore the first section, import the second, abort on the third: the test bench shows
    // what was imported all the same.
    Dialogs.ChooseFile(Fixture("header-short-blank.csv"));
    Dialogs.RunDialog([](QDialog& dialog) {
        TwinEibImport& d = Opened(dialog);
        EXPECT_EQ(Cell(d.GroupAddressGrid, 0, 0), "2");
        QTest::mouseClick(d.btnIgnore, Qt::LeftButton);
        EXPECT_EQ(Cell(d.GroupAddressGrid, 0, 1), "1/1/3");
        QTest::mouseClick(d.btnImport, Qt::LeftButton);
        EXPECT_EQ(Cell(d.GroupAddressGrid, 0, 1), "1/1/4");
        QTest::mouseClick(d.btnAbort, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    Page->actEibImport->trigger();
    EXPECT_EQ(ImportDialog.result(), QDialog::Rejected);
    EXPECT_TRUE(Dialogs.Boxes.empty()); // aborted before the end: no list of skipped lines
    // Aborting does not take back what was imported before it.
    ASSERT_EQ(Gateway->Groups.Count(), 1);
    EXPECT_EQ(Gateway->Groups.Get(0)->AddressNames, QStringList{"Hall"});
    // The test bench is brought up to date although the dialog ended as rejected.
    EXPECT_EQ(Page->EibTestBench->Grid().Cell(3, 1), "1/1/3");
    // The dialog keeps no lines of the file once closed.
    EXPECT_FALSE(ImportDialog.Import.ReadNextSection());

    // An empty file: an empty grid, Import does nothing, Ignore closes.
    Dialogs.ChooseFile(Fixture("empty.csv"));
    Dialogs.RunDialog([](QDialog& dialog) {
        TwinEibImport& d = Opened(dialog);
        // The grid keeps one empty row at its end, so no addresses means one row and not none.
        EXPECT_EQ(d.GroupAddressGrid->rowCount(), 1);
        EXPECT_EQ(Cell(d.GroupAddressGrid, 0, 1), "");
        QTest::mouseClick(d.btnImport, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        QTest::mouseClick(d.btnIgnore, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    Page->actEibImport->trigger();
    // Ignoring at the end of the file closes as accepted, even where nothing was imported.
    EXPECT_EQ(ImportDialog.result(), QDialog::Accepted);
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_EQ(Gateway->Groups.Count(), 1);
}

TEST_F(EibPages, SkippedLinesAreListedWhenTheFileIsDone)
{
    Dialogs.ChooseFile(Fixture("header-short-blank.csv"));
    Dialogs.RunDialog([](QDialog& dialog) {
        TwinEibImport& d = Opened(dialog);
        // Three sections need three clicks. The visibility test stops the clicks if the dialog
        // closes too early, and the bound keeps a dialog that stays open from looping for ever.
        for (int i = 0; i < 3 && d.isVisible(); ++i)
            QTest::mouseClick(d.btnIgnore, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    Page->actEibImport->trigger();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "Import from ETS3");
    // Skipped lines come as a warning and do not turn the result into a failure: the dialog still
    // ends as accepted.
    EXPECT_EQ(Dialogs.Boxes[0].Icon, TMsgIcon::Warning);
    EXPECT_TRUE(Dialogs.Boxes[0].Text.contains("line 4: 4 fields, a group address has 46"));
    EXPECT_EQ(ImportDialog.result(), QDialog::Accepted);
    EXPECT_EQ(Gateway->Groups.Count(), 0);
}

TEST_F(EibPages, FileTextShowsAsPlainText)
{
    Dialogs.ChooseFile(Fixture("names-quotes.csv"));
    Dialogs.RunDialog([](QDialog& dialog) {
        TwinEibImport& d = Opened(dialog);
        // By default a QLabel guesses the format and would render tags found in the file as
        // markup; plain text shows them as they are.
        for (QLabel* label : {d.labProject, d.labGroupName, d.labDatatype})
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(d.labGroupName->text(), "Heating, \"old\" - Lighting / Switching");
        EXPECT_EQ(Cell(d.GroupAddressGrid, 1, 2), "<b>Pump</b>");
        // No button is pressed; the script ends the dialog with a result of its own.
        return int(QDialog::Rejected);
    });
    Page->actEibImport->trigger();
}

TEST_F(EibPages, FailuresOfTheImport)
{
    // A file that cannot be read: an error box, no dialog.
    Dialogs.ChooseFile(Dir.filePath("gone.csv"));
    Page->actEibImport->trigger();
    // The file is read before the dialog opens, so an unreadable one leaves no dialog to close.
    EXPECT_TRUE(Dialogs.Dialogs.empty());
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "Error");
    EXPECT_TRUE(Dialogs.Boxes[0].Text.startsWith("The file "));

    // No file chosen: nothing happens.
    Page->actEibImport->trigger();
    // No choice is scripted this time, which stands for a cancelled file dialog: it is opened a
    // second time, but neither a dialog nor a box follows.
    EXPECT_EQ(Dialogs.FileDialogs.size(), 2u);
    EXPECT_TRUE(Dialogs.Dialogs.empty());
    EXPECT_EQ(Dialogs.Boxes.size(), 1u);

    // A full gateway keeps the dialog on the section.
    for (int i = 0; i < TEibConverter::MaxGroups; ++i)
        Gateway->Groups.AddGroup(nullptr)->StartAddress = 1;
    Dialogs.ChooseFile(Fixture("three-lines.csv"));
    Dialogs.RunDialog([](QDialog& dialog) {
        TwinEibImport& d = Opened(dialog);
        // The error of the full list ends in a box captioned "Error", while a refusal such as the
        // missing datatype carries the dialog's own title.
        QTest::mouseClick(d.btnImport, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        // Three addresses and the empty last row: the section is still complete after the error.
        EXPECT_EQ(d.GroupAddressGrid->rowCount(), 4);
        EXPECT_EQ(Cell(d.GroupAddressGrid, 2, 2), "Hall");
        QTest::mouseClick(d.btnAbort, Qt::LeftButton);
        return d.result();
    });
    Page->actEibImport->trigger();
    ASSERT_EQ(Dialogs.Boxes.size(), 2u);
    EXPECT_EQ(Dialogs.Boxes[1].Text, "There are no more meters allowed for this device!");
    EXPECT_EQ(Dialogs.Boxes[1].Caption, "Error");
    EXPECT_EQ(Gateway->Groups.Count(), TEibConverter::MaxGroups);
}

// ---- the group page ---------------------------------------------------------------------------------

TEST_F(EibPages, GroupPageShowsTheGroup)
{
    TEibGroup* group = SelectNewGroup(3);
    group->Datatype = 5;
    group->SetAddressName(1, "Kitchen wall");
    Window->ProjectTree->Select(Gateway->GetTreeNode());
    // The stale text and the move to the gateway and back force a fresh fill, so a value left over
    // from the earlier selection would show.
    GroupPage->txtEibGroupAdrName->setText("stale");
    Window->ProjectTree->Select(group->TreeNode);

    EXPECT_EQ(GroupPage->Panel16->text(), "EIB Group");
    EXPECT_EQ(GroupPage->Panel18->text(), "Group addresses");
    EXPECT_EQ(GroupPage->txtEibGroupName->text(), "Group 1");
    // The entry's index is the Datatype value itself, so no translation lies between the list and
    // the group.
    EXPECT_EQ(GroupPage->cmbEibDpt->currentIndex(), 5);
    EXPECT_EQ(GroupPage->txtEibGroupAddress->text(), "1/1/1");
    EXPECT_EQ(GroupPage->txtEibGroupAdrCount->text(), "3");
    QTableWidget* list = GroupPage->EibGroupAdrList;
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "Group address");
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), "Name");
    EXPECT_EQ(list->columnWidth(0), 100);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(list->showGrid());
    ASSERT_EQ(list->rowCount(), 3);
    // Addresses follow from the start by position: 2305 + 2 = 2307, which is 1/1/3.
    EXPECT_EQ(Cell(list, 2, 0), "1/1/3");
    EXPECT_EQ(Cell(list, 1, 1), "Kitchen wall");
    // Filling the list selects the first row, and the name edit below it follows that selection.
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(0, {}));
    EXPECT_EQ(GroupPage->txtEibGroupAdrName->text(), "Group address 1");

    // Selecting a row puts its name into the edit.
    list->selectRow(1);
    EXPECT_EQ(GroupPage->txtEibGroupAdrName->text(), "Kitchen wall");

    // Picking a datatype stores it and logs it.
    GroupPage->cmbEibDpt->setCurrentIndex(11);
    emit GroupPage->cmbEibDpt->activated(11);
    EXPECT_EQ(group->Datatype, 11);
    EXPECT_TRUE(Logged("Changing DPT: DPT 9.x (16 bit floating point value)"));
}

TEST_F(EibPages, GroupPageEditsStartCountAndNames)
{
    TEibGroup* group = SelectNewGroup(3);
    // The cases share one group and run in order, each starting from what the last one left. After
    // the first, 2/0/10 stays the start (2 * 2048 + 10 = 0x100A); after "count 5", the count stays
    // 5. The count of 65537 is there because its low 16 bits are 1: cut to 16 bits before the
    // check, it would pass as a valid count.
    const struct {
        const char* Name;
        QLineEdit* TEibGroupPage::*Edit;
        const char* Text;
        const char* Shown;         // the edit afterwards
        uint16_t Start;
        int Count;
        const char* LogEnd;        // the change's log line, then an error line where refused
        const char* ErrorEnd;
    } cases[] = {
        {"start", &TEibGroupPage::txtEibGroupAddress, " 2/0/10 ", "2/0/10", 0x100A, 3,
         "Changing group starting address: 2/0/10", nullptr},
        {"bad start", &TEibGroupPage::txtEibGroupAddress, "2/9/1", "2/0/10", 0x100A, 3,
         "Changing group starting address: 2/9/1", "ERROR"},
        {"count 5", &TEibGroupPage::txtEibGroupAdrCount, "5", "5", 0x100A, 5, "Changing group address count: 5", nullptr},
        {"count 300", &TEibGroupPage::txtEibGroupAdrCount, "300", "5", 0x100A, 5,
         "Changing group address count: 300", "Max. address count is limited to 256!"},
        {"count 65537", &TEibGroupPage::txtEibGroupAdrCount, "65537", "5", 0x100A, 5,
         "Changing group address count: 65537", "Max. address count is limited to 256!"},
        {"count abc", &TEibGroupPage::txtEibGroupAdrCount, "abc", "5", 0x100A, 5, "Changing group address count: abc",
         "'abc' is not a valid integer value"},
        {"count empty", &TEibGroupPage::txtEibGroupAdrCount, "  ", "5", 0x100A, 5, nullptr, nullptr},
        {"start empty", &TEibGroupPage::txtEibGroupAddress, "", "2/0/10", 0x100A, 5, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QLineEdit* edit = GroupPage->*c.Edit;
        edit->setText(QString::fromUtf8(c.Text));
        // Taken after the text is set, so the lines counted from here come from leaving the edit.
        const qsizetype before = TLogging::Instance()->Lines().size();
        GroupPage->ChangeEibGroupParamOnExit(edit);
        // A refused text is replaced by the value that stands, so the page does not show something
        // the group does not hold.
        EXPECT_EQ(edit->text(), c.Shown);
        EXPECT_EQ(group->StartAddress, c.Start);
        EXPECT_EQ(group->Count, c.Count);
        const QStringList added = TLogging::Instance()->Lines().mid(before);
        // An empty edit is no change: nothing is logged, and the old value comes back.
        if (!c.LogEnd) {
            EXPECT_TRUE(added.isEmpty());
            continue;
        }
        // The attempt is logged before it is carried out, so a refused value leaves two lines, the
        // change and then its error.
        ASSERT_EQ(added.size(), c.ErrorEnd ? 2 : 1);
        EXPECT_TRUE(added[0].endsWith(QLatin1String(c.LogEnd))) << added[0].toStdString();
        if (c.ErrorEnd) {
            EXPECT_TRUE(added[1].contains(QLatin1String(c.ErrorEnd))) << added[1].toStdString();
        }
    }
    // Wrong input on this page goes to the log and not into a message box.
    EXPECT_TRUE(Dialogs.Boxes.empty());
    // The count grew from 3 to 5: the new addresses are named by position, the first row selected.
    QTableWidget* list = GroupPage->EibGroupAdrList;
    ASSERT_EQ(list->rowCount(), 5);
    EXPECT_EQ(Cell(list, 0, 0), "2/0/10");
    EXPECT_EQ(Cell(list, 3, 1), "Group address 4");
    EXPECT_EQ(Cell(list, 4, 1), "Group address 5");
    EXPECT_TRUE(list->selectionModel()->isRowSelected(0, {}));

    // A name goes to the first selected row.
    list->selectRow(2);
    GroupPage->txtEibGroupAdrName->setText(" Stairs ");
    GroupPage->ChangeEibGroupParamOnExit(GroupPage->txtEibGroupAdrName);
    EXPECT_EQ(group->AddressNames[2], "Stairs");
    // The log counts addresses from 0, so the third one is called 2 here, while its default name
    // counted from 1.
    EXPECT_TRUE(Logged("Changing name of group address 2: Stairs"));
    EXPECT_EQ(Cell(list, 2, 1), "Stairs");
    // Storing a name rebuilds the list and selects the first row again, so each later edit has to
    // select its row anew.
    EXPECT_TRUE(list->selectionModel()->isRowSelected(0, {}));

    // A pasted name with characters the file cannot carry: those at the ends go with the trim,
    // those within show as the mark, and the name shown is the one stored, however often it is
    // confirmed.
    const QString m = QChar(NonXmlMark);
    list->selectRow(3);
    // The 1 at the front goes with the trim, the 2 within becomes a mark, and so does U+FFFF: the
    // trim takes the blank behind it but not the character itself.
    GroupPage->txtEibGroupAdrName->setText(QChar(1) + QStringLiteral("Hall") + QChar(2) + "way" + QChar(0xFFFF) + " ");
    for (int confirm = 1; confirm <= 2; ++confirm) {
        SCOPED_TRACE(confirm);
        GroupPage->ChangeEibGroupParamOnExit(GroupPage->txtEibGroupAdrName);
        // The second round puts in the name that already holds marks. They are allowed characters,
        // so it must come out unchanged.
        EXPECT_EQ(group->AddressNames[3], "Hall" + m + "way" + m);
        EXPECT_EQ(Cell(list, 3, 1), "Hall" + m + "way" + m);
        list->selectRow(3);
        EXPECT_EQ(GroupPage->txtEibGroupAdrName->text(), "Hall" + m + "way" + m);
    }

    // An emptied name edit shows the name that stands.
    list->selectRow(2);
    GroupPage->txtEibGroupAdrName->setText(" ");
    GroupPage->ChangeEibGroupParamOnExit(GroupPage->txtEibGroupAdrName);
    EXPECT_EQ(group->AddressNames[2], "Stairs");
    EXPECT_EQ(GroupPage->txtEibGroupAdrName->text(), "Stairs");

    // Without a selected row a name changes nothing and the page is not rebuilt.
    list->clearSelection();
    GroupPage->txtEibGroupAdrName->setText("Lost");
    const qsizetype before = TLogging::Instance()->Lines().size();
    GroupPage->ChangeEibGroupParamOnExit(GroupPage->txtEibGroupAdrName);
    EXPECT_EQ(TLogging::Instance()->Lines().size(), before);
    EXPECT_FALSE(group->AddressNames.contains("Lost"));
    EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(GroupPage->txtEibGroupAdrName->text(), "Lost");
}

// ---- the address grid in both programs: names on one line --------------------------------------------

namespace {

struct TProgram {
    const char* Name;
    // A function pointer, so the profile is fetched when a program's turn comes and not while the
    // table is set up.
    const TEditionProfile& (*Profile)();
};
const TProgram Programs[] = {{"Brimlet2025", &Edition2025}, {"Brimlet2020", &Edition2020}};

class EibImportGrid : public TTemporaryProgramRun {
protected:
    // A failed assertion leaves the loop before its own StopProgram, so the program is stopped
    // here as well. After a full run this is a further call, which StopProgram has to bear.
    void TearDown() override { StopProgram(); }
};

} // namespace

// A name of the export with a tab, a line separator and a next-line character, longer than its
// column: the grid shows it on one line, each of them a blank, its row as high as a row of one
// word, and the import takes the name as the file has it.
TEST_F(EibImportGrid, ANameShowsOnOneLineAndImportsAsItIs)
{
    const QString real = QStringLiteral("Kitchen\tceiling\u2028light\u0085east wall above the sink and the window seat");
    for (const TProgram& program : Programs) {
        SCOPED_TRACE(program.Name);
        // A fatal failure inside StartProgram returns from that function alone; the macro ends the
        // test as well.
        ASSERT_NO_FATAL_FAILURE(StartProgram(program.Name));
        TScopedEdition edition(program.Profile());
        TScriptedDialogs dialogs;
        TwinEibImport importDialog;
        // The dialog lives for one turn of the loop, so the pointer has to be cleared before the
        // turn ends, or it would name a destroyed object.
        winEibImport = &importDialog;
        auto window = std::make_unique<TwinMain>(QStringList{});
        auto* gateway = dynamic_cast<TEibConverter*>(window->ProjectTree->AddDevice(5));
        ASSERT_NE(gateway, nullptr);
        window->ProjectTree->Select(gateway->GetTreeNode());
        auto* page = dynamic_cast<TEibPage*>(window->FamilyPageOf(*gateway));
        ASSERT_NE(page, nullptr);

        dialogs.ChooseFile(Fixture("break-names.csv"));
        dialogs.RunDialog([&](QDialog& dialog) {
            TwinEibImport& d = Opened(dialog);
            QTableWidget* grid = d.GroupAddressGrid;
            // The tab, the line separator and the next-line character each become one blank, and
            // the rest of the name is kept.
            EXPECT_EQ(Cell(grid, 0, 2), "Kitchen ceiling light east wall above the sink and the window seat");
            EXPECT_EQ(Cell(grid, 1, 2), "Hall");
            // The name has to be wider than its column. Otherwise the equal heights below would
            // prove nothing, since a short name fits on one line in any case.
            EXPECT_LT(grid->columnWidth(2), grid->fontMetrics().horizontalAdvance(Cell(grid, 0, 2)));
            EXPECT_FALSE(grid->wordWrap());
            // The height the grid's rows need at their columns' widths: one line for either name.
            const QAbstractItemView* view = grid;
            // QTableView makes sizeHintForRow protected while its base class has it public, so the
            // call goes through a base pointer and still reaches the table's version.
            EXPECT_EQ(view->sizeHintForRow(0), view->sizeHintForRow(1));
            QTest::mouseClick(d.btnImport, Qt::LeftButton);
            return d.result();
        });
        page->actEibImport->trigger();
        ASSERT_EQ(gateway->Groups.Count(), 1);
        // The blanks are made for display alone: the stored name keeps the tab and both
        // separators.
        EXPECT_EQ(gateway->Groups.Get(0)->GetAddressName(0), real);
        EXPECT_EQ(gateway->Groups.Get(0)->GetAddressName(1), "Hall");
        window.reset();
        winEibImport = nullptr;
        StopProgram();
    }
}

// ---- screenshots: the dialog and the pages as a user sees them ---------------------------------------

TEST_F(EibPages, Screenshots)
{
    const TScreenshots shots(Dir.filePath("screens"));
    // A set window size keeps the layout in the pictures the same from run to run.
    Window->resize(1100, 760);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));

    Dialogs.ChooseFile(Fixture("gap-three.csv"));
    Dialogs.Answer(TMsgResult::Yes);
    Dialogs.RunDialog([&](QDialog& dialog) {
        TwinEibImport& d = Opened(dialog);
        shots.Take(d, "eib-import-dialog");
        // Nothing is imported in this run, so the groups of the next one get the indexes 0 and 1.
        return int(QDialog::Rejected);
    });
    Page->actEibImport->trigger();
    Dialogs.ChooseFile(Fixture("two-sections.csv"));
    Dialogs.RunDialog([&](QDialog& dialog) {
        TwinEibImport& d = Opened(dialog);
        // Imports the first section, so the next picture shows the dialog with several datatypes
        // on offer and none checked.
        QTest::mouseClick(d.btnImport, Qt::LeftButton);
        shots.Take(d, "eib-import-dialog-2B");
        ClickCheck(d.EibDptList, 11);
        QTest::mouseClick(d.btnImport, Qt::LeftButton);
        return d.result();
    });
    Page->actEibImport->trigger();
    shots.Take(*Window, "eib-gateway-page");
    Window->ProjectTree->Select(Gateway->Groups.Get(1)->TreeNode);
    shots.Take(*Window, "eib-group-page");
}

// ---- the program: the dialog made once at start-up and used from the gateway page ------------------

TEST(EibStartup, TheImportDialogLivesWithTheProgram)
{
    // Log and settings are shared by the whole test process. Dropping them first makes the
    // start-up build them anew with the temporary folders and registry.
    TLogging::Release();
    TSettings::Release();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QDir().mkpath(temp.filePath("prog"));
    const QString previousDir = QDir::currentPath();
    QDir::setCurrent(temp.path());
    {
        TScopedProgramFolders folders(temp.filePath("prog"), temp.filePath("user"), "Brimlet2025");
        TScopedRegistryStore registry(temp.filePath("registry.conf"));
        TScriptedDialogs dialogs;
        TStartupSteps hooks;
        // These three start with values that fail the checks below, so a message loop that never
        // ran cannot pass.
        int groups = -1;
        QString name;
        bool madeAtStart = true;
        // Takes the place of the event loop: it runs when the start-up has finished, and its
        // return value becomes the program's exit code.
        hooks.MessageLoop = [&](TwinMain& window) {
            madeAtStart = winEibImport != nullptr;
            TBaseConverter* gateway = window.ProjectTree->AddDevice(11);
            window.ProjectTree->Select(gateway->GetTreeNode());
            dialogs.ChooseFile(Fixture("three-lines.csv"));
            dialogs.RunDialog([](QDialog& dialog) {
                TwinEibImport& d = Opened(dialog);
                QTest::mouseClick(d.btnImport, Qt::LeftButton);
                return d.result();
            });
            auto* page = dynamic_cast<TEibPage*>(window.FamilyPageOf(*gateway));
            page->actEibImport->trigger();
            groups = gateway->GetTreeNode()->Count();
            // Copied while the dialog exists, since it is gone by the time RunStartup returns.
            if (winEibImport)
                name = winEibImport->objectName();
            return 0;
        };
        EXPECT_EQ(RunStartup({}, hooks), 0);
        EXPECT_FALSE(madeAtStart);   // made on first use
        EXPECT_EQ(name, "winEibImport");
        EXPECT_EQ(groups, 1);
        EXPECT_EQ(winEibImport, nullptr);   // gone with the program
        // Released while the scoped folders and registry still stand, so that neither object
        // outlives the places it was set up with.
        TSettings::Release();
        TLogging::Release();
    }
    // Leaves the temporary folder before it is deleted at the end of the test.
    QDir::setCurrent(previousDir);
}
