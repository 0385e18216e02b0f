// The M-Bus converter and meter pages in the main window: what they show, the meter's own edits,
// the datapoint commands with their editors and the meter library, the meter import and the
// frame test.

#include "app/Logging.h"
#include "app/Main.h"
#include "app/Program.h"
#include "app/Project.h"
#include "app/Settings.h"
#include "comm/ui/Familypage.h"
#include "comm/ui/Frametestbench.h"
#include "mbus/Mbusconverter.h"
#include "mbus/Mbusmeterediting.h"
#include "mbus/Mbusparser.h"
#include "mbus/ui/Chooseman.h"
#include "mbus/ui/Mbusdatabase.h"
#include "mbus/ui/Mbusdatabase2020.h"
#include "mbus/ui/Mbusdatapoint.h"
#include "mbus/ui/Mbusdatapoint2020.h"
#include "mbus/ui/Mbusmeterpage.h"
#include "mbus/ui/Mbuspage.h"
#include "platform/Edition.h"
#include "platform/Programfolder.h"
#include "platform/Registry.h"
#include "support/ScriptedDialogs.h"
#include "support/ProgramRun.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Casts a page to its own class. EXPECT is used since the fatal ASSERT macros work only in
// functions that return void.
template <class T> T& PageAs(QWidget* page)
{
    auto* typed = dynamic_cast<T*>(page);
    EXPECT_TRUE(typed);
    return *typed;
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    // The target's folder may not exist yet, as with "prog" for the libraries. An existing file is
    // truncated, so a shorter text leaves no rest of the former one behind.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A library file with one manufacturer and one meter of three values.
void WriteLibrary(const QString& path, const char* manufacturer, const char* meter)
{
    // Multi-argument arg() fills both places in one pass, so a "%" in a name is not taken for a
    // placeholder.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<database type=\"MBUS METERS\">"
                                 "<manufacturer name=\"%1\"><meter caption=\"%2\" primary_adr=\"4\">")
                      .arg(QLatin1String(manufacturer), QLatin1String(meter));
    // Gives the indices 10, 11 and 12 with captions v10 to v12; arg() replaces both %1 in the
    // line. The exponent -1 lets a test see that it was carried over.
    for (int i = 0; i < 3; ++i)
        xml += QStringLiteral("<value index=\"%1\" caption=\"v%1\" exponent=\"-1\" datatype=\"1\"/>").arg(i + 10);
    xml += QStringLiteral("</meter></manufacturer></database>");
    // The bytes have to match the UTF-16 named in the XML header; the byte order mark tells the
    // reader that they are little endian.
    WriteBytes(path, QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(xml));
}

