// Test mode on an EIB gateway in the main window: entering verifies, each poll fills the value
// grid and the history, leaving closes; a history that cannot be read ends the poll.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "app/Main.h"
#include "app/Project.h"
#include "comm/ui/Frametestbench.h"
#include "knx/Eibconverter.h"
#include "knx/ui/Eibpage.h"
#include "platform/Stringgrid.h"
#include "support/EibDevice.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/ScriptedDialogs.h"

namespace {

// Each test starts just before test mode is entered: a real main window with one gateway in its
// project tree, attached to a simulated unit whose registers already match the project. The tests
// trigger the window's action or its tick and read the results from the value grid and the history
// grid.
class EibTestMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        QDir::setCurrent(Dir.path());
        AddEibDevice(Gateway.Unit());
        Window = std::make_unique<TwinMain>(QStringList{});
        Gateway_ = dynamic_cast<TEibConverter*>(Window->ProjectTree->AddDevice(5));
        ASSERT_NE(Gateway_, nullptr);
        Gateway.Attach(*Gateway_);
        TEibGroup* group = Gateway_->Groups.AddGroup(Gateway_->GetTreeNode());
        group->Datatype = 4; // 16-bit unsigned
        // 2305 is 0x0901, group address 1/1/1 (1 * 2048 + 1 * 256 + 1). With a count of 2 the
        // group also covers 2306, which is 1/1/2.
        group->StartAddress = 2305;
        group->SetCount(2);
        // The gateway holds the project's image, so the verification passes.
        Gateway_->BuildImage();
        // BuildImage leaves its words in the static transmit buffer, so they are copied out before
        // anything else can fill it.
        Gateway.Unit().SetRegisters(40000, std::vector<uint16_t>(TModbus::TxBuffer(),
                                                                 TModbus::TxBuffer() + TModbus::GetTxRegisterCount()));
        Gateway.Unit().SetRegisters(200, std::vector<uint16_t>{11, 22});
        // An entry with address 0xFFFF appears in the history grid with an empty address cell.
        for (int e = 0; e < 16; ++e)
            TEibDevice::SetHistoryEntry(Gateway.Unit(), e, 0xFFFF, 0);
        TEibDevice::SetHistoryEntry(Gateway.Unit(), 0, 2305, 0x12);
        Window->ProjectTree->Select(Gateway_->GetTreeNode());
        Page = dynamic_cast<TEibPage*>(Window->FamilyPageOf(*Gateway_));
        ASSERT_NE(Page, nullptr);
    }
    void TearDown() override
    {
        // The window goes first, and the gateway in its tree with it, while the simulated gateway
        // still exists. The current directory is left before Dir removes it, because some
        // platforms refuse to delete a directory in use.
        Window.reset();
        QDir::setCurrent(QDir::tempPath());
    }
    QString History(int row, int col) const
    {
        const QTableWidgetItem* item = Page->EibHistoryGrid->item(row, col);
        return item ? item->text() : QString();
    }
    // The grid takes the column first, the history table above takes the row first. Row 0 is the
    // heading, so value i is in row i + 1.
    QString Value(int row) const { return Window->CurrentTestBench->Grid().Cell(4, row); }

    TScriptedDialogs Dialogs;
    QTemporaryDir Dir;
    TFakeGateway Gateway{TFakeLink::ModbusTcp};
    std::unique_ptr<TwinMain> Window;
    TEibConverter* Gateway_ = nullptr; // owned by the project tree
    TEibPage* Page = nullptr;
};

} // namespace

TEST_F(EibTestMode, EnterPollsValuesAndHistoryLeaveCloses)
{
    ASSERT_EQ(Window->CurrentTestBench, Page->EibTestBench);
    Window->actConverterTest->trigger();
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_TRUE(Window->actConverterTest->isChecked());
    EXPECT_TRUE(Window->TestBenchTimer->isActive());
    EXPECT_TRUE(Gateway_->IsOpen());
    // No tick has been run by hand yet, so entering test mode does a first poll itself.
    EXPECT_EQ(Value(0), "Current value");
    EXPECT_EQ(Value(1), "11");
    EXPECT_EQ(Value(2), "22");
    EXPECT_EQ(History(1, 1), "1/1/1");
    EXPECT_EQ(History(1, 2), "0x00000012");
    EXPECT_EQ(History(2, 1), "");

    // A tick reads both anew.
    Gateway.Unit().SetRegister(201, 23);
    TEibDevice::SetHistoryEntry(Gateway.Unit(), 1, 2306, 0xABCDEF01);
    Window->TestBenchTimerTimer();
    EXPECT_EQ(Value(2), "23");
    EXPECT_EQ(History(1, 1), "1/1/1");
    EXPECT_EQ(History(2, 1), "1/1/2");
    EXPECT_EQ(History(2, 2), "0xABCDEF01");
    EXPECT_TRUE(Window->TestBenchTimer->isActive());

    Window->actConverterTest->trigger();
    EXPECT_FALSE(Window->actConverterTest->isChecked());
    EXPECT_FALSE(Window->TestBenchTimer->isActive());
    EXPECT_FALSE(Gateway_->IsOpen());
}

TEST_F(EibTestMode, UnreadableHistoryEndsThePoll)
{
    Window->actConverterTest->trigger();
    ASSERT_TRUE(Window->TestBenchTimer->isActive());
    Gateway.SetSilent(true);
    TFakeClock clock; // the unanswered reads' waits
    Window->RunCommand([&] { Window->TestBenchTimerTimer(); });
    EXPECT_FALSE(Window->TestBenchTimer->isActive());
    EXPECT_FALSE(Window->IsBusy());
    EXPECT_EQ(Value(1), "????");
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, "Couldn't read History!");
}

TEST_F(EibTestMode, DifferentConfigurationDoesNotEnter)
{
    // This clears the third word of the image, which makes a difference only if that word was not
    // 0 already.
    Gateway.Unit().SetRegister(40002, 0);
    Window->actConverterTest->trigger();
    EXPECT_FALSE(Window->actConverterTest->isChecked());
    EXPECT_FALSE(Window->TestBenchTimer->isActive());
    EXPECT_FALSE(Gateway_->IsOpen());
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(Dialogs.Boxes[0].Text.startsWith("Configuration of the device isn't up to date!"));
}
