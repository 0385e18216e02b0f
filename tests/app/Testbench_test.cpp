// Test mode of the main window and its test-bench frame, against the fake gateway.

#include "app/Main.h"
#include "app/Project.h"
#include "app/Projectreport.h"
#include "app/Projectreportpreview.h"
#include "app/Logging.h"
#include "platform/Edition.h"
#include "app/Testmode.h"
#include "comm/ui/Familypage.h"
#include "comm/ui/Frametestbench.h"
#include "knx/Eibconverter.h"
#include "mbus/Mbusconverter.h"
#include "comm/Projectitem.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/ScriptedDialogs.h"
#include "Benchfamily.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The value grid of a frame as texts, row by row.
std::vector<QStringList> Rows(const TStringGrid& grid)
{
    // Cell takes the column first and the row second, so the outer loop runs over rows. Row 0 of
    // the result is the header.
    std::vector<QStringList> rows;
    for (int r = 0; r < grid.RowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < grid.ColCount(); ++c)
            row << grid.Cell(c, r);
        rows.push_back(row);
    }
    return rows;
}

// One group with two addresses must give three grid rows: the header in row 0 and one row for each
// address.
TEST(TestBenchFrame, EibGatewayGridHasAHeaderAndOneRowPerGroupAddress)
{
    TEibConverter eib(5);
    TEibGroup* group = eib.Groups.AddGroup(nullptr);
    group->Datatype = 1;
    group->SetCount(2);
    // The name contains quote marks on purpose. They must reach the grid and the view unchanged;
    // doubling them is left to the CSV export.
    group->SetAddressName(0, QStringLiteral("Light \"hall\""));
    TfrmTestBench frame;
    // The converter is bound before the grid is set up, because the rows are built from its
    // groups.
    frame.SetConverter(&eib);
    frame.SetupValueGrid();

    const TStringGrid& grid = frame.Grid();
    ASSERT_EQ(grid.ColCount(), 5);
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(Rows(grid)[0], (QStringList{"Modbus register", "Datatype", "Content", "Data source", "Current value"}));
    EXPECT_EQ(grid.Cell(0, 1), QStringLiteral("4x00201"));
    EXPECT_EQ(grid.Cell(2, 1), QStringLiteral("Light \"hall\""));
    EXPECT_EQ(grid.Cell(4, 1), QString());
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(grid.ColWidth(c), 200);
    // The view shows the same texts: the header row as column captions.
    EXPECT_FALSE(frame.ValueGrid->isHidden());
    // The view has no row for the header, so its row numbers are one lower than the grid's: grid
    // row 1 is view row 0.
    EXPECT_EQ(frame.ValueGrid->rowCount(), 2);
    EXPECT_EQ(frame.ValueGrid->horizontalHeaderItem(4)->text(), QStringLiteral("Current value"));
    EXPECT_EQ(frame.ValueGrid->item(0, 2)->text(), QStringLiteral("Light \"hall\""));
    // The write panel stays hidden in every state.
    frame.SetTestMode(true);
    EXPECT_TRUE(frame.ValueGrid->isEnabled());
    EXPECT_TRUE(frame.WriteContainer->isHidden());
    EXPECT_FALSE(frame.WriteContainer->isEnabled());
}

// Outside test mode the grid takes no input but reads like the list it is: the same picture as in
// test mode, not greyed-out text.
TEST(TestBenchFrame, GridOutsideTestModeIsDrawnAsInTestMode)
{
    // The family has to exist before the converter, which takes its type code from it. Being
    // declared first, it is also destroyed last.
    TScopedTestFamily family(BenchFamily, BenchFamilyRows);
    TBenchFamily bench(int16_t(family.TypeCode()));
    TfrmTestBench frame;
    frame.resize(600, 200);
    frame.SetConverter(&bench);
    frame.SetupValueGrid();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.SetTestMode(false);
    // This check shows that the two states really differ, so equal pictures below mean that the
    // drawing hides the disabled state.
    EXPECT_FALSE(frame.ValueGrid->isEnabled());
    // Both pictures come from the same frame at the same size and with the same texts, which
    // leaves test mode as the only difference between them.
    const QImage off = frame.ValueGrid->grab().toImage();
    frame.SetTestMode(true);
    const QImage on = frame.ValueGrid->grab().toImage();
    EXPECT_EQ(off, on);
}

