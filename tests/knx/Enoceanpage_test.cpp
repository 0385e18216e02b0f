// The EnOcean gateway page's mapping list on a recording host against the simulated gateway:
// every command keeps row i equal to entry i, the editor's checks, the entry clipboard across
// gateways, the upload, and the live values and value writes of test mode.

#include "knx/Enoceanconverter.h"
#include "knx/ui/Knxpages.h"
#include "support/ScriptedDialogs.h"
#include "knx/Listpagebench.h"

#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Couples an EnOcean page with its converter, host and simulated gateway from the shared list
// bench. Tests write entries straight into the converter, call Fill to bring the page up to date,
// run commands by their menu caption and compare the list with the entries afterwards.
struct TEnoceanBench : TListPageBench<TENOCEANConverter, TENOCEANPage> {
    explicit TEnoceanBench(int16_t typeCode = 113) : TListPageBench(TAsciiFamily::EnOcean, typeCode) {}

    // Entries with the registers, datatypes and comments given, IDs 0x100 + i, then the page filled.
    void Entries(std::initializer_list<std::tuple<int, int, const char*>> rows)
    {
        // Every entry is made first: the converter refuses an entry behind one at the last register.
        Converter.EntryCount = 0;
        for (int i = 0; i < int(rows.size()); ++i)
            Converter.InitEntry(i);
        int i = 0;
        for (const auto& [reg, type, comment] : rows) {
            ENOCEANConfigStruct& e = Converter.Entries[size_t(i)];
            e.MODBUSRegister = uint16_t(reg);
            e.MODBUSDataType = uint8_t(type);
            e.ENOCEANID = uint32_t(0x100 + i);
            e.Comment = QString::fromLatin1(comment);
            ++i;
        }
        // The entries were changed behind the page's back, so the list is stale until this call;
        // tests that change Converter.Entries themselves have to do the same.
        Page->Fill();
    }
    void Select(std::initializer_list<int> rows) { TListPageBench::Select(Page->_ENOCEANList, rows); }
    std::vector<int> Selected() const { return SelectedRows(Page->_ENOCEANList); }
    void Command(const char* caption)
    {
        TListPageBench::Command(caption, "ENOCEANPopupMenu", [this] { Page->ShowPopupMenu(); });
    }
    TEntryList& List() { return Page->List(); }
    void Ok() { Page->findChild<QPushButton*>("ENOCEANEditOK")->click(); }
    // Compares by position, so it holds after sorting, inserting and deleting too. Registers
    // appear one-based behind 4x, and the stripe depends on the row alone. A failing ASSERT leaves
    // just this helper; the calling test goes on.
    void ExpectMirror()
    {
        ASSERT_EQ(List().RowCount(), Converter.EntryCount);
        for (int i = 0; i < Converter.EntryCount; ++i) {
            const ENOCEANConfigStruct& e = Converter.Entries[size_t(i)];
            EXPECT_EQ(List().Cell(i, 0), QStringLiteral("4x%1").arg(e.MODBUSRegister + 1)) << i;
            EXPECT_EQ(List().Cell(i, 1), TENOCEANConverter::ModbusDatatypeToStr(e.MODBUSDataType)) << i;
            EXPECT_EQ(List().Cell(i, 5), QString::asprintf("0x%08X", e.ENOCEANID)) << i;
            EXPECT_EQ(List().Cell(i, 6), e.Comment) << i;
            EXPECT_EQ(List().Stripe(i), i % 2 == 0) << i;
        }
    }
    QStringList Comments() const { return EntryComments(Converter.Entries, Converter.EntryCount); }
};

} // namespace

