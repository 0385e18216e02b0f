// The KNX gateway page's mapping list on a recording host against the simulated gateway: every
// command keeps row i equal to entry i, the editor's checks, the entry clipboard across pages,
// the upload, and the live values and value writes of test mode.

#include "comm/ui/Entrylist.h"
#include "comm/ui/Useraction.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxclipboard.h"
#include "knx/Knxconverter.h"
#include "knx/ui/Knxpages.h"
#include "platform/Exception.h"
#include "support/FakeAsciiGateway.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMenus.h"
#include "knx/Listpagebench.h"

#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the mapping page the way a user would and compares what its list shows with the
// converter's entry table. Entries() writes that table directly and refills the page. The popup
// menu, the editor's OK button and the upload action then change the table through the page, and
// ExpectMirror() checks that the rows followed. A test that patches an entry by hand has to call
// Page->Fill() before the list shows it. The clipboard kind and UserActionActive are globals that
// outlive a bench, so tests put them back. Scripted dialogs are declared before the bench and so
// outlive its page.
struct TKnxPageBench : TListPageBench<TKNXConverter, TKNXPage> {
    explicit TKnxPageBench(int16_t typeCode = 111) : TListPageBench(TAsciiFamily::Knx, typeCode) {}

    // The base is constructed before this reference binds, so the alias refers to a live
    // converter; it has to stay a reference, as the page works on the base's object.
    TKNXConverter& Knx = Converter;
    // Entries with the registers, datatypes and comments given, then the page filled.
    void Entries(std::initializer_list<std::tuple<int, int, const char*>> rows)
    {
        // The helper sets the count to 0 first, so a second call replaces the earlier entries
        // instead of appending. It also gives entry i the group number i, which is where later
        // expectations such as 0.0.1 for row 1 come from.
        SetKnxMappingEntries(Knx.Entries, Knx.EntryCount, [this](int i) { Knx.InitEntry(i); }, rows);
        Page->Fill();
    }
    // This overload hides both Select functions of the base, hence the qualified call. It takes
    // only a literal list; rows known at run time need another route.
    void Select(std::initializer_list<int> rows) { TListPageBench::Select(Page->_KNXList, rows); }
    std::vector<int> Selected() const { return SelectedRows(Page->_KNXList); }
    void Command(const char* caption)
    {
        // The base scripts the menu choice before it runs the lambda. Its ASSERTs return only from
        // Command(), so a missing caption fails the test but the statements after the call still
        // run.
        TListPageBench::Command(caption, "KNXPopupMenu", [this] { Page->ShowPopupMenu(); });
    }
    TEntryList& List() { return Page->List(); }
    // Row i shows entry i, the list has EntryCount rows, the even rows are striped.
    void ExpectMirror()
    {
        // Stops here on a count mismatch, because the loop below would otherwise ask for rows the
        // list may not have.
        ASSERT_EQ(List().RowCount(), Knx.EntryCount);
        for (int i = 0; i < Knx.EntryCount; ++i) {
            const KNXConfigStruct& e = Knx.Entries[size_t(i)];
            // Registers are stored from 0 and shown from 1: stored 0 reads 4x1, stored 65535 reads
            // 4x65536.
            EXPECT_EQ(List().Cell(i, 0), QStringLiteral("4x%1").arg(e.MODBUSRegister + 1)) << i;
            EXPECT_EQ(List().Cell(i, 1), TKNXConverter::ModbusDatatypeToStr(e.MODBUSDatatype)) << i;
            EXPECT_EQ(List().Cell(i, 3), TKNXConverter::GroupAddressToStr(e.KNXGroup)) << i;
            EXPECT_EQ(List().Cell(i, 8), e.Comment) << i;
            EXPECT_EQ(List().Stripe(i), i % 2 == 0) << i;
        }
    }
    QStringList Comments() const { return EntryComments(Knx.Entries, Knx.EntryCount); }

};

} // namespace