TEST(TestBenchFrame, NewerMBusModelsGetEightColumnsAndAtLeastTwoRows)
{
    TMBusConverter mbus(117);
    TfrmTestBench frame;
    frame.SetConverter(&mbus);
    frame.SetupValueGrid();
    // One width for each of the eight columns, in column order. A new or moved column needs its
    // entry here as well.
    const int widths[] = {100, 130, 90, 400, 120, 200, 250, 200};
    ASSERT_EQ(frame.Grid().ColCount(), 8);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(frame.Grid().ColWidth(c), widths[c]);
    // Without meters: the header and the two blank rows.
    EXPECT_EQ(frame.Grid().RowCount(), 3);
}

TEST(TestBenchFrame, OlderBuildRightAlignsTheCurrentValues)
{
    TScopedTestFamily family(BenchFamily, BenchFamilyRows);
    TBenchFamily bench(int16_t(family.TypeCode()));
    {
        // This frame is built under the default edition and gives the left-aligned reference. Its
        // own block ends its life before the edition changes.
        TfrmTestBench frame;
        frame.SetConverter(&bench);
        frame.SetupValueGrid();
        EXPECT_EQ(frame.Grid().ColAlign(4), TStringGrid::TAlign::Left);
    }
    // The edition is switched before the second frame is created and set up. The converter is
    // shared, so the edition alone accounts for the different alignment.
    TScopedEdition older(Edition2020());
    TfrmTestBench frame;
    frame.SetConverter(&bench);
    frame.SetupValueGrid();
    EXPECT_EQ(frame.Grid().ColAlign(4), TStringGrid::TAlign::Right);
    // textAlignment also carries the vertical flags, so they are masked out before the horizontal
    // part is compared.
    EXPECT_EQ(frame.ValueGrid->item(0, 4)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST(TestBenchFrame, SelectingARowCopiesItsCurrentValue)
{
    TScopedTestFamily family(BenchFamily, BenchFamilyRows);
    TBenchFamily bench(int16_t(family.TypeCode()));
    TfrmTestBench frame;
    frame.SetConverter(&bench);
    frame.SetupValueGrid();
    // SetCell changes the text grid, and ShowGrid then carries the text over to the view. Grid row
    // 2 is the view row 1 selected below.
    frame.Grid().SetCell(4, 2, QStringLiteral("77"));
    frame.ShowGrid();
    // The selected cell is in column 0, yet the edit field must receive the text of column 4: the
    // row counts, not the cell.
    frame.ValueGrid->setCurrentCell(1, 0);
    EXPECT_EQ(frame.txtNewValue->text(), QStringLiteral("77"));
}

// A main window with a bench converter of a bench model (a row of the bench family) on a fake
// gateway, selected in the project tree, its frame bound as the converter's page binds it.
class TestMode : public ::testing::Test {
protected:
    // The ASSERT in here returns from Start only, not from the calling test. It also requires the
    // void return type.
    void Start(int benchRow, const QStringList& arguments = {})
    {
        const int typeCode = Family.TypeCode(benchRow);
        ASSERT_TRUE(Dir.isValid());
        // The temporary folder becomes the current directory before the window is created, so
        // relative paths used from then on resolve inside it.
        QDir::setCurrent(Dir.path());
        Window = std::make_unique<TwinMain>(arguments);
        Bench = new TBenchFamily(int16_t(typeCode));
        // The fake unit is given the same model code as the converter, so the two agree about the
        // device.
        Gateway.Unit().SetModel(typeCode);
        // Registers 0 to 2 hold 10, 20 and 30, which a poll shows in grid rows 1 to 3.
        Gateway.Unit().SetRegisters(0, std::vector<uint16_t>{10, 20, 30});
        // With 1 in this register the converter's verification passes.
        // FailedVerificationLeavesTestModeWithTheErrorBox sets it to 0 to make the verification
        // fail.
        Gateway.Unit().SetRegister(TBenchFamily::ConfigRegister, 1);
        Gateway.Attach(*Bench);
        TTreeNode* node = Window->ProjectTree->Root()->AddChild(Bench->GetCaption(), Bench, TItemKind::Converter);
        // Node and converter are linked in both directions: the node was created with the
        // converter, and tests later find the node through GetTreeNode.
        Bench->SetTreeNode(node);
        Window->ProjectTree->Select(node);
        // The frame is looked up after the selection, and is bound and filled only if there is a
        // current one.
        if (Window->CurrentTestBench) {
            Window->CurrentTestBench->SetConverter(Bench);
            Window->CurrentTestBench->SetupValueGrid();
        }
    }
    // A converter of the program's own class for the model, selected.
    TBaseConverter* StartModel(int typeCode)
    {
        // Unlike Start, this leaves Bench unset and binds no frame by hand. Tests reach the
        // converter through the returned pointer, which the project tree supplied.
        QDir::setCurrent(Dir.path());
        Window = std::make_unique<TwinMain>(QStringList{});
        TBaseConverter* converter = Window->ProjectTree->AddDevice(typeCode);
        Gateway.Attach(*converter);
        Window->ProjectTree->Select(converter->GetTreeNode());
        return converter;
    }
    void TearDown() override
    {
        // The window goes first, while the gateway and the dialogs its converters may use still
        // exist. Then the process leaves the temporary folder, since some platforms cannot delete
        // a current directory.
        Window.reset();
        QDir::setCurrent(QDir::tempPath());
    }
    // The M-Bus page's test-bench frame.
    TfrmTestBench* MBusTestBench() const { return Window->FamilyPage(TPageKind::MBus)->TestBench(); }
    QStringList Values() const
    {
        // Reads column 4, the current value, and starts at row 1 to pass over the header.
        QStringList values;
        for (int r = 1; r <= TBenchFamily::ValueCount; ++r)
            values << Window->CurrentTestBench->Grid().Cell(4, r);
        return values;
    }
    // Errors nobody handled, as the platform shows them (captioned with the application title).
    QStringList Unhandled() const
    {
        // The caption alone sorts the boxes: Unhandled takes those with the application title and
        // OwnBoxes the rest, so each recorded box appears in exactly one of the two.
        QStringList texts;
        for (const TMessageBoxRequest& box : Dialogs.Boxes)
            if (box.Caption == ApplicationTitle())
                texts << box.Text;
        return texts;
    }
    // The boxes of test mode itself.
    std::vector<TMessageBoxRequest> OwnBoxes() const
    {
        std::vector<TMessageBoxRequest> boxes;
        for (const TMessageBoxRequest& box : Dialogs.Boxes)
            if (box.Caption != ApplicationTitle())
                boxes.push_back(box);
        return boxes;
    }
    // The order of these members matters, as they are destroyed from last to first: the window
    // goes before the gateway, the folder and the dialogs, and the family outlives them all.
    TScopedTestFamily Family{BenchFamily, BenchFamilyRows};
    TScriptedDialogs Dialogs;
    QTemporaryDir Dir;
    TFakeGateway Gateway{TFakeLink::ModbusTcp};
    std::unique_ptr<TwinMain> Window;
    TBenchFamily* Bench = nullptr;   // owned by the project tree
};

TEST_F(TestMode, PollIntervalFromTheCommandLine)
{
    Start(OlderBenchRow);
    EXPECT_EQ(Window->TestBenchTimer->interval(), 5000);
    EXPECT_FALSE(Window->TestBenchTimer->isActive());
    // Without this reset, Start would build the second window while the first still exists,
    // because the assignment releases the old one only after the new one is made.
    Window.reset();
    Start(OlderBenchRow, {QStringLiteral("FAST")});
    EXPECT_EQ(Window->TestBenchTimer->interval(), 1000);
}

TEST_F(TestMode, EnteringPollsAtOnceThenEveryTickUntilLeft)
{
    Start(OlderBenchRow);
    ASSERT_EQ(Window->CurrentTestBench, MBusTestBench());
    // Entering verifies the configuration once and reads once straight away; the timer's first
    // tick is not needed for the values to appear.
    Window->actConverterTest->trigger();
    EXPECT_TRUE(Unhandled().isEmpty()) << Unhandled().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Window->actConverterTest->isChecked());
    EXPECT_EQ(Bench->Verifications, 1);
    EXPECT_EQ(Bench->Reads, 1);
    EXPECT_EQ(Values(), (QStringList{"10", "20", "30"}));
    EXPECT_TRUE(Window->TestBenchTimer->isActive());
    EXPECT_FALSE(Window->TestBenchTimer->isSingleShot());
    EXPECT_FALSE(Window->IsBusy());
    EXPECT_TRUE(Bench->IsOpen());   // held open for the whole test mode
    EXPECT_FALSE(Window->actConverterDownload->isEnabled());
    EXPECT_FALSE(Window->actTestConnection->isEnabled());
    EXPECT_FALSE(Window->actSaveCSV->isEnabled());
    EXPECT_EQ(Window->StatusText(), QLatin1String(TestModeStartedText));

    // A tick reads the device anew.
    Gateway.Unit().SetRegister(1, 21);
    // The tick handler is called directly, so the test need not wait out the interval. Register 1
    // now holds 21, which shows up in the second value.
    Window->TestBenchTimerTimer();
    EXPECT_EQ(Bench->Reads, 2);
    EXPECT_EQ(Values(), (QStringList{"10", "21", "30"}));
    EXPECT_TRUE(Window->TestBenchTimer->isActive());

    // The same action leaves test mode again: it stops the timer, closes the connection and gives
    // the blocked commands back.
    Window->actConverterTest->trigger();
    EXPECT_FALSE(Window->actConverterTest->isChecked());
    EXPECT_FALSE(Window->TestBenchTimer->isActive());
    EXPECT_FALSE(Bench->IsOpen());
    EXPECT_TRUE(Window->actConverterDownload->isEnabled());
    EXPECT_TRUE(Window->actSaveCSV->isEnabled());
    EXPECT_FALSE(MBusTestBench()->ValueGrid->isEnabled());   // older models: grid off
    EXPECT_EQ(Window->StatusText(), QLatin1String(TestModeLeavingText));
}

TEST_F(TestMode, SelectingAnotherConverterLeavesTestModeOnTheFirst)
{
    Start(OlderBenchRow);
    TBaseConverter* other = Window->ProjectTree->AddDevice(12);
    // The bench is selected again after the second device is added, so that test mode is sure to
    // start on it.
    Window->ProjectTree->Select(Bench->GetTreeNode());
    Window->actConverterTest->trigger();
    ASSERT_TRUE(Window->actConverterTest->isChecked());
    ASSERT_TRUE(Bench->IsOpen());
    Window->ProjectTree->Select(other->GetTreeNode());
    EXPECT_TRUE(Unhandled().isEmpty()) << Unhandled().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(Window->actConverterTest->isChecked());
    EXPECT_FALSE(Bench->IsOpen());
    EXPECT_FALSE(Window->TestBenchTimer->isActive());
    EXPECT_EQ(Window->TestModeConverter, nullptr);
}

TEST_F(TestMode, WritePanelWritesTheSelectedRowAsAPlainRegister)
{
    Start(OlderBenchRow);
    Window->actConverterTest->trigger();
    ASSERT_TRUE(Bench->IsOpen());
    TfrmTestBench& frame = *MBusTestBench();
    // View row 1 is grid row 2 and belongs to register 1, so the edit field shows 20 and the write
    // below must land in register 1.
    frame.ValueGrid->setCurrentCell(1, 0);
    EXPECT_EQ(frame.txtNewValue->text(), QStringLiteral("20"));
    frame.txtNewValue->setText(QStringLiteral("1234"));
    // The click handler is called directly because the write panel is kept hidden.
    frame.btnWriteValueClick();
    EXPECT_EQ(Gateway.Unit().Register(1), 1234);
}

TEST_F(TestMode, NewerMBusModelsKeepTheirGridWhenLeaving)
{
    Start(NewerBenchRow);
    Window->actConverterTest->trigger();
    ASSERT_TRUE(Window->actConverterTest->isChecked());
    Window->actConverterTest->trigger();
    // The older models' grid is disabled at this point; for the newer ones it stays enabled.
    EXPECT_TRUE(MBusTestBench()->ValueGrid->isEnabled());
}

TEST_F(TestMode, TickIsSkippedWhileACommandRuns)
{
    Start(OlderBenchRow);
    Window->actConverterTest->trigger();
    ASSERT_EQ(Bench->Reads, 1);
    // The skip is checked at two levels: the converter's read count must not change, and no
    // request at all may reach the gateway.
    const size_t requests = Gateway.RequestCount();
    Window->SetBusy(true);   // a device command runs
    Window->TestBenchTimerTimer();
    EXPECT_EQ(Bench->Reads, 1);
    EXPECT_EQ(Gateway.RequestCount(), requests);
    EXPECT_TRUE(Window->TestBenchTimer->isActive());   // the next tick polls again
    Window->SetBusy(false);
    Window->TestBenchTimerTimer();
    EXPECT_EQ(Bench->Reads, 2);
}

TEST_F(TestMode, PageRefreshesHonourTheActionFlag)
{
    // 2RI module: its refresh is skipped while a page command raises the flag, and the flag
    // stays up for that command.
    StartModel(12);
    Window->actConverterTest->trigger();
    ASSERT_TRUE(Window->actConverterTest->isChecked());
    EXPECT_TRUE(Window->TestBenchTimer->isActive());
    // This flag is global and outlives the window, so the test lowers it again at its end;
    // otherwise it would still be up for the tests that follow.
    UserActionActive = true;
    Window->TestBenchTimerTimer();
    EXPECT_TRUE(UserActionActive);
    // Leaving must work even while the flag is up, since the flag holds back only the refresh.
    Window->actConverterTest->trigger();
    EXPECT_FALSE(Window->actConverterTest->isChecked());
    EXPECT_FALSE(Window->TestBenchTimer->isActive());
    UserActionActive = false;
}

TEST_F(TestMode, KnxModbusMasterHookLowersTheFlagAlways)
{
    // The counterpart of the 2RI module above: here the tick lowers a flag that was raised
    // elsewhere, so no reset is needed at the end.
    StartModel(18);
    Window->actConverterTest->trigger();
    UserActionActive = true;
    Window->TestBenchTimerTimer();
    EXPECT_FALSE(UserActionActive);
}

TEST_F(TestMode, FailedVerificationLeavesTestModeWithTheErrorBox)
{
    Start(OlderBenchRow);
    // Changed after Start, which writes 1, and before test mode is entered, so the verification is
    // what fails.
    Gateway.Unit().SetRegister(TBenchFamily::ConfigRegister, 0);
    Window->actConverterTest->trigger();
    EXPECT_FALSE(Window->actConverterTest->isChecked());
    EXPECT_FALSE(Window->TestBenchTimer->isActive());
    EXPECT_TRUE(Window->actConverterDownload->isEnabled());
    EXPECT_TRUE(Window->actSaveCSV->isEnabled());
    EXPECT_FALSE(Bench->IsOpen());
    ASSERT_EQ(OwnBoxes().size(), 1u);
    EXPECT_EQ(OwnBoxes()[0].Text, QStringLiteral("Configuration of Bench differs!"));
    EXPECT_EQ(OwnBoxes()[0].Caption, QStringLiteral("Error"));
    EXPECT_TRUE(OwnBoxes()[0].Icon == TMsgIcon::Error);
    // Verification comes before the first poll, so a failure means that no value was read.
    EXPECT_EQ(Bench->Reads, 0);
}

TEST_F(TestMode, SilentDeviceShowsPlaceholdersAndKeepsPolling)
{
    Start(OlderBenchRow);
    Window->actConverterTest->trigger();
    ASSERT_TRUE(Window->actConverterTest->isChecked());
    // The device falls silent only after test mode was entered, so the verification and the first
    // poll still succeed and just the tick goes unanswered.
    Gateway.SetSilent(true);
    TFakeClock clock; // the unanswered reads' waits
    Window->TestBenchTimerTimer();
    EXPECT_EQ(Values(), (QStringList{"????", "????", "????"}));
    EXPECT_TRUE(Window->TestBenchTimer->isActive());
    EXPECT_FALSE(Window->IsBusy());
}

TEST_F(TestMode, ARaisingReadStopsThePoll)
{
    Start(OlderBenchRow);
    Window->actConverterTest->trigger();
    ASSERT_TRUE(Window->TestBenchTimer->isActive());
    Bench->RaiseOnRead = true;
    // RunCommand catches the error and turns it into an unhandled-error box; called bare, the
    // handler would throw into the test. In contrast to a silent device, a raised error ends the
    // polling.
    Window->RunCommand([&] { Window->TestBenchTimerTimer(); });
    EXPECT_FALSE(Window->TestBenchTimer->isActive());
    EXPECT_FALSE(Window->IsBusy());
    EXPECT_EQ(Unhandled(), QStringList{QStringLiteral("Bench read failed!")});
}

TEST_F(TestMode, NoFrameForAnMBusModel)
{
    Start(OlderBenchRow);
    // The frame is removed by hand, as selecting this model does provide one.
    Window->CurrentTestBench = nullptr;
    Window->actConverterTest->trigger();
    EXPECT_EQ(Unhandled(), QStringList{QLatin1String(NoTestBenchText)});
    EXPECT_FALSE(Window->actConverterTest->isChecked());

    // The timer finding no frame leaves test mode first.
    Window->CurrentTestBench = MBusTestBench();
    Window->actConverterTest->trigger();
    ASSERT_TRUE(Window->actConverterTest->isChecked());
    Window->CurrentTestBench = nullptr;
    // Clears the box from the first half, so the list below holds only what the tick itself
    // reports.
    Dialogs.Boxes.clear();
    Window->RunCommand([&] { Window->TestBenchTimerTimer(); });
    // The Test command it runs finds no frame either and says so; then the poll's own error.
    EXPECT_EQ(Unhandled(), (QStringList{QLatin1String(NoTestBenchText), QLatin1String(NoTestBenchTimerText)}));
    EXPECT_FALSE(Window->TestBenchTimer->isActive());
    EXPECT_FALSE(Window->IsBusy());
}

TEST_F(TestMode, CsvExportOfTheLiveGrid)
{
    struct {
        int BenchRow;
        QByteArray Separator;
    } cases[] = {{OlderBenchRow, ","}, {NewerBenchRow, ";"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.BenchRow);
        // The old window is released before Start creates the next one, so the two cases never
        // have windows alive together.
        Window.reset();
        Start(c.BenchRow);
        // Entering polls 10, 20 and 30 into the grid, and the second trigger leaves test mode, in
        // which saving is disabled. The values must survive leaving to be exported.
        Window->actConverterTest->trigger();
        Window->actConverterTest->trigger();
        const QString path = Dir.filePath(QStringLiteral("grid%1.csv").arg(c.BenchRow));
        // The answer is queued before the command runs, since the file dialog takes it while the
        // command is executing.
        Dialogs.ChooseFile(path);
        Window->actSaveCSVExecute();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Every field is quoted and every line ends in CR LF. A quote inside a field is doubled,
        // so 12" pipe becomes "12"" pipe", and the comma in "Flow, total" stays inside its quotes,
        // even where the comma is the separator.
        const QByteArray s = c.Separator;
        // The bench family's grid has five columns for both models; only the separator differs.
        const QByteArray expected =
            "\"Modbus register\"" + s + "\"Datatype\"" + s + "\"Content\"" + s + "\"Data source\"" + s + "\"Current value\"\r\n" +
            "\"4x00001\"" + s + "\"16 bit unsigned binary\"" + s + "\"Energy\"" + s + "\"bench\"" + s + "\"10\"\r\n" +
            "\"4x00002\"" + s + "\"16 bit unsigned binary\"" + s + "\"12\"\" pipe\"" + s + "\"bench\"" + s + "\"20\"\r\n" +
            "\"4x00003\"" + s + "\"16 bit unsigned binary\"" + s + "\"Flow, total\"" + s + "\"bench\"" + s + "\"30\"\r\n";
        EXPECT_EQ(file.readAll().toStdString(), expected.toStdString());
    }
}

TEST_F(TestMode, PrintCommandShowsTheWholeProjectInThePreview)
{
    Start(OlderBenchRow);
    Window->ProjectTree->AddDevice(5);
    int pages = 0;
    QString title;
    // The handler receives the report in place of a preview window. It captures locals by
    // reference, so the previous handler has to be restored before this test ends.
    const TReportPreviewHandler previous = SetReportPreviewHandler([&](QWidget*, const TProjectReport& report) {
        pages = report.PageCount();
        title = report.Title();
    });
    // An old status text is set first, so the empty text checked below proves that the command
    // cleared it.
    Window->ShowStatus(nullptr, QStringLiteral("old"), 500);
    Window->actPrintProjectReport->trigger();
    SetReportPreviewHandler(previous);
    EXPECT_TRUE(Unhandled().isEmpty()) << Unhandled().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(pages, 3);   // the title page and one page per converter
    EXPECT_EQ(title, Window->ProjectTree->Caption);
    EXPECT_EQ(Window->StatusText(), QString());
    EXPECT_TRUE(TLogging::Instance()->Lines().last().endsWith(QStringLiteral("{main} - Printing project report")))
        << TLogging::Instance()->Lines().last().toStdString();
}

TEST_F(TestMode, CsvExportToAnUnwritablePlace)
{
    Start(OlderBenchRow);
    // The parent folders do not exist, so the file cannot be created whatever rights the user has.
    const QString path = Dir.filePath(QStringLiteral("no/such/folder/grid.csv"));
    Dialogs.ChooseFile(path);
    Window->actSaveCSVExecute();
    ASSERT_EQ(OwnBoxes().size(), 1u);
    EXPECT_EQ(OwnBoxes()[0].Text, QStringLiteral("Cannot save to file ") + path);
    EXPECT_EQ(OwnBoxes()[0].Caption, QStringLiteral("SAVE ERRROR"));
    EXPECT_TRUE(OwnBoxes()[0].Icon == TMsgIcon::Error);
    EXPECT_FALSE(QFile::exists(path));

    // Cancelled: nothing asked further, nothing written.
    Window->actSaveCSVExecute();
    // No file was queued for the second call, so its dialog counts as cancelled. The box count
    // stays at the one from the first attempt, while two file dialogs have been recorded.
    EXPECT_EQ(OwnBoxes().size(), 1u);
    ASSERT_EQ(Dialogs.FileDialogs.size(), 2u);
    EXPECT_EQ(Dialogs.FileDialogs[0].Title, QStringLiteral("Save CSV file"));
}

} // namespace