TEST(EnoceanPage, FillShowsSettingsAndTheFifteenColumns)
{
    struct TCase {
        int16_t Type;
        bool BaudShown;
    };
    for (const TCase& c : {TCase{14, false}, TCase{113, true}, TCase{114, false}}) {
        TEnoceanBench bench(c.Type);
        // isVisible is false for the children of a window that is not shown, so without this the
        // baud rate check would fail for type 113.
        bench.Page->show();
        bench.Converter.ModbusAddress = 9;
        bench.Converter.SetModbusBaudrate(19200);
        bench.Converter.SetModbusParity(1);
        bench.Converter.SetModbusTwoStopBits(1);
        bench.Entries({{0, 1, "a"}, {4, 7, "b"}});
        ENOCEANConfigStruct& e = bench.Converter.Entries[1];
        e.MODBUSFactor = 0.5;
        e.ENOCEANID = 0xDEADBEEF;
        e.ENOCEANRorgType = 0xF6;
        e.ENOCEANDataType = 1;
        e.ENOCEANInterpretation = 4;
        e.ENOCEANStart = 3;
        e.ENOCEANLength = 12;
        e.ENOCEANInScaleMin = -1.5;
        e.ENOCEANInScaleMax = 255;
        e.ENOCEANOutScaleMax = 100;
        e.ENOCEANEnumValue = -2;
        e.ENOCEANDirection = 2;
        bench.Page->Fill();
        EXPECT_EQ(bench.Page->ModbusCombo(TModbusKind::Adr)->currentText(), "9");
        EXPECT_EQ(bench.Page->ModbusCombo(TModbusKind::Br)->isVisible(), c.BaudShown) << c.Type;
        EXPECT_EQ(bench.Page->ModbusLabel(TModbusKind::Br)->isVisible(), c.BaudShown) << c.Type;
        if (c.BaudShown) {
            EXPECT_EQ(bench.Page->ModbusCombo(TModbusKind::Br)->currentText(), "19200");
        }
        EXPECT_EQ(bench.Page->ModbusCombo(TModbusKind::Pa)->currentText(), "EVEN");
        EXPECT_EQ(bench.Page->ModbusCombo(TModbusKind::St)->currentText(), "2 stopbits");
        EXPECT_TRUE(bench.Page->ENOCEANEditPanel->isHidden());
        bench.ExpectMirror();
        EXPECT_EQ(bench.List().Texts(1), (QStringList{"4x5", "FLOAT32", "0", "0.5", "????", "0xDEADBEEF", "b", "RPS", "BIT",
                                                      "ENUMTOGGLE", "3:12", "I:-1.5:255", "O:0:100", "ENUM:-2", "WRITE"}));
        ExpectRegisterCellColours(bench.List());
    }
}

