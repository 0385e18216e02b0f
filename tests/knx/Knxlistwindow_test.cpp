// The gateway list pages in the main window against the simulated gateways, driven as a user
// drives them: the shell shows the page of each model with its settings, popup commands and
// double-clicks change table and rows together, test mode shows live values, and pictures of
// the pages are taken for a look.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QApplication>

#include <memory>

#include "app/Main.h"
#include "app/Project.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxclipboard.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"
#include "knx/ui/Knxpages.h"
#include "support/FakeAsciiGateway.h"
#include "support/FakeGateway.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMenus.h"

namespace {

// Holds the main window and the simulated gateway behind it. The window is declared last because
// its converters are attached to the gateway, which therefore has to outlive it.
class KnxListWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Done before the window exists, so that files the program reads or writes by relative
        // path stay inside the temporary directory.
        QDir::setCurrent(Dir.path());
        // The program makes the entry clipboards when it starts, before any window.
        CreateTableClipboards();
        Window = std::make_unique<TwinMain>(QStringList{});
    }
    void TearDown() override
    {
        // The window goes first, while its directory is still current. Leaving the directory
        // afterwards lets QTemporaryDir remove it, which some platforms refuse for the current
        // directory of a process.
        Window.reset();
        QDir::setCurrent(QDir::tempPath());
    }
    // A gateway of the model on the simulator, selected in the project tree.
    template <class TConverter> TConverter* Add(int16_t typeCode, TAsciiFamily family)
    {
        Gateway.Unit().AddBehaviour<TFakeAsciiGateway>(family);
        Gateway.Unit().SetModel(typeCode);
        auto* converter = dynamic_cast<TConverter*>(Window->ProjectTree->AddDevice(typeCode));
        // An EXPECT with a separate return, because ASSERT macros cannot be used in a function
        // that returns a value. Callers have to check for null.
        EXPECT_NE(converter, nullptr);
        if (!converter)
            return nullptr;
        Gateway.Attach(*converter);
        return converter;
    }
    void Select(TBaseConverter& converter) { Window->ProjectTree->Select(converter.GetTreeNode()); }
    // Picks the entry with this caption from the popup that show() opens. The choice is laid down
    // before show() runs, since the menu is answered while it is open, and a caption not found
    // fails the test.
    static void Choose(const char* caption, const std::function<void()>& show)
    {
        TScriptedMenus menus;
        menus.Choose(QString::fromLatin1(caption));
        show();
        EXPECT_FALSE(menus.Missing) << caption;
    }
    // The user clicks the row, then double-clicks it.
    static void DoubleClick(QTreeView* view, int row)
    {
        // The centre of the row's first cell in viewport coordinates, which is why the clicks go
        // to the viewport and not to the view. The row has to be scrolled into sight.
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        // Lets the selection made by the first click take effect before the double-click arrives.
        QCoreApplication::processEvents();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    // Collects the message boxes the program would show. The tests expect none, so an unforeseen
    // error text fails them.
    TScriptedDialogs Dialogs;
    QTemporaryDir Dir;
    TFakeGateway Gateway{TFakeLink::ModbusTcp};
    std::unique_ptr<TwinMain> Window;
};

} // namespace

TEST_F(KnxListWindow, KnxGatewaysShowTheirPageEditAndShowLiveValues)
{
    // Both models run in the same window, so the second round also shows that the page follows the
    // change of model: the speed is hidden for 16 and visible for 111.
    for (const int16_t type : {int16_t(16), int16_t(111)}) {
        auto* knx = Add<TKNXConverter>(type, TAsciiFamily::Knx);
        ASSERT_NE(knx, nullptr);
        knx->InitEntry(0);
        knx->Entries[0].MODBUSRegister = 10;
        // Registers are set on the device by their number from 0, so this is the one entry 0
        // points to.
        Gateway.Unit().SetRegister(10, 0x1234);
        Window->resize(1100, 760);
        Window->show();
        Select(*knx);
        auto* page = dynamic_cast<TKNXPage*>(Window->FamilyPageOf(*knx));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->isVisible()) << type;
        ASSERT_EQ(page->List().RowCount(), 1);
        // The speed is shown for the serial and Ethernet generation only.
        EXPECT_EQ(page->ModbusCombo(TModbusKind::Br)->isVisible(), type == 111) << type;
        EXPECT_EQ(page->ModbusLabel(TModbusKind::Br)->isVisible(), type == 111) << type;

        // The popup's Add, then a double-click on the new row opens the editor with it.
        Window->RunCommand([&] { Choose("Add entry...", [&] { page->ShowPopupMenu(); }); });
        ASSERT_EQ(knx->EntryCount, 2);
        // The new entry continues after register 10 with 11. The list counts from 1 and shows
        // 4x12, and the editor below shows the same 12.
        EXPECT_EQ(page->List().Cell(1, 0), "4x12");
        DoubleClick(page->_KNXList, 1);
        EXPECT_FALSE(page->KNXEditPanel->isHidden());
        EXPECT_EQ(page->KNX_MODBUS_Register->text(), "12");
        // Closes the editor without taking anything over, so test mode starts from the plain list.
        page->KNXEditCANCELClick();

        // Test mode: each tick shows the registers' values.
        Window->actConverterTest->trigger();
        ASSERT_TRUE(Window->actConverterTest->isChecked()) << type;
        // The tick is called directly, so the test does not depend on the real timer's interval.
        Window->TestBenchTimerTimer();
        // The register's value in hexadecimal and in decimal: 0x1234 is 4660.
        EXPECT_EQ(page->List().Cell(0, 7), "0x1234,4660") << type;
        // Test mode is switched off again before the next model is added.
        Window->actConverterTest->trigger();
        EXPECT_FALSE(Window->actConverterTest->isChecked());
        EXPECT_TRUE(Dialogs.Boxes.empty()) << (Dialogs.Boxes.empty() ? "" : Dialogs.Boxes[0].Text.toStdString());
    }
}