// Runs the pages inside a started program with temporary folders. Tests call MakeWindows
// themselves, since some must first choose an edition or write library files, and one checks that
// the editors do not exist yet.
class MBusPages : public TTemporaryProgramRun {
protected:
    void SetUp() override
    {
        // StartProgram can fail with fatal checks of its own; this stops the set-up in that case.
        ASSERT_NO_FATAL_FAILURE(StartProgram("Brimlet2025"));
    }
    void TearDown() override
    {
        // The windows must be gone before the program is stopped. The main window goes first, then
        // the editors in the reverse order of their making.
        Window.reset();
        Database2020.reset();
        Datapoint2020.reset();
        ChooseMan.reset();
        Datapoint.reset();
        Database.reset();
        StopProgram();
    }
    // The windows as start-up makes them (the older build without the 2020 dialogs).
    void MakeWindows()
    {
        Window = std::make_unique<TwinMain>(QStringList{});
        Database = std::make_unique<TwinMBusDatabase>();
        // The program reaches the editors through these globals, while the fixture owns them. The
        // global is set after the assignment, which also destroys a former window, so a second
        // call in the same test leaves it on the new one.
        winMBusDatabase = Database.get();
        Datapoint = std::make_unique<TwinMBusDatapoint>();
        winMBusDatapoint = Datapoint.get();
        ChooseMan = std::make_unique<TwinChooseMan>();
        winChooseMan = ChooseMan.get();
        // Without the 2020 models neither of these dialogs is made here.
        if (Edition().HasMBus2020Models) {
            Datapoint2020 = std::make_unique<TwinMBusDatapoint2020>();
            winMBusDatapoint2020 = Datapoint2020.get();
            Database2020 = std::make_unique<TwinMBusDatabase2020>();
            winMBusDatabase2020 = Database2020.get();
        }
    }
    TMBusPage& Page() { return PageAs<TMBusPage>(Window->FamilyPage(TPageKind::MBus)); }
    // The meter page belongs to a kind of tree node, the converter page above to a device family;
    // hence the two different look-ups.
    TMBusMeterPage& MeterPage() { return PageAs<TMBusMeterPage>(Window->NodePage(TNodePageKind::MBusMeter)); }
    TMBusConverter* AddConverter(int typeCode)
    {
        auto* mbus = dynamic_cast<TMBusConverter*>(Window->ProjectTree->AddDevice(typeCode));
        EXPECT_TRUE(mbus);
        return mbus;
    }
    // A meter of five datapoints, indices 10 .. 14, selected.
    TMBusMeter* SelectedMeter(TMBusConverter* mbus, int datapoints = 5)
    {
        TMBusMeter* meter = mbus->Meters.AddMeter(mbus->GetTreeNode(), 3);
        // Indices start at 10 so that an index can't be mistaken for a row number: row 0 has index
        // 10 and caption "dp0".
        for (int i = 0; i < datapoints; ++i)
            meter->Datapoints.AddDatapoint(int16_t(10 + i))->Caption = QStringLiteral("dp%1").arg(i);
        // Selected last, so the page lists the datapoints just added. A test that changes the
        // meter afterwards has to select it again or refill the page.
        Window->ProjectTree->Select(meter->TreeNode);
        return meter;
    }
    QStringList Column(int col) const
    {
        // The cast is needed because MeterPage() is not const; the list is only read here.
        QTableWidget* list = const_cast<MBusPages*>(this)->MeterPage().MeterDatapoints;
        QStringList texts;
        for (int r = 0; r < list->rowCount(); ++r)
            texts << list->item(r, col)->text();
        return texts;
    }
    QStringList LogSince(qsizetype mark) const
    {
        QStringList texts;
        // Mark is the number of lines before the action, so the result holds just what the action
        // logged.
        const QStringList& lines = Window->Logging->Lines();
        // The text starts four characters after the position of "} - ", which cuts off the line's
        // prefix: "...} - Adding m-bus datapoint" becomes "Adding m-bus datapoint".
        for (qsizetype i = mark; i < lines.size(); ++i)
            texts << lines[i].mid(lines[i].indexOf(QStringLiteral("} - ")) + 4);
        return texts;
    }
    void SelectRows(std::initializer_list<int> rows)
    {
        // Selects whole rows through the selection model, since clicking would need a laid-out,
        // visible list. The old selection is cleared first and the rows then add up, so {0, 2}
        // selects two separate rows.
        QTableWidget* list = MeterPage().MeterDatapoints;
        list->clearSelection();
        for (int r : rows)
            list->selectionModel()->select(list->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static void LeaveEdit(QWidget* edit)
    {
        // Sent straight to the edit: the page's handling runs without the focus really moving.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }

    // Declared before the windows and so destroyed after them; a box opened while a window closes
    // still meets the script.
    TScriptedDialogs Dialogs;
    std::unique_ptr<TwinMain> Window;
    std::unique_ptr<TwinMBusDatabase> Database;
    std::unique_ptr<TwinMBusDatapoint> Datapoint;
    std::unique_ptr<TwinChooseMan> ChooseMan;
    std::unique_ptr<TwinMBusDatapoint2020> Datapoint2020;
    std::unique_ptr<TwinMBusDatabase2020> Database2020;
};

// The editors of the build's groups are made when first asked for during the run, not at
// start-up; each is made once and goes with the program. The older build makes no 2020 editor.
TEST_F(MBusPages, DatapointEditorsOfTheBuildAreMadeOnFirstUseAndGoWithTheProgram)
{
    // Both builds run in one test. The edition lives in the loop body, so it is undone before the
    // next pass.
    for (const bool olderBuild : {false, true}) {
        std::optional<TScopedEdition> older;
        if (olderBuild)
            older.emplace(Edition2020());
        TStartupSteps hooks;
        bool madeAtStart = true, sameOnSecondAsk = false;
        TwinMBusDatapoint* made = nullptr;
        TwinMBusDatapoint2020* made2020 = nullptr;
        QString madeName;   // read during the run: the editor is gone when the run returns
        // Stands in for the event loop, so the checks happen in the middle of a run. Its 0 comes
        // back as the result of RunStartup.
        hooks.MessageLoop = [&](TwinMain&) {
            // Must be read before the first request below, which creates the editors.
            madeAtStart = winMBusDatapoint || winMBusDatapoint2020 || winChooseMan;
            made = MBusDatapointWindow();
            made2020 = MBusDatapoint2020Window();
            if (made)
                madeName = made->objectName();
            // Asking again must give the same objects. In the older build both 2020 pointers are
            // null, and so equal as well.
            sameOnSecondAsk = MBusDatapointWindow() == made && MBusDatapoint2020Window() == made2020;
            return 0;
        };
        EXPECT_EQ(RunStartup({}, hooks), 0);
        EXPECT_FALSE(madeAtStart);
        // The editors are destroyed by now; from here on the pointers are only compared with null,
        // not followed.
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(madeName, "winMBusDatapoint");
        EXPECT_EQ(made2020 != nullptr, !olderBuild);
        EXPECT_TRUE(sameOnSecondAsk);
        // The globals are null again after the run, so the next pass starts without editors.
        EXPECT_EQ(winMBusDatapoint, nullptr);
        EXPECT_EQ(winMBusDatapoint2020, nullptr);
        // Outside a run nothing is made.
        EXPECT_EQ(MBusDatapointWindow(), nullptr);
    }
}

// ---- converter page ---------------------------------------------------------------------------

TEST_F(MBusPages, ConverterPageShowsTheGatewaySettings)
{
    MakeWindows();
    // ModbusBaudrate means two things: type codes 0 and 9 hold a code, so 1 shows 19200, while 117
    // and 122 hold the speed itself. MBusBaudCode 2 is 1200 in the older list but 900 in the newer
    // one, which has one entry more below it.
    const struct {
        int TypeCode;
        uint32_t ModbusBaudrate;
        uint8_t MBusBaudCode;
        const char* Speed;     // cmbMBusModbusBr
        const char* MBusSpeed; // cmbMBusBr
    } cases[] = {
        {0, 1, 2, "19200", "1200"}, // older: a speed code; no 900 bit/s entry below code 2
        {0, 3, 1, "57600", "600"},
        {9, 0, 6, "9600", "19200"},
        {117, 57600, 2, "57600", "900"},
        {117, 12345, 9, "300", "57600"}, // a speed no item shows: the first item
        {122, 19200, 0, "19200", "300"},
    };
    // The converters pile up in one window, so the shared page must take over the new one's values
    // and keep nothing of the last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.TypeCode);
        TMBusConverter* mbus = AddConverter(c.TypeCode);
        mbus->ModbusBaudrate = c.ModbusBaudrate;
        mbus->MBusBaudCode = c.MBusBaudCode;
        mbus->ModbusAddress = 17;
        mbus->ModbusParity = 2;
        mbus->ModbusTwoStopBits = 1;
        mbus->MBusTimeout = 12;
        mbus->MBusPollTimeout = 345;
        // The fields are set before this, since selecting the node is what fills the page.
        Window->ProjectTree->Select(mbus->GetTreeNode());
        ASSERT_EQ(Window->ConverterPage->currentWidget(), &Page());
        EXPECT_EQ(Page().ModbusCombo(TModbusKind::Br)->currentText().toStdString(), c.Speed);
        EXPECT_EQ(Page().cmbMBusBr->currentText().toStdString(), c.MBusSpeed);
        EXPECT_EQ(Page().ModbusCombo(TModbusKind::Adr)->currentText(), "17");
        // Parity 2 is shown as ODD and the stop bit flag 1 as two stop bits.
        EXPECT_EQ(Page().ModbusCombo(TModbusKind::Pa)->currentText(), "ODD");
        EXPECT_EQ(Page().ModbusCombo(TModbusKind::St)->currentText(), "2 stopbits");
        EXPECT_EQ(Page().txtMBusTimeout->text(), "12");
        EXPECT_EQ(Page().txtMBusPollTimeout->text(), "345");
        // The test bench on the page has to follow the selection, or it would work on the
        // converter shown before.
        EXPECT_EQ(Page().MBusTestBench->GetConverter(), mbus);
    }
    // Import lies on no tool bar: the window carries it with its short-cut, and busy mode
    // disables it with the other commands.
    EXPECT_TRUE(Window->actions().contains(Page().actImoprtMeter));
    EXPECT_EQ(Page().actImoprtMeter->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
    // Actions in CommandActions are the ones that busy mode disables. A command missing there
    // could be started while another is still talking to the gateway.
    for (QAction* a : {Page().actImoprtMeter, MeterPage().actAddValue, MeterPage().actDeleteValue,
                       MeterPage().actValueFromLibrary, MeterPage().actAddToLibrary})
        EXPECT_TRUE(Window->CommandActions.contains(a)) << a->objectName().toStdString();
    EXPECT_TRUE(Page().Button14->isHidden());
}

// ---- meter page -------------------------------------------------------------------------------

TEST_F(MBusPages, MeterPageShowsTheMeter)
{
    MakeWindows();
    TMBusConverter* mbus = AddConverter(121);
    TMBusMeter* meter = mbus->Meters.AddMeter(mbus->GetTreeNode(), 42);
    meter->SetName(QStringLiteral("Heat"));
    meter->AddressMode = 1;
    // Read from the left, the 16 digits are medium 07, generation 01, manufacturer 2C2D and id
    // number 12345678; the page shows them in four edits.
    meter->SecondaryAddress = 0x07012C2D12345678ull;
    meter->Manufacturer = QStringLiteral("KAM");
    meter->PollPreDelay2 = 250;
    // The lowest two bits give the first line: 0 no error, 3 reserved. Bits 2 and 3 are power low
    // and permanent error, and the upper three bits are the manufacturer's. So 0x2C, binary
    // 00101100, gives no error, both flags and manufacturer status 1. The line with the flags ends
    // in a line break even when nothing follows, as for 0x04.
    const struct {
        uint16_t Status;
        const char* Edit;
        const char* Text;
    } statuses[] = {
        {0x04, "4,0x04", "Current meter status:\nNo error\nPower low\n"},
        {0x2C, "44,0x2C", "Current meter status:\nNo error\nPower low,Permament error\nManufacturer status 1"},
        {0x03, "3,0x03", "Current meter status:\nReserved"},
        {0x00, "0,0x00", "Current meter status:\nNo error"},
    };
    for (const auto& s : statuses) {
        meter->Status = s.Status;
        // The status is changed behind the page's back. Selecting the converter and then the meter
        // again makes the page read it anew.
        Window->ProjectTree->Select(mbus->GetTreeNode());
        Window->ProjectTree->Select(meter->TreeNode);
        TMBusMeterPage& page = MeterPage();
        ASSERT_EQ(Window->MainPage->currentWidget(), &page);
        EXPECT_EQ(page.txtMBusMeterStatus->text().toStdString(), s.Edit);
        EXPECT_EQ(page.txtMBusMeterStatusTxt->text().toStdString(), s.Text);
    }
    TMBusMeterPage& page = MeterPage();
    EXPECT_EQ(page.txtMeterName->text(), "Heat");
    EXPECT_EQ(page.cmbMeterAdr->currentText(), "42");
    EXPECT_EQ(page.MBusMeterAdrModeButtons->checkedId(), 1);
    EXPECT_EQ((QStringList{page.txtMBusMeterMedium->text(), page.txtMBusMeterGeneration->text(),
                           page.txtMBusMeterMan->text(), page.txtMBusMeterIdentNr->text()}),
              (QStringList{"07", "01", "2C2D", "12345678"}));
    // 2 + 2 + 4 + 8 makes the 16 digits of a full address.
    EXPECT_EQ((std::vector<int>{page.txtMBusMeterMedium->maxLength(), page.txtMBusMeterGeneration->maxLength(),
                                page.txtMBusMeterMan->maxLength(), page.txtMBusMeterIdentNr->maxLength()}),
              (std::vector<int>{2, 2, 4, 8}));
    EXPECT_EQ(page.txtMBusMeterManufacturerTxt->text(), "KAM");
    EXPECT_EQ(page.txtMBUSPollPreDelay2->text(), "250");
    EXPECT_EQ(page.txtMBUSPollRepeats1->text(), "65535"); // unset
    // With a meter selected there is nothing to add, but the meter itself can be removed.
    EXPECT_FALSE(Window->actAddToProject->isEnabled());
    EXPECT_TRUE(Window->actRemoveFromProject->isEnabled());
    const QList<QAction*> tools = page.MBusDatapointsToolBar->actions();
    ASSERT_EQ(tools.size(), 4);
    EXPECT_EQ(tools[3]->statusTip(), "Add current slave configuration to database...");

    // The meter's own edits write at once: address (255 for no number is not reachable from the
    // list), mode.
    const qsizetype mark = Window->Logging->Lines().size();
    // Setting the index by code does not emit activated(), which Qt keeps for the user's choice;
    // so the signal is sent by hand.
    page.cmbMeterAdr->setCurrentIndex(7);
    emit page.cmbMeterAdr->activated(7);
    EXPECT_EQ(meter->PrimaryAddress, 7);
    // A named meter keeps its name in the tree when its address changes.
    EXPECT_EQ(meter->TreeNode->Text(), "Heat");
    page.MBusMeterAdrModeButtons->button(0)->click();
    EXPECT_EQ(meter->AddressMode, 0);
    // Only the change of address is logged; switching the address mode leaves no line.
    EXPECT_EQ(LogSince(mark), QStringList{"Changing m-bus address: 7"});
}

TEST_F(MBusPages, SecondaryAddressIsTakenWhenAnEditIsLeft)
{
    MakeWindows();
    TMBusConverter* mbus = AddConverter(0);
    // No datapoints are needed here, as only the address edits are used.
    TMBusMeter* meter = SelectedMeter(mbus, 0);
    meter->SecondaryAddress = 0x0000000000000001ull;
    TMBusMeterPage& page = MeterPage();
    // The address was set after the meter had been selected, so the page is filled once more to
    // bring it into the edits.
    page.tsMBusMeterShow();
    Window->show();

    // Typed in lower case, shown in capitals; Enter alone takes nothing.
    page.txtMBusMeterMan->clear();
    // The edit takes four characters, so it had to be emptied first for the typing to have any
    // room.
    QTest::keyClicks(page.txtMBusMeterMan, "2c2d");
    EXPECT_EQ(page.txtMBusMeterMan->text(), "2C2D");
    QTest::keyClick(page.txtMBusMeterMan, Qt::Key_Return);
    EXPECT_EQ(meter->SecondaryAddress, 1u);
    LeaveEdit(page.txtMBusMeterMan);
    // The address is put together from the four edits: 2C2D lands in the manufacturer's digits,
    // while the id number 00000001 and the other parts stay as they were.
    EXPECT_EQ(meter->SecondaryAddress, 0x00002C2D00000001ull);

    // Not 16 hex digits: the error box, an ERROR line, the focus on the id number; the meter
    // keeps its address and the edits what was typed.
    const qsizetype mark = Window->Logging->Lines().size();
    // G is no hex digit, so the 16 characters do not make a number. setText puts it in without
    // going through the keyboard.
    page.txtMBusMeterGeneration->setText("G1");
    // Queued beforehand, because the box opens while the edit is being left.
    Dialogs.Answer(TMsgResult::Ok);
    LeaveEdit(page.txtMBusMeterGeneration);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, "Secondary address has to be a 16 digit hexadcimal number!");
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "Error");
    EXPECT_EQ(Dialogs.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(meter->SecondaryAddress, 0x00002C2D00000001ull);
    EXPECT_EQ(page.txtMBusMeterGeneration->text(), "G1");
    // The window's own focus widget is asked for, which does not depend on the window being active
    // on the desktop.
    EXPECT_EQ(Window->focusWidget(), page.txtMBusMeterIdentNr);
    const QStringList logged = LogSince(mark);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains("ERROR")) << logged[0].toStdString();
}

// Both layouts of the list, for a meter whose datapoints come from a decoded telegram.
TEST_F(MBusPages, DatapointListLayoutsOfBothGroups)
{
    MakeWindows();
    TMBusParser parser;
    parser.Trace = TMBusTrace();
    const std::vector<uint8_t> frame = TestLongFrame();
    // The result 1 stands for one frame decoded; its records feed both layouts below.
    ASSERT_EQ(parser.ParseLongFrame(frame.data(), int(frame.size())), 1);
    // Row1 is the same record 8 in both groups. The newer one keeps it as INT32 on the bus with
    // exponent 3 and gives FLOAT32 on the Modbus side; the older one has four columns and shows
    // only the resulting float with exponent 0.
    const struct {
        int TypeCode;
        QStringList Headers;
        std::vector<int> Widths;
        QStringList Row1;
    } cases[] = {
        {121,
         {"Index", "MBUS datatype", "MB datatype", "Content", "MBUS data", "MBUS size", "MBUS exponent", "MB exponent"},
         {50, 100, 120, 400, 100, 100, 120, 100},
         {"8", "INT32", "FLOAT32", "Energy:10^3 Wh[U:0,T:0,S:1]", "1-40", "4", "3", "0"}},
        {0, {"Index", "Caption", "Exponent", "Datatype"}, {50, 300, 100, 200},
         {"8", "Energy [Wh]  (storage nr.: 1)", "0", "32 bit IEEE floating point"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.TypeCode);
        TMBusConverter* mbus = AddConverter(c.TypeCode);
        TMBusMeter* meter = SelectedMeter(mbus, 0);
        // The index is set to the record number, so row 1 has to show 8.
        for (int i : {0, 8, 20}) {
            TMBusDatapoint* d = meter->Datapoints.AddDatapoint(int16_t(i));
            // The converter turns the record into a datapoint, so its group decides how caption,
            // type and exponent are stored.
            mbus->FillDatapointFromRecord(*d, parser.GetRecord(i));
        }
        // The datapoints were added after the meter had been selected, so the selection goes away
        // and back to refill the list.
        Window->ProjectTree->Select(mbus->GetTreeNode());
        Window->ProjectTree->Select(meter->TreeNode);
        QTableWidget* list = MeterPage().MeterDatapoints;
        ASSERT_EQ(list->columnCount(), c.Headers.size());
        ASSERT_EQ(list->rowCount(), 3);
        for (int col = 0; col < list->columnCount(); ++col) {
            EXPECT_EQ(list->horizontalHeaderItem(col)->text(), c.Headers[col]);
            // The layout's width, wider only where the font needs it for the caption.
            const int width = list->columnWidth(col);
            const int caption = list->horizontalHeader()->fontMetrics().horizontalAdvance(c.Headers[col]);
            // Fonts differ between machines. A column may be wider than its layout says only if
            // the caption needs it, and then by no more than 12 pixels beyond the caption.
            EXPECT_TRUE(width == c.Widths[size_t(col)] || (width > c.Widths[size_t(col)] && width <= caption + 12))
                << col << ": " << width;
            EXPECT_GE(width, caption) << col;
            EXPECT_EQ(list->item(1, col)->text(), c.Row1[col]) << col;
            EXPECT_EQ(list->item(1, col)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        }
        // Widths stay inside the column's limits.
        list->horizontalHeader()->resizeSection(1, 5000);
        // 5000 is cut to the upper limit of column 1, which is 1000 in the newer layout and 500 in
        // the older.
        EXPECT_EQ(list->columnWidth(1), c.TypeCode > 100 ? 1000 : 500);
        list->horizontalHeader()->resizeSection(0, 1);
        // A width of 1 is raised to the lower limit of column 0: 10 in the newer layout, 50 in the
        // older.
        EXPECT_EQ(list->columnWidth(0), c.TypeCode > 100 ? 10 : 50);
        EXPECT_FALSE(list->horizontalHeader()->sectionsClickable());
        EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The mark for a page being filled has to be down again once the list stands.
        EXPECT_FALSE(Window->IsPageFilling());
    }
}

TEST_F(MBusPages, DeleteAddAndEditDatapoints)
{
    for (const bool olderBuild : {false, true}) {
        std::optional<TScopedEdition> older;
        if (olderBuild)
            older.emplace(Edition2020());
        for (const int typeCode : {0, 121}) {
            if (olderBuild && typeCode == 121)
                continue; // the older build has no newer gateways
            SCOPED_TRACE(typeCode);
            SCOPED_TRACE(olderBuild);
            // The window of the last pass goes before the new one is made under this pass's
            // edition.
            Window.reset();
            MakeWindows();
            const bool newer = typeCode == 121;
            TMBusMeter* meter = SelectedMeter(AddConverter(typeCode));
            // The group of the gateway picks the dialog, not the edition: type code 0 gets the
            // older editor in the current build too. The pointers below let one script serve both
            // dialogs.
            QDialog* dialog = newer ? static_cast<QDialog*>(Datapoint2020.get()) : static_cast<QDialog*>(Datapoint.get());
            QLineEdit* index = newer ? Datapoint2020->txtIndex : Datapoint->txtIndex;
            QLineEdit* caption = newer ? Datapoint2020->txtCaption : Datapoint->txtCaption;
            QPushButton* ok = newer ? Datapoint2020->btnOk : Datapoint->btnOk;
            QPushButton* cancel = newer ? Datapoint2020->btnCancel : Datapoint->btnCancel;
            const qsizetype mark = Window->Logging->Lines().size();

            // Delete the first and the third of five: the others keep order and index.
            SelectRows({0, 2});
            // Rows 0 and 2 are the indices 10 and 12. The rows must be settled before anything is
            // removed, because deleting row 0 moves the third row up.
            MeterPage().actDeleteValue->trigger();
            std::vector<int> indices;
            for (const auto& d : meter->Datapoints)
                indices.push_back(d->Index);
            EXPECT_EQ(indices, (std::vector<int>{11, 13, 14}));
            EXPECT_EQ(Column(0), (QStringList{"11", "13", "14"}));

            // Add: appended at the end whatever index the dialog gives; Cancel adds nothing.
            Dialogs.RunDialog([&](QDialog& shown) {
                // The script is queued before the trigger and runs when the dialog opens; its
                // return value takes the place of the dialog's result.
                EXPECT_EQ(&shown, dialog);
                EXPECT_EQ(shown.windowTitle(), "Add M-Bus datapoint...");
                EXPECT_EQ(index->text(), "0");
                // 1 is smaller than the indices in the list, so a sorted insert would put the
                // datapoint first instead of last.
                index->setText("1");
                caption->setText("Added");
                QTest::mouseClick(ok, Qt::LeftButton);
                return shown.result();
            });
            MeterPage().actAddValue->trigger();
            ASSERT_EQ(meter->Datapoints.Count(), 4);
            EXPECT_EQ(meter->Datapoints.GetDatapoint(3)->Caption, "Added");
            EXPECT_EQ(meter->Datapoints.GetDatapoint(3)->Index, 1);
            // The script leaves the data type alone, so 2 is what the dialog offers for a new
            // datapoint.
            EXPECT_EQ(meter->Datapoints.GetDatapoint(3)->Datatype, 2);
            EXPECT_EQ(Column(0).last(), "1");
            Dialogs.RunDialog([&](QDialog& shown) {
                QTest::mouseClick(cancel, Qt::LeftButton);
                return shown.result();
            });
            MeterPage().actAddValue->trigger();
            EXPECT_EQ(meter->Datapoints.Count(), 4);

            // Edit the second row: OK stores, Cancel leaves it.
            for (const bool accept : {true, false}) {
                // After the deletion row 1 holds index 13, which was created as "dp3".
                SelectRows({1});
                Dialogs.RunDialog([&](QDialog& shown) {
                    EXPECT_EQ(shown.windowTitle(), "Edit M-Bus datapoint...");
                    // In the second pass the caption is "Edited", which was set in the project and
                    // not in the list: the dialog has to be filled from the datapoint.
                    EXPECT_EQ(caption->text(), accept ? "dp3" : "Edited");
                    caption->setText("Changed");
                    QTest::mouseClick(accept ? ok : cancel, Qt::LeftButton);
                    return shown.result();
                });
                // The signal is sent by hand in place of a double click, which would need the
                // row's position on a visible list.
                emit MeterPage().MeterDatapoints->itemDoubleClicked(MeterPage().MeterDatapoints->item(1, 0));
                if (accept) {
                    EXPECT_EQ(meter->Datapoints.GetDatapoint(1)->Caption, "Changed");
                    // The caption is in column 3 of the newer layout and in column 1 of the older
                    // one.
                    EXPECT_EQ(Column(newer ? 3 : 1)[1], "Changed");
                    meter->Datapoints.GetDatapoint(1)->Caption = QStringLiteral("Edited");
                } else {
                    EXPECT_EQ(meter->Datapoints.GetDatapoint(1)->Caption, "Edited");
                }
            }
            // Two for adding and two for editing; cleared next so that the following pass counts
            // from zero.
            EXPECT_EQ(Dialogs.Dialogs.size(), 4u);
            Dialogs.Dialogs.clear();
            const QStringList logged = LogSince(mark);
            // The lines for adding and editing appear twice because they are logged for a
            // cancelled dialog too. The 1 after "Editing" is the row, not the datapoint's index
            // 13.
            EXPECT_EQ(logged, (QStringList{"Deleting 2 m-bus datapoint(s)", "Adding m-bus datapoint",
                                           "Adding m-bus datapoint", "Editing m-bus datapoint: 1",
                                           "Editing m-bus datapoint: 1"}));
        }
    }
}

TEST_F(MBusPages, DatapointsFromAndToTheLibrary)
{
    // Both libraries are written before the windows are made, and with different names, so the two
    // groups have separate files to read.
    WriteLibrary(Temp.filePath("prog/mbus_meters.bxl"), "Old", "Older meter");
    WriteLibrary(Temp.filePath("prog/mbus_meters2020.bxl"), "New", "Newer meter");
    MakeWindows();
    const struct {
        int TypeCode;
        TwinMBusDatabase* Library;
        // The stored meter goes to the user's file of its group, not into the library file it was
        // read from.
        const char* UserFile;
    } cases[] = {{0, Database.get(), "user/mbus_meters_user.bxl"}, {121, Database2020.get(), "user/mbus_meters_user2020.bxl"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.TypeCode);
        TMBusMeter* meter = SelectedMeter(AddConverter(c.TypeCode), 1);
        meter->Manufacturer = QStringLiteral("Mine");
        Dialogs.RunDialog([&](QDialog& shown) {
            EXPECT_EQ(&shown, c.Library);
            // A manufacturer makes its meters' rows when it is opened.
            QTreeWidgetItem* manufacturer = c.Library->MeterTree->topLevelItem(0)->child(0);
            manufacturer->setExpanded(true);
            // The meter's row has to be the current item, since OK takes over what is current in
            // the tree.
            c.Library->MeterTree->setCurrentItem(manufacturer->child(0));
            QTest::mouseClick(c.Library->btnOk, Qt::LeftButton);
            return shown.result();
        });
        MeterPage().actValueFromLibrary->trigger();
        // The library's three values come behind the datapoint already there.
        ASSERT_EQ(meter->Datapoints.Count(), 4);
        EXPECT_EQ(meter->Datapoints.GetDatapoint(0)->Caption, "dp0");
        EXPECT_EQ(meter->Datapoints.GetDatapoint(3)->Index, 12);          // indices kept
        EXPECT_EQ(meter->Datapoints.GetDatapoint(3)->Exponent, -1);
        EXPECT_EQ(meter->Caption, "Meter 1");                             // the meter's own fields stay
        EXPECT_EQ(meter->PrimaryAddress, 3);
        EXPECT_EQ(meter->Manufacturer, "Mine");
        // Index 10 now appears twice: the meter had one and the library brings another, and
        // neither is renumbered.
        EXPECT_EQ(Column(0), (QStringList{"10", "10", "11", "12"}));

        // Store: the manufacturer choice, then the user's file of the group.
        Dialogs.RunDialog([&](QDialog& shown) {
            EXPECT_EQ(&shown, ChooseMan.get());
            // Picks the entry of a new name, which is then typed in place of the meter's own
            // manufacturer "Mine".
            ChooseMan->optNew->click();
            ChooseMan->txtEnterNew->setText("Acme");
            QTest::mouseClick(ChooseMan->btnOk, Qt::LeftButton);
            return shown.result();
        });
        MeterPage().actAddToLibrary->trigger();
        QFile user(Temp.filePath(QLatin1String(c.UserFile)));
        ASSERT_TRUE(user.open(QIODevice::ReadOnly)) << c.UserFile;
        // The first two bytes are the byte order mark and are skipped. The rest is UTF-16 with two
        // bytes per unit, hence the halved length.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(user.readAll().constData() + 2),
                                                (user.size() - 2) / 2);
        EXPECT_TRUE(text.contains("Acme")) << text.toStdString();
        EXPECT_TRUE(text.contains("Meter 1"));
        Dialogs.Dialogs.clear();
    }
}

// ---- import and frame test --------------------------------------------------------------------

TEST_F(MBusPages, MeterImportFromAConfigurationFile)
{
    MakeWindows();
    // The limit of two lets the test fill the list with its first two imports and reach the
    // refusal with the third.
    TMBusConverter* mbus = AddConverter(117); // two meters at most
    Window->ProjectTree->Select(mbus->GetTreeNode());
    const QString path = Temp.filePath("meter.mcf");
    // Rewrites the same file, queues it as the answer to the file dialog and starts the import.
    // Boxes that are expected must be queued before the call.
    const auto import = [&](const QByteArray& bytes) {
        WriteBytes(path, bytes);
        Dialogs.ChooseFile(path);
        Page().actImoprtMeter->trigger();
    };

    // Exactly two lines: a meter without datapoints; the manufacturer is preset as a new one.
    import("Acme\r\nFlow meter\r\n");
    // The first line of the file is the manufacturer, the second the meter's caption, and
    // datapoints begin with the third.
    ASSERT_EQ(mbus->Meters.Count(), 1);
    EXPECT_EQ(mbus->Meters.GetMeter(0)->Caption, "Flow meter");
    EXPECT_EQ(mbus->Meters.GetMeter(0)->Datapoints.Count(), 0);
    EXPECT_EQ(mbus->GetTreeNode()->Item(0)->Text(), "Flow meter");
    ASSERT_EQ(Dialogs.FileDialogs.size(), 1u);
    EXPECT_EQ(Dialogs.FileDialogs[0].Title, "M-Bus meter import");
    EXPECT_EQ(Dialogs.FileDialogs[0].Filter, "Meter configuration file (*.mcf)|*.mcf");
    EXPECT_EQ(Dialogs.FileDialogs[0].DefaultExt, "csv");
    EXPECT_TRUE(Dialogs.FileDialogs[0].FileMustExist);
    // The import leaves the manufacturer in the chooser, so storing the meter in the library later
    // starts with "Acme" as a new name.
    EXPECT_TRUE(ChooseMan->optNew->isChecked());
    EXPECT_EQ(ChooseMan->txtEnterNew->text(), "Acme");
    EXPECT_TRUE(ChooseMan->txtEnterNew->isEnabled());

    // CR line ends, Windows-1252 text: captions before two blanks and "(", other lines whole.
    import("Acme\rW\xE4rmez\xE4hler\rEnergy  (kWh)\r  Volume (m3)\rFlow\r");
    ASSERT_EQ(mbus->Meters.Count(), 2);
    const TMBusMeter& heat = *mbus->Meters.GetMeter(1);
    // Byte E4 is "ä" in Windows-1252 but not valid UTF-8 at this place, so the text comes out
    // right only with the proper code page.
    EXPECT_EQ(heat.Caption, QString::fromUtf8("Wärmezähler"));
    ASSERT_EQ(heat.Datapoints.Count(), 3);
    // "Energy  (kWh)" is cut at the two blanks before the bracket. "  Volume (m3)" has a single
    // blank there and stays whole, with its leading blanks.
    const QStringList captions{"Energy", "  Volume (m3)", "Flow"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(heat.Datapoints.GetDatapoint(i)->Caption, captions[i]);
        // Imported datapoints are numbered from 0 in the order of their lines.
        EXPECT_EQ(heat.Datapoints.GetDatapoint(i)->Index, i);
    }

    // A full meter list: the error, nothing added. A single line and Cancel do nothing.
    Dialogs.Answer(TMsgResult::Ok);
    import("Acme\nThird\nEnergy\n");
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, "There are no more meters allowed for this device!");
    EXPECT_EQ(mbus->Meters.Count(), 2);
    // A file that cannot be read: its error, nothing changed.
    Dialogs.Answer(TMsgResult::Ok);
    QDir().mkpath(Temp.filePath("folder.mcf"));
    // A folder of that name exists but can't be opened as a file, which gives a read error on any
    // platform.
    Dialogs.ChooseFile(Temp.filePath("folder.mcf"));
    Page().actImoprtMeter->trigger();
    ASSERT_EQ(Dialogs.Boxes.size(), 2u);
    EXPECT_TRUE(Dialogs.Boxes[1].Text.contains("folder.mcf")) << Dialogs.Boxes[1].Text.toStdString();
    EXPECT_EQ(mbus->Meters.Count(), 2);
    // Makes room again. With a full list the next two imports would add nothing for the wrong
    // reason.
    mbus->Meters.Delete(1);
    import("Acme only\n");
    // An empty file name is how the scripted dialog plays Cancel.
    Dialogs.ChooseFile(QString());
    Page().actImoprtMeter->trigger();
    EXPECT_EQ(mbus->Meters.Count(), 1);
}

TEST_F(MBusPages, FrameTestDecodesIntoTheParsersRecords)
{
    MakeWindows();
    TMBusConverter* mbus = AddConverter(0);
    Window->ProjectTree->Select(mbus->GetTreeNode());
    // This parser is global and may hold records from earlier work. It is cleared before the
    // counts and again at the end, so nothing is left for other tests.
    GlobalMBusParser.ClearRecords();
    Page().Button14->click();
    // The button is hidden on the page, but click() works on a hidden button. One run decodes 35
    // records.
    EXPECT_EQ(GlobalMBusParser.RecordCount(), 35);
    Page().Button14->click();
    EXPECT_EQ(GlobalMBusParser.RecordCount(), 70); // appended
    GlobalMBusParser.ClearRecords();
}

} // namespace