TEST(EnoceanPage, ListCommandsKeepRowsEqualToEntries)
{
    TScriptedDialogs dialogs;
    TEnoceanBench bench;

    // Empty table: the commands on a selection change nothing, Add makes entry 0 at 4x1.
    bench.Entries({});
    for (const char* command : {"Renumber MODBUS registers", "Delete selected entries", "Copy entry..."})
        bench.Command(command);
    dialogs.EnterText("0x1");
    bench.Command("Set ENOCEAN IDs...");
    EXPECT_EQ(bench.Converter.EntryCount, 0);
    bench.Command("Add entry...");
    EXPECT_EQ(bench.List().Cell(0, 0), "4x1");
    EXPECT_EQ(bench.List().Cell(0, 3), "1");
    bench.ExpectMirror();

    // Insert behind rows 1 and 3 of five: seven entries, the new ones at 2 and 5.
    InsertBehindRowsOneAndThree(bench);
    // The new entry at 2 has pushed the old third entry to index 3, where it is expected with
    // register 2.
    EXPECT_EQ(bench.Converter.Entries[3].MODBUSRegister, 2);
    EXPECT_TRUE(bench.Selected().empty());
    bench.ExpectMirror();

    // Copy of a UINT32 at 0: at the end, behind its source's registers; selection kept.
    bench.Entries({{0, 3, "u32"}, {2, 1, "x"}});
    bench.Select({0});
    bench.Command("Copy entry...");
    ASSERT_EQ(bench.Converter.EntryCount, 3);
    // The UINT32 at register 0 takes registers 0 and 1, so its copy goes to 2, shown as 4x3,
    // although row 1 already has that register.
    EXPECT_EQ(bench.List().Cell(2, 0), "4x3");
    EXPECT_EQ(bench.List().Cell(2, 6), "u32");
    EXPECT_EQ(bench.Selected(), std::vector<int>{0});
    bench.ExpectMirror();

    // Renumber over an ERR entry: the next selected entry gets the same register.
    bench.Entries({{7, 3, "a"}, {30, 0, "err"}, {40, 1, "c"}, {50, 1, "d"}});
    bench.Select({0, 1, 2});
    bench.Command("Renumber MODBUS registers");
    // The UINT32 at 7 takes two registers, so the ERR entry gets 9. ERR itself takes none, so the
    // entry after it gets 9 too. Row 3 is not selected and keeps 50.
    EXPECT_EQ(bench.Converter.Entries[1].MODBUSRegister, 9);
    EXPECT_EQ(bench.Converter.Entries[2].MODBUSRegister, 9);
    EXPECT_EQ(bench.Converter.Entries[3].MODBUSRegister, 50);
    bench.ExpectMirror();

    // Set IDs: hexadecimal in every spelling; cell 5 rewritten.
    for (const char* text : {"0x0000ABCD", "$ABCD", "xabcd", "43981"}) {
        bench.Select({0, 3});
        dialogs.EnterText(text);
        bench.Command("Set ENOCEAN IDs...");
        EXPECT_EQ(bench.Converter.Entries[3].ENOCEANID, 0xABCDu) << text;
    }
    // Rows 0 and 3 are still selected from the loop's last pass. The largest ID has to come
    // through as an unsigned 32-bit number.
    dialogs.EnterText("0xFFFFFFFF");
    bench.Command("Set ENOCEAN IDs...");
    EXPECT_EQ(bench.List().Cell(0, 5), "0xFFFFFFFF");
    bench.ExpectMirror();

    // Sort keys 2, 2, 1: third, second, first; stripes and selection stay.
    bench.Entries({{2, 1, "first"}, {2, 1, "second"}, {1, 1, "third"}});
    // Equal keys come out in reverse here: a stable sort would give third, first, second.
    // Exchanging the sort for a stable one would break this expectation.
    ExpectRegisterSort(bench, dialogs, 0, {"first", "second", "third"}, {"third", "second", "first"});
    bench.ExpectMirror();

    // Sort by ID (unsigned), then start bit.
    bench.Converter.Entries[0].ENOCEANID = 0x80000000;
    bench.Converter.Entries[1].ENOCEANID = 5;
    bench.Converter.Entries[1].ENOCEANStart = 9;
    bench.Converter.Entries[2].ENOCEANID = 5;
    bench.Converter.Entries[2].ENOCEANStart = 1;
    bench.Page->Fill();
    // The answer has to be queued before the command, because the confirmation box comes up while
    // the command runs.
    dialogs.Answer(TMsgResult::Yes);
    bench.Command("Sort ENOCEAN IDs");
    EXPECT_EQ(bench.Comments(), (QStringList{"first", "second", "third"}));
    EXPECT_EQ(dialogs.Boxes.back().Caption, "SORT LIST ENOCEAN IDS");
    bench.ExpectMirror();

    // Delete, then clear (No, then Yes).
    bench.Select({1});
    bench.Command("Delete selected entries");
    EXPECT_EQ(bench.Comments(), (QStringList{"first", "third"}));
    bench.ExpectMirror();
    dialogs.Answer(TMsgResult::No);
    bench.Command("Clear complete list");
    EXPECT_EQ(bench.Converter.EntryCount, 2);
    EXPECT_EQ(dialogs.Boxes.back().Text, "Do you really want to delete the complete ENOCEAN configuration in the list ?");
    dialogs.Answer(TMsgResult::Yes);
    bench.Command("Clear complete list");
    EXPECT_EQ(bench.Converter.EntryCount, 0);
    bench.ExpectMirror();
}

