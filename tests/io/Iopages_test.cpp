// The 2RI, 4DI, 1RO and 1LED pages on a recording host against the fake gateway: their maps,
// live values, commands and what they write, and the action flag after every way out.

#include "comm/Projectitem.h"
#include "comm/ui/Registerlist.h"
#include "comm/ui/Useraction.h"
#include "io/_1ledconverter.h"
#include "io/_1roconverter.h"
#include "io/_2riconverter.h"
#include "io/_4diconverter.h"
#include "io/ui/Iocommandkit.h"
#include "io/ui/Dmxpage.h"
#include "io/ui/Iomodulepages.h"
#include "io/ui/Slimiopage.h"
#include "io/Iomodulebench.h"
#include "platform/Exception.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMenus.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

namespace {

using TWrites = std::vector<TFakeDevice::TWrite>;

// The type code given to the bench's constructor becomes both the model the fake unit reports and
// the converter's own type, so the two agree until a test calls SetModel again.
template <class TPage, class TModule> using TBench = TModulePageBench<TPage, TModule>;

// Reads through the model interface, as a view would, so a test compares the shown text. Column 0
// is the register, 1 the value and 2 the comment.
QString Cell(TRegisterList& list, int row, int column)
{
    return list.data(list.index(row, column), Qt::DisplayRole).toString();
}

} // namespace