TEST(KnxPage, FillShowsSettingsAndRows)
{
    struct TCase {
        int16_t Type;
        bool BaudShown;
    };
    // BaudShown only decides whether the baud rate box is compared; for types 16 and 66 nothing is
    // asserted about it.
    for (const TCase& c : {TCase{16, false}, TCase{66, false}, TCase{111, true}, TCase{112, true}}) {
        TKnxPageBench bench(c.Type);
        // The settings go into the converter before Entries(), since the Fill() in there is what
        // carries them to the page's boxes.
        bench.Knx.ModbusAddress = 7;
        bench.Knx.SetModbusBaudrate(57600);
        bench.Knx.SetModbusParity(2);
        // One hex digit each for the first two parts and a byte for the last: 0x1203 is 1, 2 and
        // 03, shown as 1.2.3.
        bench.Knx.KnxPhysicalAddress = 0x1203;
        bench.Entries({{0, 1, "a"}, {1, 7, "b"}, {3, 0, "c"}});
        EXPECT_EQ(bench.Page->ModbusCombo(TModbusKind::Adr)->currentText(), "7");
        if (c.BaudShown) {
            EXPECT_EQ(bench.Page->ModbusCombo(TModbusKind::Br)->currentText(), "57600");
        }
        EXPECT_EQ(bench.Page->ModbusCombo(TModbusKind::Pa)->currentText(), "ODD");
        EXPECT_EQ(bench.Page->tbKNXAddress->text(), "1.2.3");
        bench.ExpectMirror();
        EXPECT_EQ(bench.List().Texts(1), (QStringList{"4x2", "FLOAT32", "0", "0.0.1", "BIT", "READ-WRITE", "1", "????", "b"}));
        ExpectRegisterCellColours(bench.List());
    }
}

TEST(KnxPage, ListCommandsKeepRowsEqualToEntries)
{
    TScriptedDialogs dialogs;
    TKnxPageBench bench;

    // Add on an empty table: factor with two decimals until the page is filled again.
    bench.Entries({});
    bench.Command("Add entry...");
    EXPECT_EQ(bench.List().Texts(0),
              (QStringList{"4x1", "UINT16", "0", "0.0.0", "BIT", "READ-WRITE", "1.00", "????", "no comment"}));
    bench.Page->Fill();
    EXPECT_EQ(bench.List().Cell(0, 6), "1");

    // Add behind a FLOAT32 at register 10.
    bench.Knx.Entries[0].MODBUSRegister = 10;
    bench.Knx.Entries[0].MODBUSDatatype = 7;
    bench.Page->Fill();
    bench.Command("Add entry...");
    // The FLOAT32 takes registers 10 and 11, so the new entry gets 12, shown as 4x13. Its group is
    // the previous entry's plus one.
    EXPECT_EQ(bench.List().Cell(1, 0), "4x13");
    EXPECT_EQ(bench.List().Cell(1, 3), "0.0.1");
    bench.ExpectMirror();

    // Insert behind rows 1 and 3 of five: seven entries, the new ones at 2 and 5.
    InsertBehindRowsOneAndThree(bench);
    // Insert drops the selection, whereas copy and sort below keep it.
    EXPECT_TRUE(bench.Selected().empty());
    bench.ExpectMirror();

    // Copy of a UINT32 at 0 with group 1.2.3.
    bench.Entries({{0, 3, "u32"}, {2, 1, "x"}, {3, 1, "y"}});
    bench.Knx.Entries[0].KNXGroup = TKNXConverter::ParseGroupAddress("1.2.3");
    bench.Page->Fill();
    bench.Select({0});
    bench.Command("Copy entry...");
    ASSERT_EQ(bench.Knx.EntryCount, 4);
    // The copy is appended as row 3 but numbered after its source, not after the last row: the
    // UINT32 at 0 fills 0 and 1, so the copy gets 2, shown as 4x3, although row 1 already uses
    // that register.
    EXPECT_EQ(bench.List().Cell(3, 0), "4x3");
    EXPECT_EQ(bench.List().Cell(3, 3), "1.2.4");
    EXPECT_EQ(bench.Selected(), std::vector<int>{0});
    bench.ExpectMirror();

    // Renumber rows 0 (UINT16 at 7), 2 (FLOAT32) and 3 (DOUBLE64).
    bench.Entries({{7, 1, "a"}, {30, 1, "b"}, {40, 7, "c"}, {50, 9, "d"}});
    bench.Select({0, 2, 3});
    bench.Command("Renumber MODBUS registers");
    // The first selected row keeps its register and the others follow by width: 7 plus one
    // register gives 8, then 8 plus two for the FLOAT32 gives 10. Row 1 is not selected and stays
    // at 30.
    EXPECT_EQ(bench.Knx.Entries[2].MODBUSRegister, 8);
    EXPECT_EQ(bench.Knx.Entries[3].MODBUSRegister, 10);
    EXPECT_EQ(bench.Knx.Entries[1].MODBUSRegister, 30);
    bench.ExpectMirror();

    // Renumber groups from 0.0.255.
    bench.Knx.Entries[0].KNXGroup = 255;
    bench.Page->Fill();
    bench.Select({0, 1});
    bench.Command("Renumber KNX groups");
    // 255 plus 1 is 256, so the last part wraps to 0 and carries into the middle one.
    EXPECT_EQ(bench.List().Cell(1, 3), "0.1.0");

    // Sort keys 2, 2, 1: third, second, first; No keeps the order; stripes and selection stay.
    bench.Entries({{2, 1, "first"}, {2, 1, "second"}, {1, 1, "third"}});
    // The two entries with equal keys come out in reverse order. A stable sort would give third,
    // first, second and fail here.
    ExpectRegisterSort(bench, dialogs, 0, {"first", "second", "third"}, {"third", "second", "first"});
    bench.ExpectMirror();

    // Delete, then clear (No, then Yes).
    bench.Select({1});
    // After the sort, row 1 is "second", so "third" and "first" remain.
    bench.Command("Delete selected entries");
    EXPECT_EQ(bench.Comments(), (QStringList{"third", "first"}));
    bench.ExpectMirror();
    dialogs.Answer(TMsgResult::No);
    bench.Command("Clear complete list");
    EXPECT_EQ(bench.Knx.EntryCount, 2);
    dialogs.Answer(TMsgResult::Yes);
    bench.Command("Clear complete list");
    EXPECT_EQ(bench.Knx.EntryCount, 0);
    bench.ExpectMirror();
}