TEST_F(KnxListWindow, EnoceanGatewaysShowTheirSettingsEditAndShowLiveValues)
{
    // Baud and ParityStops say whether those settings must be visible for the type. Parity and
    // stop bits share one flag, as they come and go together.
    struct TCase {
        int16_t Type;
        bool Baud;
        bool ParityStops;
    };
    // The three types cover three combinations: 14 has no speed but parity and stop bits, 113 has
    // everything, 114 has nothing.
    for (const TCase& c : {TCase{14, false, true}, TCase{113, true, true}, TCase{114, false, false}}) {
        auto* enocean = Add<TENOCEANConverter>(c.Type, TAsciiFamily::EnOcean);
        ASSERT_NE(enocean, nullptr);
        enocean->InitEntry(0);
        // Type 2 is the signed 16-bit one, so the 0xFFFF set below has to show as -1 and not as
        // 65535.
        enocean->Entries[0].MODBUSDataType = 2;
        enocean->Entries[0].MODBUSRegister = 20;
        Gateway.Unit().SetRegister(20, 0xFFFF);
        Window->resize(1100, 760);
        Window->show();
        Select(*enocean);
        auto* page = dynamic_cast<TENOCEANPage*>(Window->FamilyPageOf(*enocean));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(page->ModbusCombo(TModbusKind::Br)->isVisible(), c.Baud) << c.Type;
        EXPECT_EQ(page->ModbusLabel(TModbusKind::Br)->isVisible(), c.Baud) << c.Type;
        EXPECT_EQ(page->ModbusCombo(TModbusKind::Pa)->isVisible(), c.ParityStops) << c.Type;
        EXPECT_EQ(page->ModbusCombo(TModbusKind::St)->isVisible(), c.ParityStops) << c.Type;

        Window->RunCommand([&] { Choose("Add entry...", [&] { page->ShowPopupMenu(); }); });
        ASSERT_EQ(enocean->EntryCount, 2);
        EXPECT_EQ(page->List().Cell(1, 0), "4x22");
        // The editor is left open on purpose: switching to test mode has to close it, which is
        // checked after the tick.
        DoubleClick(page->_ENOCEANList, 1);
        EXPECT_FALSE(page->ENOCEANEditPanel->isHidden());
        EXPECT_EQ(page->ENOCEAN_MODBUS_Register->text(), "22");

        Window->actConverterTest->trigger();
        ASSERT_TRUE(Window->actConverterTest->isChecked()) << c.Type;
        Window->TestBenchTimerTimer();
        EXPECT_EQ(page->List().Cell(0, 4), "0xFFFF,-1") << c.Type;
        EXPECT_TRUE(page->ENOCEANEditPanel->isHidden());
        Window->actConverterTest->trigger();
        EXPECT_TRUE(Dialogs.Boxes.empty()) << (Dialogs.Boxes.empty() ? "" : Dialogs.Boxes[0].Text.toStdString());
    }
}