TEST(EnoceanPage, FindCommandsSelectMatchesOrChangeNothing)
{
    TScriptedDialogs dialogs;
    TEnoceanBench bench;
    bench.Entries({{0, 3, "no comment"}, {0, 1, "other"}, {5, 0, "no comment"}});
    bench.Converter.Entries[1].ENOCEANID = 0;
    bench.Converter.Entries[2].ENOCEANID = 0;
    bench.Page->Fill();
    // The cases run in order on one list, and input that cannot be searched keeps the selection of
    // the case before: 0, 65537 and abc for registers, an empty text and zz for IDs. A valid
    // search without a match, such as 6 or NO, clears it. The text 2 means register 1, the second
    // half of the UINT32 at 0. The ERR entry at register 5 takes no register, so 6 does not find
    // it.
    const TFindCase cases[] = {
        {"Find MODBUS register", "2", {0}},
        {"Find MODBUS register", "0", {0}},
        {"Find MODBUS register", "65537", {0}},
        {"Find MODBUS register", "6", {}},
        {"Find MODBUS register", "1", {0, 1}},
        {"Find MODBUS register", "abc", {0, 1}},
        {"Find ENOCEAN ID", "0", {1, 2}},
        {"Find ENOCEAN ID", "0x100", {0}},
        {"Find ENOCEAN ID", "", {0}},
        {"Find ENOCEAN ID", "zz", {0}},
        {"Find comment", "no", {0, 2}},
        {"Find comment", "NO", {}},
    };
    ExpectFindCases(bench, dialogs, cases);
    // abc and zz reached the error box with the conversion's text; nothing else was shown.
    ASSERT_EQ(dialogs.Boxes.size(), 2u);
    EXPECT_TRUE(dialogs.Boxes[0].Text.contains("abc"));
    EXPECT_TRUE(dialogs.Boxes[1].Text.contains("zz"));
    // Index 6 is the seventh case, the first search for an ID.
    EXPECT_EQ(dialogs.InputBoxes.at(6).Caption, "Search for ENOCEAN ID");
}