TEST(KnxPage, FindCommandsSelectMatchesOrChangeNothing)
{
    TScriptedDialogs dialogs;
    TKnxPageBench bench;
    bench.Entries({{0, 3, "no comment"}, {0, 1, "other"}, {5, 1, "no comment"}});
    bench.Knx.Entries[2].KNXGroup = TKNXConverter::ParseGroupAddress("1.0.0");
    bench.Page->Fill();
    // The order matters, because a rejected answer is recognised by the selection the previous
    // case left. Typed registers count from 1 and match anywhere inside an entry: "2" is register
    // 1, the second half of the UINT32 in row 0, while "1" is register 0, where rows 0 and 1 both
    // start. "0", "70000", "abc", "32.0.0" and the empty group keep the old selection. The comment
    // search is case-sensitive, and finding nothing there clears the selection.
    const TFindCase cases[] = {
        {"Find MODBUS register", "2", {0}},
        {"Find MODBUS register", "0", {0}},
        {"Find MODBUS register", "70000", {0}},
        {"Find MODBUS register", "1", {0, 1}},
        {"Find MODBUS register", "abc", {0, 1}},
        {"Find KNX Group", "32.0.0", {0, 1}},
        {"Find KNX Group", "", {0, 1}},
        {"Find KNX Group", "1.0.0", {2}},
        {"Find comment", "no", {0, 2}},
        {"Find comment", "NO", {}},
    };
    ExpectFindCases(bench, dialogs, cases);
    // abc reached the error box with the conversion's text.
    bool sawConversion = false;
    // Other rejected answers may raise boxes too, so this looks for the text in any of them
    // instead of counting.
    for (const TMessageBoxRequest& box : dialogs.Boxes)
        sawConversion = sawConversion || box.Text.contains("abc");
    EXPECT_TRUE(sawConversion);
}