// A blank row takes its turn in the colour alternation. With the blank at index 1, index 2 is
// striped like index 0; if blanks were left out of the count it would be the second row and come
// out unstriped.
TEST(RegisterList, StripesCountBlanksAndValuesAreWrittenAlone)
{
    TRegisterList list({"Register", "Value", "Comment"});
    list.BeginBuild();
    list.AddRow("4x00001", "0x????,?", "one");
    list.AddBlank();
    list.AddRow("4x00003", "0x????,?", "three");
    list.EndBuild();
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Comment");
    EXPECT_TRUE(list.data(list.index(0, 0), TRegisterList::StripeRole).toBool());
    EXPECT_FALSE(list.data(list.index(1, 0), TRegisterList::StripeRole).toBool());
    EXPECT_TRUE(list.data(list.index(2, 0), TRegisterList::StripeRole).toBool());
    EXPECT_EQ(list.data(list.index(0, 2), Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
    EXPECT_EQ(list.data(list.index(1, 2), Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
    EXPECT_TRUE(list.data(list.index(1, 0), Qt::FontRole).value<QFont>().bold());
    // Qt draws a checkbox in a cell as soon as this role returns valid data, so the model has to
    // answer with an invalid variant.
    EXPECT_FALSE(list.data(list.index(0, 0), Qt::CheckStateRole).isValid());
    // Rows 0 to 2 exist, so the writes to 3 and -1 must be dropped without harm. The checks that
    // follow also prove that a write changes the value column and leaves the register and comment
    // beside it alone.
    list.SetValue(2, "0x0001,1,1");
    list.SetValue(3, "past the end");
    list.SetValue(-1, "before the start");
    EXPECT_EQ(Cell(list, 2, 0), "4x00003");
    EXPECT_EQ(Cell(list, 2, 1), "0x0001,1,1");
    EXPECT_EQ(Cell(list, 2, 2), "three");
    // A reset restores the text each row was built with, not one common placeholder: the blank row
    // returns to empty and the third row to its question marks.
    list.ResetValues();
    EXPECT_EQ(Cell(list, 1, 1), "");
    EXPECT_EQ(Cell(list, 2, 1), "0x????,?");
}

// The refresh tests further down address values by the row numbers pinned here. Adding or removing
// a row in a page's map shifts every row after it, so those tests and the page's read order have
// to move with it.
TEST(IoPages, MapsOfTheFourPages)
{
    TBench<T2RIPage, T2RIConverter> ri(12);
    TBench<T4DIPage, T4DIConverter> di(82);
    TBench<T1ROPage, T1ROConverter> ro(21);
    TBench<T1LEDPage, T1LEDConverter> led(31);
    EXPECT_EQ(ri.List().RowCount(), 22);
    EXPECT_EQ(di.List().RowCount(), 34);
    EXPECT_EQ(ro.List().RowCount(), 11);
    EXPECT_EQ(led.List().RowCount(), 14);
    EXPECT_EQ(Cell(ri.List(), 9, 0), "");
    EXPECT_EQ(Cell(ri.List(), 9, 1), "");
    // Map numbers count from one while requests count from zero: 4x00051 is the register at
    // address 50, which the refresh test sets to fill this same row.
    EXPECT_EQ(Cell(ri.List(), 10, 0), "4x00051");
    EXPECT_EQ(Cell(ri.List(), 21, 2), "Binary AND between DI2 and DI1");
    EXPECT_EQ(Cell(di.List(), 4, 2), "Current status of DI1-DI4 (Bit 3=DI4,2=DI3,1=DI2,0=DI1");
    // The leading 0x marks a coil reference, not a hexadecimal number. 0x00009 is the coil at
    // address 8 and 0x00011 the one at address 10.
    EXPECT_EQ(Cell(di.List(), 31, 0), "0x00009");
    EXPECT_EQ(Cell(di.List(), 33, 0), "0x00011");
    EXPECT_EQ(Cell(ro.List(), 4, 2), "Remaining time of offdelay timer im milliseconds");
    EXPECT_EQ(Cell(led.List(), 13, 0), "4x00014");
    EXPECT_EQ(Cell(led.List(), 0, 1), "0x????,?");
    // Row 10 of the 2RI list follows a blank: indexes 8 and 10 share their colour.
    EXPECT_EQ(ri.List().data(ri.List().index(8, 0), Qt::ForegroundRole),
              ri.List().data(ri.List().index(10, 0), Qt::ForegroundRole));
    for (const char* name : {"_2RIList"})
        EXPECT_NE(ri.Page->findChild<QTreeView*>(QLatin1String(name)), nullptr);
    EXPECT_NE(led.Page->findChild<QTreeView*>("_1LEDList"), nullptr);
    for (int row = 0; row < 14; ++row)
        EXPECT_EQ(led.List().data(led.List().index(row, 2), Qt::ForegroundRole).value<QColor>(),
                  row % 2 ? QColor(0, 0, 255) : QColor(0, 128, 0))
            << row;
}

// Every I/O module page names its settings group and fields alike, as the pages show them.
TEST(IoPages, ModbusGroupCaptions)
{
    // The pages are built through their Create functions and never filled, and the host has no
    // selected module, so the captions have to be in place after construction alone.
    TRecordingPageHost host;
    using TMake = TConverterFamilyPage* (*)(TPageHost&, QWidget*);
    const struct {
        const char* Family;
        TMake Make;
        QStringList Labels;
    } cases[] = {
        {"2RI", &T2RIPage::Create, {"Address:", "Baudrate:", "Parity:", "Stopbits:"}},
        {"4DI", &T4DIPage::Create, {"Address:", "Baudrate:", "Parity:", "Stopbits:"}},
        {"1RO", &T1ROPage::Create, {"Address:", "Baudrate:", "Parity:", "Stopbits:"}},
        {"1LED", &T1LEDPage::Create, {"Address:", "Baudrate:", "Parity:", "Stopbits:"}},
        {"SLIMIOs", &TSLIMIOPage::Create, {"Address:", "Baudrate:", "Parity:", "Stopbits:"}},
        {"DMX", &TDMXPage::Create, {"Address:", "Parity:", "Stopbits:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Family);
        std::unique_ptr<TConverterFamilyPage> page(c.Make(host, nullptr));
        // Object names are put together from the family, as in lbl2RIModbusAdr. Renaming a label
        // in a page breaks this lookup even though the page looks the same.
        auto* address = page->findChild<QLabel*>(QStringLiteral("lbl%1ModbusAdr").arg(c.Family));
        ASSERT_NE(address, nullptr);
        auto* group = qobject_cast<QGroupBox*>(address->parentWidget());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), "MODBUS");
        QStringList labels;
        // The suffixes run in the order of the expected captions, and a label that is not found is
        // skipped. That is how the DMX page, with no baud rate caption, yields three entries
        // instead of a failed lookup.
        for (const char* kind : {"Adr", "Br", "Pa", "St"})
            if (auto* label = page->findChild<QLabel*>(QStringLiteral("lbl%1Modbus%2").arg(c.Family, kind)))
                labels << label->text();
        EXPECT_EQ(labels, c.Labels);
    }
}

// Fill turns the module's stored fields into combo entries. The address index is the address minus
// one, so 7 selects index 6, 255 selects 254, and 0 gives -1, which means no selection in a
// QComboBox.
TEST(IoPages, CombosShowTheModuleSettings)
{
    TBench<T2RIPage, T2RIConverter> b(12);
    // Parity and stop bits are codes, not counts. Stop bits 1 shows as "2 stopbits" while 0 and 2
    // both show as "1 stopbit", and parity 1, 2 and 3 show as EVEN, ODD and NONE. A baud rate of
    // 14400 is expected to show as 300.
    const struct {
        int Address;
        uint32_t Baud;
        int Parity, Stops;
        int AddressIndex;
        const char *BaudText, *ParityText, *StopText;
    } cases[] = {{255, 14400, 3, 2, 254, "300", "NONE", "1 stopbit"},
                 {0, 19200, 1, 1, -1, "19200", "EVEN", "2 stopbits"},
                 {7, 9600, 2, 0, 6, "9600", "ODD", "1 stopbit"}};
    for (const auto& c : cases) {
        b.Module.ModbusAddress = uint8_t(c.Address);
        b.Module.BaudRate = c.Baud;
        b.Module.Parity = uint8_t(c.Parity);
        b.Module.StopBits = uint8_t(c.Stops);
        b.Page->Fill();
        EXPECT_EQ(b.Page->findChild<QComboBox*>("cmb2RIModbusAdr")->currentIndex(), c.AddressIndex);
        EXPECT_EQ(b.Page->findChild<QComboBox*>("cmb2RIModbusBr")->currentText(), c.BaudText);
        EXPECT_EQ(b.Page->findChild<QComboBox*>("cmb2RIModbusPa")->currentText(), c.ParityText);
        EXPECT_EQ(b.Page->findChild<QComboBox*>("cmb2RIModbusSt")->currentText(), c.StopText);
        // Set from code: the module's settings are left alone.
        EXPECT_EQ(b.Module.ModbusAddress, c.Address);
    }
}

// One refresh joins three reads into one list: registers from 0 fill rows 0 to 8, registers from
// 50 start at row 10, and coils from 0 start at row 15. Coil 6 therefore lands in row 21. The
// blanks at 9 and 14 must stay empty.
TEST(IoPages, RefreshFillsTheRowsOfEachPlan)
{
    TBench<T2RIPage, T2RIConverter> b(12);
    b.Gateway.Unit().SetRegister(0, 0x8000);
    b.Gateway.Unit().SetRegister(8, 0xFFFF);
    b.Gateway.Unit().SetRegister(50, 0x0100);
    b.Gateway.Unit().SetCoil(6, true);
    b.Page->RefreshValues(b.Module);
    // Analog rows carry the word in hexadecimal, unsigned and signed. 0x8000 is 32768 or -32768,
    // whereas 0x0100 reads 256 both ways.
    EXPECT_EQ(b.List().Value(0), "0x8000,32768,-32768");
    EXPECT_EQ(b.List().Value(8), "0xffff,65535,-1");
    EXPECT_EQ(b.List().Value(9), "");
    EXPECT_EQ(b.List().Value(10), "0x0100,256,256");
    EXPECT_EQ(b.List().Value(14), "");
    EXPECT_EQ(b.List().Value(15), "0x0000,0");
    EXPECT_EQ(b.List().Value(21), "0x0001,1");
    // A refresh that succeeds reports no closing status line, so the status stays quiet while
    // values are polled.
    EXPECT_TRUE(b.Status.isEmpty());
    EXPECT_FALSE(UserActionActive);
    // Showing the page again puts every value back to unread.
    b.Page->Fill();
    EXPECT_EQ(b.List().Value(0), "0x????,?");
}

// Modbus packs eight coils into a byte. Rows 23 to 30 hold coils 0 to 7, so coils 8 to 10 in rows
// 31 to 33 are bits 0 to 2 of the second byte. Coil 9 stays clear between two set ones to expose a
// shifted or repeated bit.
TEST(IoPages, FourDiCoilsNineToElevenComeFromTheSecondByte)
{
    TBench<T4DIPage, T4DIConverter> b(82);
    b.Gateway.Unit().SetCoil(8, true);
    b.Gateway.Unit().SetCoil(10, true);
    b.Page->RefreshValues(b.Module);
    EXPECT_EQ(b.List().Value(31), "0x0001,1");
    EXPECT_EQ(b.List().Value(32), "0x0000,0");
    EXPECT_EQ(b.List().Value(33), "0x0001,1");
    EXPECT_EQ(b.List().Value(13), "");
    EXPECT_EQ(b.List().Value(22), "");
}

// Runs over RTU, where FunctionCodes takes the code from byte 1 of the frame instead of byte 7.
TEST(IoPages, OneRoRefreshSendsOneRegisterAndOneCoilRead)
{
    TBench<T1ROPage, T1ROConverter> b(21, TFakeLink::Rtu);
    b.Gateway.ClearRequests();
    b.Page->RefreshValues(b.Module);
    const std::vector<int> codes = b.FunctionCodes();
    // The identification read of the open comes first.
    ASSERT_GE(codes.size(), 2u);
    // Just the last two requests are compared, which keeps the check independent of what the open
    // sends. Code 3 reads holding registers and code 1 reads coils, in that order.
    EXPECT_EQ((std::vector<int>(codes.end() - 2, codes.end())), (std::vector<int>{3, 1}));
    EXPECT_EQ(b.List().Value(5), "");
    EXPECT_EQ(b.List().Value(10), "0x0000,0");
}

// A refresh counts as a whole: if a later read fails, rows filled by an earlier one must not stay
// behind looking current.
TEST(IoPages, FailedSecondReadResetsTheRowsAlreadyWritten)
{
    TBench<T2RIPage, T2RIConverter> b(12);
    struct TFailSecondRead : TFakeDeviceBehaviour {
        // Refuses the register read at address 50 alone. The read from address 0 still succeeds,
        // so rows 0 to 8 have values to take back when the refresh fails.
        bool Answers(TFakeDevice&, const TFakeRequest& r) override { return !(r.Function == 3 && r.Address == 50); }
    };
    b.Gateway.Unit().AddBehaviour<TFailSecondRead>();
    b.Page->RefreshValues(b.Module);
    for (int row : {0, 8, 10, 21})
        EXPECT_EQ(b.List().Value(row), "0x????,?") << row;
    EXPECT_EQ(b.List().Value(9), "");
    // Comparing the complete list also proves that the failure is reported once, not once per read
    // or per row.
    EXPECT_EQ(b.Status, QStringList{"Error in communication with 2RI converter"});
    EXPECT_FALSE(UserActionActive);
}

// These rows show the word in hexadecimal and unsigned, without the signed third part of the 2RI
// rows: 0x8000 gives 32768 and nothing more.
TEST(IoPages, RefreshWithFewerRowsSkipsThemAndOneLedShowsUnsigned)
{
    TBench<T1LEDPage, T1LEDConverter> b(31);
    b.Gateway.Unit().SetRegister(0, 0x8000);
    b.Gateway.Unit().SetRegister(13, 1);
    b.Page->RefreshValues(b.Module);
    EXPECT_EQ(b.List().Value(0), "0x8000,32768");
    EXPECT_EQ(b.List().Value(13), "0x0001,1");
    // A list that lost rows (another family's build) is written as far as it goes.
    b.List().BeginBuild();
    // One row is left while the refresh still delivers fourteen values. Those for rows 1 to 13
    // fall outside the list and must be dropped without turning the refresh into a reported error.
    b.List().AddRow("4x00001", "0x????,?", "only");
    b.List().EndBuild();
    b.Page->RefreshValues(b.Module);
    EXPECT_EQ(b.List().Value(0), "0x8000,32768");
    EXPECT_TRUE(b.Status.isEmpty());
}

// UserActionActive is shared by the commands and the refresh. A refresh that finds it raised sends
// nothing and leaves it raised, because it belongs to the running command; lowering it here would
// let the next refresh cut in. The bench's destructor lowers it for the tests that follow.
TEST(IoPages, HeldFlagPausesTheRefresh)
{
    TBench<T2RIPage, T2RIConverter> b(12);
    UserActionActive = true;
    b.Gateway.ClearRequests();
    b.Page->RefreshValues(b.Module);
    EXPECT_EQ(b.Gateway.RequestCount(), 0u);
    EXPECT_TRUE(UserActionActive);
}

// Trigger finds a QAction by its object name and fires it, so the whole command runs before the
// writes are checked. An expected entry such as {99, {1}} is the start address followed by the
// values written.
TEST(IoPages, OneRegisterCommandsWriteTheirRegister)
{
    TBench<T2RIPage, T2RIConverter> ri(12);
    ri.Trigger("Action3");
    EXPECT_EQ(ri.Gateway.Unit().Writes(), (TWrites{{99, {1}}}));
    // Code 6 writes a single register; code 16 would be the request for several.
    EXPECT_EQ(ri.FunctionCodes().back(), 6);
    TBench<T4DIPage, T4DIConverter> di(82);
    di.Trigger("_4DIResetCounters");
    EXPECT_EQ(di.Gateway.Unit().Writes(), (TWrites{{99, {1}}}));
    TBench<T1ROPage, T1ROConverter> ro(21);
    ro.Trigger("act1ROSetRO");
    ro.Trigger("actResetRO");
    // The write log keeps its order, so this shows 1 going to register 0 first and 0 second.
    EXPECT_EQ(ro.Gateway.Unit().Writes(), (TWrites{{0, {1}}, {0, {0}}}));
    EXPECT_TRUE(ri.Status.isEmpty() && di.Status.isEmpty() && ro.Status.isEmpty());
    EXPECT_FALSE(UserActionActive);
    // A module that does not answer.
    ri.Gateway.Unit().SetSilent(true);
    ri.Trigger("Action3");
    EXPECT_EQ(ri.Status, QStringList{"Error in communication with 2RI converter"});
    EXPECT_FALSE(UserActionActive);
}

// Both ends of the range 0 to 65535 are guarded: 65536 and -1 write nothing and raise no box. An
// empty entry acts like a cancel, and text that is no number is the one case that brings up the
// error box.
TEST(IoPages, OffDelayEntries)
{
    TBench<T1ROPage, T1ROConverter> b(21);
    const struct {
        std::optional<QString> Entry;
        bool Written;
        bool ErrorBox;
    } cases[] = {{"65535", true, false}, {"65536", false, false}, {"-1", false, false},
                 {"", false, false},     {std::nullopt, false, false}, {"abc", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entry.value_or("<cancel>").toStdString());
        // Made anew for each case so that the box counts below start from zero.
        TScriptedDialogs dialogs;
        if (c.Entry)
            dialogs.EnterText(*c.Entry);
        else
            dialogs.CancelInput();
        b.Gateway.Unit().ClearWrites();
        b.Trigger("actOffdelayRO");
        // Exactly one input box per command: a rejected entry ends the command rather than asking
        // again.
        ASSERT_EQ(dialogs.InputBoxes.size(), 1u);
        EXPECT_EQ(dialogs.InputBoxes[0].Caption, "SET OFFDELAY TIMER");
        EXPECT_EQ(dialogs.InputBoxes[0].Prompt, "Enter a new value to set the OFFDELAY timer in Milliseconds (0..65535)");
        // 65535 can be fixed here because it is the one entry in the table that is written.
        EXPECT_EQ(b.Gateway.Unit().Writes(), c.Written ? (TWrites{{4, {65535}}}) : TWrites{});
        ASSERT_EQ(dialogs.Boxes.size(), c.ErrorBox ? 1u : 0u);
        if (c.ErrorBox) {
            EXPECT_EQ(dialogs.Boxes[0].Text, "'abc' is not a valid integer value");
        }
        EXPECT_FALSE(UserActionActive);
    }
}

// Menu captions stand for register values. Together with the next test this shows the layout:
// registers 0 to 2 hold the outputs O1 to O3, 3 the mode, 4 the fade and 5 the minimum time.
TEST(IoPages, OneLedMenusWriteTheirValues)
{
    TBench<T1LEDPage, T1LEDConverter> b(31);
    TScriptedMenus menus;
    menus.Choose("Demo random O1 100% 2s very fast");
    b.Trigger("act1LEDChooseDemo");
    // A demo sets seven registers in one request starting at 0. O1 at 100% is 4095, O2 and O3 are
    // 0, and the mode, fade and time values follow.
    EXPECT_EQ(b.Gateway.Unit().Writes(), (TWrites{{0, {4095, 0, 0, 4, 5000, 2, 2}}}));
    EXPECT_EQ(b.FunctionCodes().back(), 16);
    EXPECT_EQ(b.Status.back(), "Success in setting registers in 1LED converter");
    b.Gateway.Unit().ClearWrites();
    menus.Choose("SEQUENCE");
    b.Trigger("actSet1LEDMode");
    EXPECT_EQ(b.Gateway.Unit().Writes(), (TWrites{{3, {5}}}));
    EXPECT_EQ(b.FunctionCodes().back(), 6);
    // The success text says "register" after a single write and "registers" after the demo's block
    // write.
    EXPECT_EQ(b.Status.back(), "Success in setting register in 1LED converter");
    b.Gateway.Unit().ClearWrites();
    menus.Choose("Set O2 to 512 (12,5%)");
    b.Trigger("act1LEDSetChO2");
    // 512 is 12.5% of 4096, and the caption writes it with a decimal comma. The script picks
    // entries by caption, so its text has to match exactly.
    EXPECT_EQ(b.Gateway.Unit().Writes(), (TWrites{{1, {512}}}));
    EXPECT_EQ(menus.Shown, (std::vector<QString>{"_1LEDDemoPopup", "_1LEDPopupMenu", "_1LEDChO2PopupMenu"}));
    EXPECT_EQ(menus.Items[0].size(), 22u);
    EXPECT_EQ(menus.Items[2].back().Caption, "Set O2 to xx%");
    EXPECT_FALSE(menus.Missing);
    EXPECT_FALSE(UserActionActive);
}

// Follows each command through dismissed menus, missing, empty, out-of-range and unreadable
// entries as well as good ones. Whichever way it ends, the flag must be down again, since a flag
// left up would stop every later refresh.
TEST(IoPages, OneLedEntriesAndTheFlagOnEveryWayOut)
{
    TBench<T1LEDPage, T1LEDConverter> b(31);
    // The limits differ by field: an output accepts up to 4095, so 4096 writes nothing, while a
    // time accepts up to 65535. The "xx%" menu entries lead on to an input box, so those cases
    // script both a menu choice and a text.
    const struct {
        const char* Action;
        const char* MenuChoice; // null: no menu; "": dismissed
        std::optional<QString> Entry;
        TWrites Written;
        bool ErrorBox;
    } cases[] = {
        {"act1LEDSetChO3", "", std::nullopt, {}, false},
        {"actSet1LEDMode", "", std::nullopt, {}, false},
        {"act1LEDChooseDemo", "", std::nullopt, {}, false},
        {"act1LEDSetChO3", "Set O3 to xx%", "4096", {}, false},
        {"act1LEDSetChO3", "Set O3 to xx%", "", {}, false},
        {"act1LEDSetChO3", "Set O3 to xx%", "4095", {{2, {4095}}}, false},
        {"act1LEDSetMinTime", nullptr, "65535", {{5, {65535}}}, false},
        {"act1LEDSetMinTime", nullptr, "65536", {}, false},
        {"act1LEDSetFade", nullptr, "abc", {}, true},
        {"act1LEDSetMaxTime", nullptr, std::nullopt, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Action) + " " + c.Entry.value_or("<none>").toStdString());
        TScriptedMenus menus;
        TScriptedDialogs dialogs;
        // The pointer is tested before its first character is read, since null and the empty
        // string mean different things in the table.
        if (c.MenuChoice && *c.MenuChoice)
            menus.Choose(QString::fromUtf8(c.MenuChoice));
        else if (c.MenuChoice)
            menus.Dismiss();
        if (c.Entry)
            dialogs.EnterText(*c.Entry);
        b.Gateway.Unit().ClearWrites();
        b.Trigger(c.Action);
        EXPECT_EQ(b.Gateway.Unit().Writes(), c.Written);
        EXPECT_EQ(dialogs.Boxes.size(), c.ErrorBox ? 1u : 0u);
        if (c.ErrorBox) {
            EXPECT_EQ(dialogs.Boxes[0].Text, "'abc' is not a valid integer value");
        }
        EXPECT_FALSE(UserActionActive);
    }
}

// While a command waits in its input box, the event loop can still deliver a tick. The hook plays
// that tick from inside the box, when the command has already raised the flag.
TEST(IoPages, TickDuringACommandReadsNothing)
{
    TBench<T1LEDPage, T1LEDConverter> b(31);
    TScriptedDialogs dialogs;
    // Starts at a value the test does not expect, so a hook that never ran cannot pass for zero
    // requests.
    size_t requestsInBox = 99;
    // The test-mode tick arrives while the input box is open.
    SetInputBoxHook([&](QWidget*, const TInputBoxRequest&) -> std::optional<QString> {
        b.Gateway.ClearRequests();
        b.Page->RefreshValues(b.Module);
        requestsInBox = b.Gateway.RequestCount();
        // Hands back an entry so that the command carries on after the tick; the write of 10 to
        // register 4 shows it was not disturbed.
        return QStringLiteral("10");
    });
    b.Trigger("act1LEDSetFade");
    EXPECT_EQ(requestsInBox, 0u);
    EXPECT_EQ(b.Gateway.Unit().Writes(), (TWrites{{4, {10}}}));
    EXPECT_FALSE(UserActionActive);
}

// The model is changed after the bench has filled the page, so the command itself meets the
// mismatch: it must write nothing, report the error and still lower the flag.
TEST(IoPages, FailedOpenLowersTheFlag)
{
    TBench<T1LEDPage, T1LEDConverter> b(31);
    b.Gateway.Unit().SetModel(12); // another model answers
    TScriptedMenus menus;
    menus.Choose("ON");
    b.Trigger("actSet1LEDMode");
    EXPECT_TRUE(b.Gateway.Unit().Writes().empty());
    EXPECT_EQ(b.Status.back(), "Error in communication with 1LED converter");
    EXPECT_FALSE(UserActionActive);
}

// Not a check: renders the two pages for a look under Xvfb (IO_PAGE_SHOTS=<folder>).
TEST(IoPages, Screenshots)
{
    // Without the variable the test skips itself, which keeps ordinary runs from writing images.
    const QByteArray folder = qgetenv("IO_PAGE_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP();
    TBench<T2RIPage, T2RIConverter> ri(12);
    TBench<T1LEDPage, T1LEDConverter> led(31);
    // Only the 1LED page is refreshed, so one picture shows live values and the other the unread
    // placeholders.
    led.Page->RefreshValues(led.Module);
    for (QWidget* page : {static_cast<QWidget*>(ri.Page.get()), static_cast<QWidget*>(led.Page.get())}) {
        page->resize(1100, 700);
        page->show();
        // The files are named after the pages' object names, and the folder has to exist already
        // because saving does not create it.
        page->grab().save(QString::fromLocal8Bit(folder) + "/" + page->objectName() + ".png");
    }
}

// The open returns the very module the host has selected, not a copy. It lets its exception
// through, so a calling command has to handle it and lower the flag itself.
TEST(IoPages, OpenAndCloseTheSelectedModule)
{
    TBench<T2RIPage, T2RIConverter> b(12);
    TBaseConverter& module = OpenSelectedIOModule(b.Host);
    EXPECT_EQ(&module, &b.Module);
    EXPECT_TRUE(b.Module.IsOpen());
    CloseSelectedIOModule(b.Host);
    EXPECT_FALSE(b.Module.IsOpen());
    // Another model answers: the open's exception reaches the command.
    b.Gateway.Unit().SetModel(82);
    EXPECT_THROW(OpenSelectedIOModule(b.Host), std::exception);
    // Closing after a failed open must also be possible; an exception here would fail the test.
    CloseSelectedIOModule(b.Host);
}