namespace {

// Both pages of both groups and both editors, at the default and a large font. BRIMLET_SCREENSHOTS
// names a folder to keep the pictures in for a look.
TEST_F(MBusPages, Screenshots)
{
    // Without the variable the pictures go to the temporary folder and vanish with it.
    const QString folder = qEnvironmentVariableIsSet("BRIMLET_SCREENSHOTS") ? qEnvironmentVariable("BRIMLET_SCREENSHOTS")
                                                                            : Temp.filePath("screens");
    QDir().mkpath(folder);
    // The font belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QFont previous = QApplication::font();
    // 0 stands for the default font and leaves it untouched; 14 is the large size in points.
    for (const int points : {0, 14}) {
        if (points) {
            QFont large = previous;
            large.setPointSize(points);
            QApplication::setFont(large);
        }
        const QString suffix = points ? QStringLiteral("-large") : QString();
        // The windows are made anew for each size, so that their layout is worked out with the
        // font then in force.
        Window.reset();
        Datapoint.reset();
        Datapoint2020.reset();
        MakeWindows();
        Window->resize(1280, 800);
        Window->show();
        const auto shot = [&](QWidget& widget, const QString& name) {
            // Lets pending layout and paint events run first, so the picture shows the finished
            // page.
            QCoreApplication::processEvents();
            const QImage image = widget.grab().toImage();
            EXPECT_FALSE(image.isNull());
            // Saving fails if the folder is missing, which is why it was created above. The suffix
            // keeps the large pictures from overwriting the others.
            EXPECT_TRUE(image.save(folder + "/" + name + suffix + ".png")) << name.toStdString();
        };
        for (const int typeCode : {0, 121}) {
            TMBusConverter* mbus = AddConverter(typeCode);
            TMBusMeter* meter = SelectedMeter(mbus);
            // 0x2C fills the three lines of the status text, which shows whether the field has
            // room for them at the large font. It is set before the meter is selected again below.
            meter->Status = 0x2C;
            Window->ProjectTree->Select(mbus->GetTreeNode());
            shot(*Window, QStringLiteral("mbus-converter-%1").arg(typeCode));
            Window->ProjectTree->Select(meter->TreeNode);
            shot(*Window, QStringLiteral("mbus-meter-%1").arg(typeCode));
        }
        // The editors are shown on their own without running as dialogs, so no script is needed,
        // and they are hidden again after their picture.
        Datapoint->show();
        shot(*Datapoint, QStringLiteral("mbus-datapoint"));
        Datapoint->hide();
        Datapoint2020->show();
        shot(*Datapoint2020, QStringLiteral("mbus-datapoint2020"));
        Datapoint2020->hide();
    }
    QApplication::setFont(previous);
}

} // namespace