TEST(KnxPage, ClipboardTakesOnlyItsOwnListAndRespectsTheTableEnds)
{
    TScriptedDialogs dialogs;
    TKnxPageBench source;
    source.Entries({{40, 1, "p"}, {41, 1, "q"}});
    source.Knx.Entries[1].KNXGroup = TKNXConverter::ParseGroupAddress("3.1.4");
    source.Page->Fill();
    source.Select({0, 1});
    source.Command("Copy to clipboard");
    EXPECT_EQ(ListClipboardKind, ListClipboardKnx);

    // Into another gateway (another model): registers from 0, groups as copied.
    TKnxPageBench target(16);
    target.Entries({});
    target.Command("Paste from clipboard");
    // The target's constructor calls CreateTableClipboards() again after the copy was made, so
    // this count also shows that a second call keeps the copied entries.
    ASSERT_EQ(target.Knx.EntryCount, 2);
    EXPECT_EQ(target.Knx.Entries[0].MODBUSRegister, 0);
    EXPECT_EQ(target.Knx.Entries[1].MODBUSRegister, 1);
    EXPECT_EQ(target.List().Cell(1, 3), "3.1.4");
    target.ExpectMirror();

    // A copy made in another list disables the paste.
    ListClipboardKind = ListClipboardEnOcean;
    target.Command("Paste from clipboard");
    EXPECT_EQ(target.Knx.EntryCount, 2);
    // Restored so that the paste into the full table below is stopped by the table's end and not
    // by the kind, and so that later tests do not inherit the foreign value.
    ListClipboardKind = ListClipboardKnx;

    // A full table takes nothing, without a message.
    for (int i = target.Knx.EntryCount; i < TKNXConverter::MaxEntries(); ++i)
        target.Knx.InitEntry(i);
    target.Page->Fill();
    RunEntryMakingCommands(target);
    EXPECT_EQ(target.Knx.EntryCount, TKNXConverter::MaxEntries());
    target.ExpectMirror();
    // The box list is never cleared in this test, so this covers the disabled paste as well as the
    // full table.
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST(KnxPage, CommandsStopWithOneMessageAtTheLastRegisterAndGroup)
{
    TScriptedDialogs dialogs;
    TKnxPageBench bench;
    struct TCase {
        const char* Command;
        std::vector<int> Selected;
        const char* Caption;
        int Entries; // after the command
    };
    // Every command runs into the end of a range. Row 0 is a UINT32 at 65534 and fills 65534 and
    // 65535, so a copy of it or a renumbering from it needs 65536. Add continues after row 2,
    // which sits at 65535. Row 1 holds group 0xFFFF, the highest 16-bit value, so row 2 could not
    // get the next one.
    const TCase cases[] = {
        {"Copy entry...", {0}, "REGISTER ERROR", 3},
        {"Add entry...", {}, "REGISTER ERROR", 3},
        {"Renumber KNX groups", {1, 2}, "KNX GROUP ERROR", 3},
        {"Renumber MODBUS registers", {0, 1, 2}, "REGISTER ERROR", 3},
    };
    for (const TCase& c : cases) {
        // Rebuilt for each case, so a command that changed something before it stopped cannot
        // affect the next.
        bench.Entries({{65534, 3, "top"}, {10, 1, "b"}, {65535, 1, "c"}});
        bench.Knx.Entries[1].KNXGroup = 0xFFFF;
        bench.Page->Fill();
        bench.Select(std::initializer_list<int>());
        for (int row : c.Selected)
            bench.Page->_KNXList->selectionModel()->select(bench.List().index(row, 0),
                                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Cleared so that the single box counted below belongs to this command.
        dialogs.Boxes.clear();
        bench.Command(c.Command);
        ASSERT_EQ(dialogs.Boxes.size(), 1u) << c.Command;
        EXPECT_EQ(dialogs.Boxes[0].Caption, c.Caption);
        EXPECT_EQ(bench.Knx.EntryCount, c.Entries);
        EXPECT_EQ(bench.Knx.Entries[2].MODBUSRegister, 65535) << c.Command;
        // Group 2 is what Entries() gave row 2, so the failed renumbering must not have stored a
        // wrapped value there.
        EXPECT_EQ(bench.Knx.Entries[2].KNXGroup, 2) << c.Command;
        bench.ExpectMirror();
    }
}

TEST(KnxPage, EditorLoadsTheLastSelectedAndChecksBeforeItStores)
{
    TScriptedDialogs dialogs;
    TKnxPageBench bench;
    bench.Entries({{0, 1, "a"}, {4, 3, "b"}, {9, 1, "c"}});
    bench.Select({0, 1});
    bench.Command("Edit entry...");
    ASSERT_FALSE(bench.Page->KNXEditPanel->isHidden());
    // Row 1, the last selected, is loaded: stored register 4 is shown as 5.
    EXPECT_EQ(bench.Page->KNX_MODBUS_Register->text(), "5");
    EXPECT_EQ(bench.Page->KNX_MODBUS_Datatype->currentText(), "UINT32");
    // The editor spells this direction with an underscore; the list writes READ-WRITE.
    EXPECT_EQ(bench.Page->KNX_MODBUS_KNXDirection->currentText(), "READ_WRITE");

    // A bad factor: the error box, nothing stored, the panel stays.
    bench.Page->KNX_MODBUS_Register->setText("100");
    // The register typed above is valid, so if OK stored fields before checking them all, an entry
    // would show 99 here.
    bench.Page->KNX_MODBUS_Factor->setText("x1");
    bench.Page->findChild<QPushButton*>("KNXEditOK")->click();
    EXPECT_EQ(bench.Knx.Entries[0].MODBUSRegister, 0);
    EXPECT_EQ(bench.Knx.Entries[1].MODBUSRegister, 4);
    EXPECT_FALSE(bench.Page->KNXEditPanel->isHidden());
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Caption, "Brimlet");

    // A bad interval in two selected rows: two boxes, 0 stored, the rest stored, panel stays.
    dialogs.Boxes.clear();
    bench.Page->KNX_MODBUS_Factor->setText("2");
    bench.Page->KNX_MODBUS_Interval->setText("86401");
    bench.Page->KNX_MODBUS_Comment->setText("edited");
    bench.Page->findChild<QPushButton*>("KNXEditOK")->click();
    ASSERT_EQ(dialogs.Boxes.size(), 2u);
    EXPECT_EQ(dialogs.Boxes[1].Caption, "INTERVAL ERROR");
    // The register box still holds the 100 typed before the refused OK, stored as 99.
    EXPECT_EQ(bench.Knx.Entries[0].MODBUSRegister, 99);
    EXPECT_EQ(bench.Knx.Entries[1].MODBUSInterval, 0);
    EXPECT_EQ(bench.Knx.Entries[1].Factor, 2.0);
    EXPECT_FALSE(bench.Page->KNXEditPanel->isHidden());
    bench.ExpectMirror();

    // Register 0 adjusts to 4x1 with a message; 65536 and 86400 are taken; good texts hide it.
    struct TCase {
        const char* Register;
        const char* Interval;
        int Stored;
        size_t Boxes;
    };
    for (const TCase& c : {TCase{"0", "0", 0, 1}, TCase{"65536", "86400", 65535, 0}}) {
        dialogs.Boxes.clear();
        // The panel was opened for rows 0 and 1, but OK writes to the rows selected at the moment
        // of the click, so this sends the edit to row 2.
        bench.Select({2});
        bench.Page->KNX_MODBUS_Register->setText(c.Register);
        bench.Page->KNX_MODBUS_Interval->setText(c.Interval);
        bench.Page->KNX_MODBUS_KNXGroup->setText("1.2.3");
        bench.Page->findChild<QPushButton*>("KNXEditOK")->click();
        EXPECT_EQ(dialogs.Boxes.size(), c.Boxes) << c.Register;
        EXPECT_EQ(bench.Knx.Entries[2].MODBUSRegister, c.Stored);
        // The first case leaves the panel open, and the second relies on that; only an OK without
        // a message hides it.
        EXPECT_EQ(bench.Page->KNXEditPanel->isHidden(), c.Boxes == 0);
    }
    EXPECT_EQ(bench.List().Cell(2, 0), "4x65536");
    EXPECT_EQ(bench.List().Cell(2, 3), "1.2.3");

    // A code outside the items shows no item; OK keeps the entry's code.
    bench.Knx.Entries[2].KNXDatatype = 40;
    bench.Page->Fill();
    bench.Select({2});
    bench.Command("Edit entry...");
    // With no item chosen the index is -1, which must not replace the stored code when OK is
    // clicked.
    EXPECT_EQ(bench.Page->KNX_MODBUS_KNXDatatype->currentIndex(), -1);
    bench.Page->findChild<QPushButton*>("KNXEditOK")->click();
    EXPECT_EQ(bench.Knx.Entries[2].KNXDatatype, 40);
}

TEST(KnxPage, UploadRefillsAndAnUnreachableDeviceGivesOneErrorBox)
{
    TScriptedDialogs dialogs;
    TKnxPageBench bench;
    bench.Entries({{0, 1, "old"}});
    // The fields follow the list's first seven columns, and the register counts from 1: the 3 in
    // the second record is shown as 4x3.
    bench.Sim.Data().Records = {"1,UINT16,0,0.0.1,BIT,READ,1", "3,FLOAT32,10,1.2.3,FLOAT32,WRITE,0.5"};
    UploadWithoutBox(dialogs, bench.Page->actKNXUpload);
    EXPECT_EQ(bench.Knx.EntryCount, 2);
    EXPECT_EQ(bench.List().Cell(1, 0), "4x3");
    bench.ExpectMirror();
    ExpectUploadLogged(bench);

    // The helper expects exactly one box in total, which holds because the upload above raised
    // none. The macro is needed as an ASSERT inside the helper ends only the helper.
    ASSERT_NO_FATAL_FAILURE(ExpectSilentUploadFails(bench, dialogs, bench.Page->actKNXUpload));
    // A failed upload keeps the two entries read before instead of leaving an empty table.
    EXPECT_EQ(bench.Knx.EntryCount, 2);
    bench.ExpectMirror();
}

TEST(KnxPage, LiveValuesShowRawAndDecodedRegisters)
{
    TKnxPageBench bench;
    // The first register is the high word: 0x0001 and 0x0002 make 0x00010002, which is 65536 + 2 =
    // 65538. Type 2 is signed, so 0xFFFF reads -1, and 0x3F800000 is 1 as a 32-bit float. Type 0
    // has no registers and keeps the question marks.
    const TLiveValueCase cases[] = {
        {1, {0x1234}, "0x1234,4660"},
        {2, {0xFFFF}, "0xFFFF,-1"},
        {3, {0x0001, 0x0002}, "0x00010002,65538"},
        {7, {0x3F80, 0x0000}, "0x3F800000,1"},
        {11, {0, 0, 0, 0}, "0x0000000000000000,0"},
        {12, {0, 0, 0, 0}, "0x0000000000000000,0"},
        {0, {}, "0x????,????"},
    };
    // The 7 is the value column, not the number of cases, which happens to be seven as well.
    ExpectLiveValues(bench, cases, 7, [](KNXConfigStruct& e, int reg, int type) {
        e.MODBUSRegister = reg;
        e.MODBUSDatatype = uint8_t(type);
    });

    // A raised flag skips the tick: nothing read, panel left as it is.
    bench.Gateway.Unit().SetRegister(0, 0x0001);
    // The device's register 0 now differs from the cell, so a tick that read in spite of the flag
    // would show 0x0001,1.
    UserActionActive = true;
    bench.Page->RefreshKNXValues();
    EXPECT_EQ(bench.List().Cell(0, 7), "0x1234,4660");
    // Lowered before the silent-device check, whose refreshes would otherwise be skipped as well.
    UserActionActive = false;

    // Once the device answers again, the helper expects 0x0001,1 in row 0, which relies on the
    // register value set above.
    ExpectSilentDeviceTick(bench, 7, "Error in communication with KNX converter", [&] { bench.Page->RefreshKNXValues(); });
}

TEST(KnxPage, TestModePromptWritesCheckedValuesOnly)
{
    TScriptedDialogs dialogs;
    TKnxPageBench bench;
    // With this set, "Edit entry..." asks for a value to write to the device instead of opening
    // the edit panel.
    bench.Host.TestMode = true;
    bench.Entries({{0, 1, "rw"}, {1, 1, "read"}, {2, 2, "w"}});
    // Code 1 is READ and code 2 also allows writing; row 0 keeps the default READ-WRITE.
    bench.Knx.Entries[1].KNXDirection = 1;
    bench.Knx.Entries[2].KNXDirection = 2;
    // All three registers start at 7, so a write to the READ entry would show as a changed middle
    // value.
    bench.Gateway.Unit().SetRegisters(0, std::vector<uint16_t>{7, 7, 7});
    bench.Select({0, 1, 2});

    // The READ entry is skipped.
    ASSERT_NO_FATAL_FAILURE(ExpectValuePromptRefusesBeforeWriting(bench, dialogs, bench.Page->KNXEditPanel, "12abc"));
    // Has to come second, because the refusal check expects the device's write log to be empty.
    // Writing 12 then gives 12, 7, 12.
    ExpectValuePromptWritesWritableEntries(bench, dialogs);
}