TEST(EnoceanPage, ClipboardTakesOnlyItsOwnListAndRespectsTheTableEnds)
{
    TScriptedDialogs dialogs;
    TEnoceanBench source;
    source.Entries({{40, 3, "p"}, {42, 1, "q"}});
    source.Select({0, 1});
    source.Command("Copy to clipboard");
    EXPECT_EQ(ListClipboardKind, ListClipboardEnOcean);

    // Into another gateway: registers continue behind its last entry, the rest as copied.
    TEnoceanBench target(14);
    target.Entries({{10, 3, "t"}});
    target.Command("Paste from clipboard");
    ASSERT_EQ(target.Converter.EntryCount, 3);
    // The target's UINT32 at 10 ends at 11, so p goes to 12 and, being a UINT32 itself, puts q at
    // 14. IDs are copied unchanged; 0x101 is q's.
    EXPECT_EQ(target.Converter.Entries[1].MODBUSRegister, 12);
    EXPECT_EQ(target.Converter.Entries[2].MODBUSRegister, 14);
    EXPECT_EQ(target.Converter.Entries[2].ENOCEANID, 0x101u);
    target.ExpectMirror();

    // A copy made on the KNX page disables the paste.
    TListPageBench<TKNXConverter, TKNXPage> knx(TAsciiFamily::Knx, 111);
    knx.Converter.InitEntry(0);
    knx.Page->Fill();
    TListPageBench<TKNXConverter, TKNXPage>::Select(knx.Page->_KNXList, {0});
    knx.Command("Copy to clipboard", "KNXPopupMenu", [&] { knx.Page->ShowPopupMenu(); });
    EXPECT_EQ(ListClipboardKind, ListClipboardKnx);
    target.Command("Paste from clipboard");
    EXPECT_EQ(target.Converter.EntryCount, 3);

    // Five clipboard entries into 98: two fit, without a message.
    ListClipboardKind = ListClipboardEnOcean;
    EnOceanTableClipboard->EntryCount = 0;
    for (int i = 0; i < 5; ++i)
        EnOceanTableClipboard->InitEntry(i);
    target.Converter.EntryCount = 0;
    for (int i = 0; i < 98; ++i)
        target.Converter.InitEntry(i);
    target.Page->Fill();
    target.Command("Paste from clipboard");
    EXPECT_EQ(target.Converter.EntryCount, 100);
    target.ExpectMirror();

    // A full table takes nothing, without a message.
    RunEntryMakingCommands(target);
    EXPECT_EQ(target.Converter.EntryCount, 100);
    target.ExpectMirror();
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST(EnoceanPage, CommandsStopWithOneMessageAtTheLastRegister)
{
    TScriptedDialogs dialogs;
    struct TCase {
        const char* Command;
        std::vector<int> Selected;
        int Entries; // after the command
    };
    const TCase cases[] = {
        {"Copy entry...", {0}, 3},
        {"Add entry...", {}, 3},
        {"Insert entry...", {2}, 3},
        {"Renumber MODBUS registers", {0, 1, 2}, 3},
        {"Paste from clipboard", {}, 3},
    };
    TEnoceanBench bench;
    // The paste case needs an entry in the clipboard, so one is copied before the loop replaces
    // the table.
    bench.Entries({{1, 1, "x"}});
    bench.Select({0});
    bench.Command("Copy to clipboard");
    for (const TCase& c : cases) {
        // The UINT32 at 65534 takes the last two registers, and the last entry sits at 65535.
        // Copying row 0, adding, inserting behind row 2 and pasting would each need register
        // 65536, and renumbering would need it for row 1.
        bench.Entries({{65534, 3, "top"}, {10, 1, "b"}, {65535, 1, "c"}});
        // The bench's own Select takes a braced list and hides the base version; the case holds a
        // vector, so the base version is named in full.
        TListPageBench<TENOCEANConverter, TENOCEANPage>::Select(bench.Page->_ENOCEANList, c.Selected);
        dialogs.Boxes.clear();
        bench.Command(c.Command);
        ASSERT_EQ(dialogs.Boxes.size(), 1u) << c.Command;
        EXPECT_EQ(dialogs.Boxes[0].Caption, "REGISTER ERROR");
        EXPECT_EQ(bench.Converter.EntryCount, c.Entries) << c.Command;
        // Renumbering has to check the next register before it stores it: 65534 + 2 cut to 16 bits
        // would put 0 here.
        EXPECT_EQ(bench.Converter.Entries[1].MODBUSRegister, 10) << c.Command;
        EXPECT_EQ(bench.Converter.Entries[2].MODBUSRegister, 65535) << c.Command;
        bench.ExpectMirror();
    }
}

TEST(EnoceanPage, EditorLoadsTheLastSelectedAndChecksBeforeItStores)
{
    TScriptedDialogs dialogs;
    TEnoceanBench bench;
    bench.Entries({{0, 1, "a"}, {4, 3, "b"}, {9, 1, "c"}});
    bench.Converter.Entries[2].ENOCEANRorgType = 0xD2;
    bench.Converter.Entries[2].ENOCEANInterpretation = 5;
    bench.Page->Fill();
    bench.Select({0, 1, 2});
    bench.Command("Edit entry...");
    TENOCEANPage& page = *bench.Page;
    ASSERT_FALSE(page.ENOCEANEditPanel->isHidden());
    // The panel is filled from the last selected entry, row 2: register 9 shows as 10, and the ID
    // is 0x102.
    EXPECT_EQ(page.ENOCEAN_MODBUS_Register->text(), "10");
    EXPECT_EQ(page.ENOCEAN_MODBUS_EO_ID->text(), "0x00000102");
    EXPECT_EQ(page.ENOCEAN_MODBUS_ENOCEANRorgType->currentText(), "VLD");
    EXPECT_EQ(page.ENOCEAN_MODBUS_ENOCEANInterpretation->currentText(), "IF_ENUM_INCREMENT");

    // OK writes the same register, ID and comment into all three and hides the panel.
    page.ENOCEAN_MODBUS_Register->setText("21");
    page.ENOCEAN_MODBUS_EO_ID->setText("$FF");
    page.ENOCEAN_MODBUS_Comment->setText("same");
    page.ENOCEAN_MODBUS_ENOCEANRorgType->setCurrentIndex(0);
    bench.Ok();
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_TRUE(page.ENOCEANEditPanel->isHidden());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bench.Converter.Entries[size_t(i)].MODBUSRegister, 20);
        EXPECT_EQ(bench.Converter.Entries[size_t(i)].ENOCEANID, 0xFFu);
        // The first item of the type list, chosen above, is stored as 0xFFFF.
        EXPECT_EQ(bench.Converter.Entries[size_t(i)].ENOCEANRorgType, 0xFFFF);
        EXPECT_EQ(bench.Converter.Entries[size_t(i)].Comment, "same");
    }
    bench.ExpectMirror();

    // A bad factor or scale: the error box, nothing stored, the panel stays.
    for (QLineEdit* field : {page.ENOCEAN_MODBUS_Factor, page.ENOCEAN_MODBUS_EOOutScaleMax}) {
        bench.Select({0, 1});
        bench.Command("Edit entry...");
        dialogs.Boxes.clear();
        page.ENOCEAN_MODBUS_Register->setText("100");
        page.ENOCEAN_MODBUS_Comment->setText("changed");
        field->setText("x1");
        bench.Ok();
        EXPECT_EQ(bench.Converter.Entries[0].MODBUSRegister, 20);
        EXPECT_EQ(bench.Converter.Entries[1].Comment, "same");
        EXPECT_FALSE(page.ENOCEANEditPanel->isHidden());
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Caption, "Brimlet");
        // The panel is still open with the bad text in it, so a number is put back before the next
        // pass.
        field->setText("1");
    }

    // Corrections: one box per field and row, the adjusted value stored, the panel stays; a
    // 16-bit field keeps its value when the number does not fit.
    struct TCase {
        QLineEdit* Field;
        const char* Text;
        const char* Caption;
        // Reads back the field under test; 64 bits hold the signed enum value as well as the
        // unsigned fields.
        std::function<int64_t(const ENOCEANConfigStruct&)> Stored;
        int64_t Expected;
    };
    // There are two outcomes. Text that is no number, or a number outside the field's range, is
    // corrected to 0. A number that passes the range but does not fit 16 bits is not stored, and
    // the entry keeps its 33. So an interval of 86401 ends as 0, while the smaller 70000 leaves
    // 33.
    const TCase cases[] = {
        {page.ENOCEAN_MODBUS_Register, "", "REGISTER ERROR", [](auto& e) { return e.MODBUSRegister; }, 0},
        {page.ENOCEAN_MODBUS_Interval, "-1", "INTERVAL ERROR", [](auto& e) { return e.MODBUSInterval; }, 0},
        {page.ENOCEAN_MODBUS_Interval, "86401", "INTERVAL ERROR", [](auto& e) { return e.MODBUSInterval; }, 0},
        {page.ENOCEAN_MODBUS_Interval, "70000", "INTERVAL ERROR", [](auto& e) { return e.MODBUSInterval; }, 33},
        {page.ENOCEAN_MODBUS_ENOCEANStartBit, "x", "ENOCEAN START ERROR", [](auto& e) { return e.ENOCEANStart; }, 0},
        {page.ENOCEAN_MODBUS_ENOCEANStartBit, "65536", "ENOCEAN START ERROR", [](auto& e) { return e.ENOCEANStart; }, 33},
        {page.ENOCEAN_MODBUS_ENOCEANBitCount, "-4", "ENOCEAN BIT COUNT ERROR", [](auto& e) { return e.ENOCEANLength; }, 0},
        {page.ENOCEAN_MODBUS_ENOCEANBitCount, "99999", "ENOCEAN BIT COUNT ERROR", [](auto& e) { return e.ENOCEANLength; }, 33},
        {page.ENOCEAN_MODBUS_EOEnumValue, "", "ENOCEAN ENUM VALUE ERROR", [](auto& e) { return e.ENOCEANEnumValue; }, 0},
    };
    for (const TCase& c : cases) {
        for (int i : {0, 1}) {
            ENOCEANConfigStruct& e = bench.Converter.Entries[size_t(i)];
            // 33 is none of the corrected values, so a field that was left alone can be told from
            // one set to 0.
            e.MODBUSInterval = e.ENOCEANStart = e.ENOCEANLength = 33;
        }
        bench.Page->Fill();
        bench.Select({0, 1});
        bench.Command("Edit entry...");
        dialogs.Boxes.clear();
        c.Field->setText(c.Text);
        bench.Ok();
        ASSERT_EQ(dialogs.Boxes.size(), 2u) << c.Caption << " " << c.Text;
        EXPECT_EQ(dialogs.Boxes[1].Caption, c.Caption) << c.Text;
        // An expected 33 also marks the cases where the number does not fit, which have a text of
        // their own.
        if (c.Expected == 33) {
            EXPECT_EQ(dialogs.Boxes[1].Text, "Value has to be between 0 and 65535!");
        }
        EXPECT_EQ(c.Stored(bench.Converter.Entries[0]), c.Expected) << c.Caption << " " << c.Text;
        EXPECT_EQ(c.Stored(bench.Converter.Entries[1]), c.Expected) << c.Caption << " " << c.Text;
        EXPECT_FALSE(page.ENOCEANEditPanel->isHidden());
        bench.ExpectMirror();
    }
    EXPECT_EQ(bench.List().Cell(0, 13), "ENUM:0");

    // Codes outside the items show no item; OK keeps the entry's codes.
    bench.Converter.Entries[2].ENOCEANInterpretation = 40;
    bench.Converter.Entries[2].ENOCEANRorgType = 0x42;
    bench.Converter.Entries[2].MODBUSDataType = 99;
    bench.Page->Fill();
    bench.Select({2});
    bench.Command("Edit entry...");
    // An index of -1 means that the code has no item. OK must then leave the entry's code as it is
    // and store nothing derived from the -1.
    EXPECT_EQ(page.ENOCEAN_MODBUS_ENOCEANInterpretation->currentIndex(), -1);
    EXPECT_EQ(page.ENOCEAN_MODBUS_ENOCEANRorgType->currentIndex(), -1);
    bench.Ok();
    EXPECT_EQ(bench.Converter.Entries[2].ENOCEANInterpretation, 40);
    EXPECT_EQ(bench.Converter.Entries[2].ENOCEANRorgType, 0x42);
    EXPECT_EQ(bench.Converter.Entries[2].MODBUSDataType, 99);

    // Cancel stores nothing.
    bench.Command("Edit entry...");
    page.ENOCEAN_MODBUS_Comment->setText("cancelled");
    page.findChild<QPushButton*>("ENOCEANEditCANCEL")->click();
    EXPECT_TRUE(page.ENOCEANEditPanel->isHidden());
    EXPECT_EQ(bench.Converter.Entries[2].Comment, "same");
}