TEST_F(KnxListWindow, KnxMbMasterGatewaysKeepTheirOwnTablesAndPasteAcross)
{
    // Two gateways of one model, so that a table or clipboard mixed up between them would be
    // noticed.
    auto* a = Add<TKNXMBMASTERConverter>(18, TAsciiFamily::KnxMbMaster);
    auto* b = Add<TKNXMBMASTERConverter>(18, TAsciiFamily::KnxMbMaster);
    ASSERT_TRUE(a && b);
    Window->resize(1100, 760);
    Window->show();
    Select(*a);
    // Fetched once and used for both gateways: the page belongs to the model, and Select changes
    // whose tables it shows.
    auto* page = dynamic_cast<TKNXMBMASTERPage*>(Window->FamilyPageOf(*a));
    ASSERT_NE(page, nullptr);
    // The two lists have popups of their own with the same caption. Adding by turns shows that
    // each one fills only its own table.
    for (int i = 0; i < 2; ++i) {
        Window->RunCommand([&] { Choose("Add entry...", [&] { page->ShowPopupMenu(); }); });
        Window->RunCommand([&] { Choose("Add entry...", [&] { page->ShowPollPopupMenu(); }); });
    }
    ASSERT_EQ(a->KnxEntryCount, 2);
    ASSERT_EQ(a->PollEntryCount, 2);
    // Only the mapping list is selected and copied, so the paste below must bring mappings and no
    // poll entries.
    page->_KNX_MBMASTERList->selectAll();
    Window->RunCommand([&] { Choose("Copy to clipboard", [&] { page->ShowPopupMenu(); }); });
    // Opens an editor on the first gateway, which must not stay open when the second one is
    // selected.
    DoubleClick(page->_KNX_MBMASTERPollList, 1);
    EXPECT_FALSE(page->KNXMBMASTERGroupMBPoll->isHidden());

    Select(*b);
    EXPECT_EQ(page->MappingList().RowCount(), 0);
    EXPECT_TRUE(page->KNX_MBMASTEREditPanel->isHidden());
    Window->RunCommand([&] { Choose("Paste from clipboard", [&] { page->ShowPopupMenu(); }); });
    // The second gateway gets both mappings, its poll table stays empty, and the first keeps its
    // own: the clipboard copies and does not move.
    EXPECT_EQ(b->KnxEntryCount, 2);
    EXPECT_EQ(b->PollEntryCount, 0);
    EXPECT_EQ(a->KnxEntryCount, 2);
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(KnxListWindow, Screenshots)
{
    // The pictures are not compared with anything. The test fails only on a missing page, a window
    // that does not appear or an unexpected message box.
    const TScreenshots shots(Dir.filePath("screens"));
    Window->resize(1280, 900);
    Window->show();
    // Waits until the window is really on the screen, as a picture taken earlier could come out
    // unpainted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));

    auto* knx = Add<TKNXConverter>(111, TAsciiFamily::Knx);
    auto* enocean = Add<TENOCEANConverter>(113, TAsciiFamily::EnOcean);
    auto* master = Add<TKNXMBMASTERConverter>(18, TAsciiFamily::KnxMbMaster);
    ASSERT_TRUE(knx && enocean && master);
    // Forty entries in each table, so the pictures show well-filled lists. They are added in
    // ascending order, as each new entry continues from the one before.
    for (int i = 0; i < 40; ++i) {
        knx->InitEntry(i);
        enocean->InitEntry(i);
        master->InitKnxEntry(i);
        master->InitPollEntry(i);
    }

    Select(*knx);
    auto* knxPage = dynamic_cast<TKNXPage*>(Window->FamilyPageOf(*knx));
    ASSERT_NE(knxPage, nullptr);
    shots.Take(*Window, "knx-list");
    // The row is selected through the selection model because the handler called next edits the
    // selected entry. The Rows flag widens the single cell to the whole row, as a click would.
    knxPage->_KNXList->selectionModel()->select(knxPage->List().index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    knxPage->EditKNXListClick();
    shots.Take(*Window, "knx-editor");

    Select(*enocean);
    auto* enoceanPage = dynamic_cast<TENOCEANPage*>(Window->FamilyPageOf(*enocean));
    ASSERT_NE(enoceanPage, nullptr);
    shots.Take(*Window, "enocean-list");
    enoceanPage->_ENOCEANList->selectionModel()->select(enoceanPage->List().index(2, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    enoceanPage->EditENOCEANListClick();
    shots.Take(*Window, "enocean-editor");

    Select(*master);
    auto* masterPage = dynamic_cast<TKNXMBMASTERPage*>(Window->FamilyPageOf(*master));
    ASSERT_NE(masterPage, nullptr);
    shots.Take(*Window, "knxmbmaster-lists");
    masterPage->_KNX_MBMASTERList->selectionModel()->select(masterPage->MappingList().index(1, 0),
                                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The double-click handler is called directly, so this picture does not depend on where the
    // row lies on the screen.
    masterPage->_KNX_MBMASTERListDblClick();
    shots.Take(*Window, "knxmbmaster-mapping-editor");
    masterPage->_KNX_MBMASTERPollList->selectionModel()->select(masterPage->PollList().index(1, 0),
                                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    masterPage->Editentry2Click();
    shots.Take(*Window, "knxmbmaster-poll-editor");
    EXPECT_TRUE(Dialogs.Boxes.empty());
}