TEST(EnoceanPage, UploadRefillsAndAnUnreachableDeviceGivesOneErrorBox)
{
    TScriptedDialogs dialogs;
    TEnoceanBench bench;
    bench.Entries({{0, 1, "old"}});
    bench.Sim.Data().Records = {"1,UINT16,0,1,0x00000001,4BS,0:8,0:0,0:0,UINT,VALUE:1,READ",
                                "3,FLOAT32,10,1.5,0x0000ABCD,RPS,1:7,0:255,0:100,BIT,TOGGLE:0,W"};
    UploadWithoutBox(dialogs, bench.Page->actENOCEANUpload);
    ASSERT_EQ(bench.Converter.EntryCount, 2);
    EXPECT_EQ(bench.List().Cell(1, 0), "4x3");
    EXPECT_EQ(bench.List().Cell(1, 5), "0x0000ABCD");
    bench.ExpectMirror();
    ExpectUploadLogged(bench);

    // The macro ends this test if the helper failed fatally, because the next line indexes into
    // the host's lines.
    ASSERT_NO_FATAL_FAILURE(ExpectSilentUploadFails(bench, dialogs, bench.Page->actENOCEANUpload));
    EXPECT_TRUE(bench.Host.Lines.Lines[0].startsWith("Uploading configuration"));
    EXPECT_FALSE(bench.Converter.IsOpen());
    // The failed upload leaves the two entries of the successful one in place.
    EXPECT_EQ(bench.Converter.EntryCount, 2);
    bench.ExpectMirror();
}

TEST(EnoceanPage, LiveValuesShowRawAndDecodedRegisters)
{
    TEnoceanBench bench;
    // UINT32 and FLOAT32 take the high word first: 1 and 2 give 0x00010002, which is 65538, and
    // 0x3F80 with 0 is the float 1. Types 11 and 12 show zeros although their registers hold data,
    // and type 0 has no registers and shows question marks.
    const TLiveValueCase cases[] = {
        {1, {0x1234}, "0x1234,4660"},
        {2, {0xFFFF}, "0xFFFF,-1"},
        {3, {0x0001, 0x0002}, "0x00010002,65538"},
        {7, {0x3F80, 0x0000}, "0x3F800000,1"},
        {11, {1, 2, 3, 4}, "0x0000000000000000,0"},
        {12, {0x4142, 0, 0, 0}, "0x0000000000000000,0"},
        {0, {}, "0x????,????"},
    };
    ExpectLiveValues(bench, cases, 4, [](ENOCEANConfigStruct& e, int reg, int type) {
        e.MODBUSRegister = uint16_t(reg);
        e.MODBUSDataType = uint8_t(type);
    });

    // A raised flag skips the tick: nothing read, the editor left open.
    bench.Gateway.Unit().SetRegister(0, 0x0001);
    bench.Select({0});
    bench.Command("Edit entry...");
    // The flag is global, and a tick returns without reading while it is set. It has to be lowered
    // by hand below, or the later ticks would be skipped too.
    UserActionActive = true;
    bench.Page->RefreshENOCEANValues();
    EXPECT_EQ(bench.List().Cell(0, 4), "0x1234,4660");
    EXPECT_FALSE(bench.Page->ENOCEANEditPanel->isHidden());
    UserActionActive = false;
    bench.Page->RefreshENOCEANValues();
    EXPECT_TRUE(bench.Page->ENOCEANEditPanel->isHidden());
    EXPECT_FALSE(UserActionActive);

    ExpectSilentDeviceTick(bench, 4, "Error in communication with ENOCEAN converter", [&] { bench.Page->RefreshENOCEANValues(); });

    // An empty table opens, closes and changes nothing.
    bench.Entries({});
    bench.Page->RefreshENOCEANValues();
    EXPECT_EQ(bench.List().RowCount(), 0);
}

TEST(EnoceanPage, TestModePromptWritesCheckedValuesOnly)
{
    TScriptedDialogs dialogs;
    TEnoceanBench bench;
    bench.Host.TestMode = true;
    bench.Entries({{0, 1, "w"}, {1, 1, "read"}, {2, 2, "w2"}});
    // Rows 0 and 2 become WRITE; row 1 keeps the READ of a new entry and must be passed over
    // although it is selected.
    bench.Converter.Entries[0].ENOCEANDirection = 2;
    bench.Converter.Entries[2].ENOCEANDirection = 2;
    // A 7 in each register lets a wrong or early write show.
    bench.Gateway.Unit().SetRegisters(0, std::vector<uint16_t>{7, 7, 7});
    bench.Select({0, 1, 2});

    // The prompt raises no action flag; the READ entry is skipped.
    ASSERT_NO_FATAL_FAILURE(ExpectValuePromptRefusesBeforeWriting(bench, dialogs, bench.Page->ENOCEANEditPanel, "-40000"));
    ExpectValuePromptWritesWritableEntries(bench, dialogs);
}
