// The KNX Modbus-master gateway page's two lists on a recording host against the simulated
// gateway: every command keeps both lists equal to their tables, the shared editor in both modes,
// the clipboard across gateways and lists, the upload and the test-mode write.

#include "knx/Knxmbmasterconverter.h"
#include "knx/ui/Knxpages.h"
#include "support/ScriptedDialogs.h"
#include "knx/Listpagebench.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Joins one converter and one page with its two lists. The helpers that set up entries write
// straight into the converter's tables and then fill the page, because the lists do not follow
// such changes by themselves. Commands go through the popup menus by caption, and ExpectMirror
// then compares both lists with their tables cell by cell.
struct TMasterBench : TListPageBench<TKNXMBMASTERConverter, TKNXMBMASTERPage> {
    TMasterBench() : TListPageBench(TAsciiFamily::KnxMbMaster, 18) {}

    TKNXMBMASTERConverter& M() { return Converter; }
    // Mapping entries with the registers, datatypes and comments given (groups 0.0.i), then the
    // page filled.
    void Entries(std::initializer_list<std::tuple<int, int, const char*>> rows)
    {
        SetKnxMappingEntries(M().KnxEntries, M().KnxEntryCount, [this](int i) { M().InitKnxEntry(i); }, rows);
        Page->Fill();
    }
    // Poll entries with the unit IDs and comments given.
    void Polls(std::initializer_list<std::pair<int, const char*>> rows)
    {
        // Starting from 0 lets the InitPollEntry calls build the count up again, so no entries of
        // an earlier set remain. An empty list of rows therefore empties the table.
        M().PollEntryCount = 0;
        int i = 0;
        for (const auto& [unit, comment] : rows) {
            M().InitPollEntry(i);
            M().PollEntries[size_t(i)].UnitID = unit;
            M().PollEntries[size_t(i)].Comment = QString::fromLatin1(comment);
            ++i;
        }
        Page->Fill();
    }
    void Select(std::initializer_list<int> rows) { TListPageBench::Select(Page->_KNX_MBMASTERList, rows); }
    void SelectPolls(std::initializer_list<int> rows) { TListPageBench::Select(Page->_KNX_MBMASTERPollList, rows); }
    std::vector<int> Selected() const { return SelectedRows(Page->_KNX_MBMASTERList); }
    std::vector<int> SelectedPolls() const { return SelectedRows(Page->_KNX_MBMASTERPollList); }
    void Command(const char* caption)
    {
        TListPageBench::Command(caption, "KNX_MBMASTER_PopupMenu", [this] { Page->ShowPopupMenu(); });
    }
    void PollCommand(const char* caption)
    {
        TListPageBench::Command(caption, "KNX_MBMASTER_PopupMenuPoll", [this] { Page->ShowPollPopupMenu(); });
    }
    // The button is found by its object name. findChild returns null for an unknown name, so a
    // renamed button would break each test that presses OK.
    void Ok() { Page->findChild<QPushButton*>("KNX_MBMASTEREditOK")->click(); }
    // Checks both lists even when a command touched only one, so a side effect on the other list
    // shows up. A failed ASSERT leaves only this helper, and the calling test goes on.
    void ExpectMirror()
    {
        TEntryList& knx = Page->MappingList();
        ASSERT_EQ(knx.RowCount(), M().KnxEntryCount);
        for (int i = 0; i < M().KnxEntryCount; ++i) {
            const KNXMBMASTERConfigStruct& e = M().KnxEntries[size_t(i)];
            // This is the column order that the tests rely on when they read single cells: 0 is
            // the group, 5 the unit ID and 6 the register. The register is held from 0 and shown
            // from 1.
            EXPECT_EQ(knx.Texts(i), (QStringList{TKNXConverter::GroupAddressToStr(e.KNXGroup), TKNXConverter::KnxDatatypeToStr(e.KNXDatatype),
                                                 TKNXConverter::KnxDirectionToStr(e.KNXDirection), ReportFloatText(e.KNXDelta),
                                                 QString::number(e.KNXInterval), QString::number(e.MODBUSUnitID),
                                                 QString::number(e.MODBUSRegister + 1),
                                                 TKNXMBMASTERConverter::ModbusDatatypeToStr(e.MODBUSDatatype),
                                                 ReportFloatText(e.Factor), e.Comment}))
                << i;
            // The stripes follow the row position and not the entry, so deleting, inserting or
            // moving rows has to set them again, with row 0 always striped.
            EXPECT_EQ(knx.Stripe(i), i % 2 == 0) << i;
        }
        TEntryList& polls = Page->PollList();
        ASSERT_EQ(polls.RowCount(), M().PollEntryCount);
        for (int i = 0; i < M().PollEntryCount; ++i) {
            const KNXMBMASTERPollConfigStruct& e = M().PollEntries[size_t(i)];
            // Here column 0 is the unit ID, 1 the trigger and 3 the start, which is also shown one
            // higher than it is held.
            EXPECT_EQ(polls.Texts(i), (QStringList{QString::number(e.UnitID), TKNXMBMASTERConverter::TriggerToStr(e.Trigger),
                                                   TKNXMBMASTERConverter::CommandToStr(e.Command), QString::number(e.Start + 1),
                                                   QString::number(e.Length), QString::number(e.Timeout),
                                                   QString::number(e.Repeats), QString::number(e.Pause), e.Comment}))
                << i;
            EXPECT_EQ(polls.Stripe(i), i % 2 == 0) << i;
        }
    }
    QStringList Comments() const { return EntryComments(Converter.KnxEntries, Converter.KnxEntryCount); }
    QStringList PollComments() const { return EntryComments(Converter.PollEntries, Converter.PollEntryCount); }
};

} // namespace

TEST(KnxMbMasterPage, NewGatewayShowsDefaultsAndAddGivesTheDefaultRows)
{
    // Declared before the bench, so the scripted answers are in place as long as the page exists
    // and no real message box can stop the test.
    TScriptedDialogs dialogs;
    TMasterBench bench;
    bench.Page->Fill();
    EXPECT_EQ(bench.Page->ModbusCombo(TModbusKind::Adr)->currentText(), "255");
    EXPECT_EQ(bench.Page->ModbusCombo(TModbusKind::Pa)->currentText(), "NONE");
    EXPECT_EQ(bench.Page->ModbusCombo(TModbusKind::St)->currentText(), "1 stopbit");
    EXPECT_EQ(bench.Page->tbKNX_MBMASTERAddress->text(), "15.15.255");
    EXPECT_EQ(bench.Page->MappingList().RowCount(), 0);
    EXPECT_EQ(bench.Page->PollList().RowCount(), 0);
    // The page itself is not shown in this test, so isVisible would be false for the panel in
    // either case. isHidden tells whether the panel was hidden on its own account.
    EXPECT_TRUE(bench.Page->KNX_MBMASTEREditPanel->isHidden());
    EXPECT_GE(bench.Page->_KNX_MBMASTERList->minimumHeight(), 50);
    EXPECT_GE(bench.Page->_KNX_MBMASTERPollList->minimumHeight(), 50);

    bench.Command("Add entry...");
    EXPECT_EQ(bench.Page->MappingList().Texts(0), (QStringList{"0.0.0", "BIT", "READ-WRITE", "0.1", "60", "0", "1", "UINT16", "1", "no comment"}));
    bench.Command("Add entry...");
    EXPECT_EQ(bench.Page->MappingList().Cell(1, 0), "0.0.1");
    EXPECT_EQ(bench.Page->MappingList().Cell(1, 6), "2");
    // The second entry starts at register 1. As a FLOAT32 it takes registers 1 and 2, so the next
    // entry starts at 3, shown as 4. The table is changed directly, so the page must be filled
    // before the next command.
    bench.M().KnxEntries[1].MODBUSDatatype = 8; // FLOAT32
    bench.Page->Fill();
    bench.Command("Add entry...");
    EXPECT_EQ(bench.Page->MappingList().Cell(2, 6), "4");
    bench.PollCommand("Add entry...");
    EXPECT_EQ(bench.Page->PollList().Texts(0),
              (QStringList{"1", "Cyclic", "3:Read Multiple Holding Registers", "1", "1", "1000", "1", "0", "no comment"}));
    bench.M().PollEntries[0].UnitID = 7;
    bench.Page->Fill();
    bench.PollCommand("Add entry...");
    // A new poll entry takes the unit ID of the last one, here 7, and not the default 1.
    EXPECT_EQ(bench.Page->PollList().Cell(1, 0), "7");
    bench.ExpectMirror();

    // The 129th entry of either list is not made, without a message.
    for (int i = bench.M().KnxEntryCount; i < 128; ++i)
        bench.M().InitKnxEntry(i);
    for (int i = bench.M().PollEntryCount; i < 128; ++i)
        bench.M().InitPollEntry(i);
    bench.Page->Fill();
    // Insert and copy work from selected rows. Without a selection they would have nothing to do,
    // and the limit of 128 would not be reached.
    bench.Select({0});
    bench.SelectPolls({0});
    for (const char* command : {"Add entry...", "Insert entry...", "Copy entry..."}) {
        bench.Command(command);
        bench.PollCommand(command);
    }
    EXPECT_EQ(bench.M().KnxEntryCount, 128);
    EXPECT_EQ(bench.M().PollEntryCount, 128);
    EXPECT_TRUE(dialogs.Boxes.empty());
    bench.ExpectMirror();
}

TEST(KnxMbMasterPage, MappingCommandsKeepRowsEqualToEntries)
{
    TScriptedDialogs dialogs;
    TMasterBench bench;
    // This one poll entry stays untouched by the mapping commands and must still be there after
    // the mapping list is cleared at the end.
    bench.Polls({{3, "p"}});

    // Insert after row 2 of 5: the new row 3 behind row 2's registers with its group + 1.
    bench.Entries({{0, 2, "e0"}, {1, 2, "e1"}, {2, 4, "e2"}, {4, 2, "e3"}, {5, 2, "e4"}});
    bench.Select({2});
    bench.Command("Insert entry...");
    EXPECT_EQ(bench.Comments(), (QStringList{"e0", "e1", "e2", "no comment", "e3", "e4"}));
    // Row 2 is a UINT32 at register 2 and takes 2 and 3, so the new entry starts at 4. Its group
    // is 2 + 1 = 3.
    EXPECT_EQ(bench.M().KnxEntries[3].MODBUSRegister, 4);
    EXPECT_EQ(bench.M().KnxEntries[3].KNXGroup, 3);
    // Insert fills the page anew and so loses the selection. Copy, tested next, keeps it.
    EXPECT_TRUE(bench.Selected().empty());
    bench.ExpectMirror();

    // Copy of two rows: at the end, behind their sources' registers, groups + 1; selection stays.
    bench.Entries({{0, 4, "a"}, {10, 2, "b"}, {20, 2, "c"}});
    bench.Select({0, 2});
    bench.Command("Copy entry...");
    ASSERT_EQ(bench.M().KnxEntryCount, 5);
    // The first source is a UINT32 at register 0, so its copy starts at 2. The other is a UINT16
    // at 20, so its copy starts at 21. Each copy follows its own source and not the end of the
    // list.
    EXPECT_EQ(bench.M().KnxEntries[3].MODBUSRegister, 2);
    EXPECT_EQ(bench.M().KnxEntries[3].KNXGroup, 1);
    EXPECT_EQ(bench.M().KnxEntries[4].MODBUSRegister, 21);
    EXPECT_EQ(bench.Selected(), (std::vector<int>{0, 2}));
    bench.ExpectMirror();

    // Delete rows 1 and 3 of 4: the others keep their registers; stripes restart blue.
    bench.Entries({{0, 2, "a"}, {10, 2, "b"}, {20, 2, "c"}, {30, 2, "d"}});
    bench.Select({1, 3});
    bench.Command("Delete selected entries");
    EXPECT_EQ(bench.Comments(), (QStringList{"a", "c"}));
    EXPECT_EQ(bench.M().KnxEntries[1].MODBUSRegister, 20);
    bench.ExpectMirror();

    // Renumber 10 (FLOAT32), 50, 90 with one unselected entry between: 10, 12, 13.
    bench.Entries({{10, 8, "a"}, {70, 2, "skip"}, {50, 2, "b"}, {90, 2, "c"}});
    bench.Select({0, 2, 3});
    bench.Command("Renumber MODBUS registers");
    EXPECT_EQ(bench.M().KnxEntries[2].MODBUSRegister, 12);
    EXPECT_EQ(bench.M().KnxEntries[3].MODBUSRegister, 13);
    EXPECT_EQ(bench.M().KnxEntries[1].MODBUSRegister, 70);
    EXPECT_EQ(bench.Page->MappingList().Cell(3, 6), "14");
    bench.Command("Renumber KNX groups");
    // The selected rows continue from the group of the first, 0, and get 1 and 2. Row 1 is not
    // selected and was set up with group 1, but the numbering does not skip it.
    EXPECT_EQ(bench.M().KnxEntries[2].KNXGroup, 1);
    EXPECT_EQ(bench.M().KnxEntries[3].KNXGroup, 2);
    bench.ExpectMirror();

    // Sort registers 5, 3, 5, 1: 1, 3, 5, 5 with the third before the first.
    bench.Entries({{5, 2, "first"}, {3, 2, "second"}, {5, 2, "third"}, {1, 2, "fourth"}});
    // The two entries at register 5 come out in reverse order. A stable sort would leave the first
    // before the third and fail here, so the sorting method cannot be exchanged without changing
    // this order.
    ExpectRegisterSort(bench, dialogs, 1, {"first", "second", "third", "fourth"}, {"fourth", "second", "third", "first"});
    // The entries were given groups 0.0.0 to 0.0.3 in the order they were written, so sorting by
    // group brings back that order.
    dialogs.Answer(TMsgResult::Yes);
    bench.Command("Sort KNX group");
    EXPECT_EQ(bench.Comments(), (QStringList{"first", "second", "third", "fourth"}));
    EXPECT_EQ(dialogs.Boxes.back().Caption, "SORT LIST KNX GROUPS");
    bench.ExpectMirror();

    // Move: down on the first row swaps it with the second, up on the first changes nothing;
    // both fill the page anew.
    bench.Select({0});
    bench.Command("Move entry down");
    EXPECT_EQ(bench.Comments(), (QStringList{"second", "first", "third", "fourth"}));
    EXPECT_TRUE(bench.Selected().empty());
    // The move before has cleared the selection, so the first row is selected again. It now holds
    // the second entry.
    bench.Select({0});
    bench.Command("Move entry up");
    EXPECT_EQ(bench.Comments(), (QStringList{"second", "first", "third", "fourth"}));
    bench.ExpectMirror();

    // Change UnitID: 0 is taken; empty, out of range and no number change nothing.
    bench.Select({1, 2});
    // The same two rows stay selected through all four answers. The text x comes last, so the
    // newest message box is the one that must quote it.
    for (const char* answer : {"0", "", "256", "x"}) {
        dialogs.EnterText(answer);
        bench.Command("Change UnitID");
    }
    EXPECT_EQ(bench.M().KnxEntries[1].MODBUSUnitID, 0);
    EXPECT_EQ(dialogs.InputBoxes.back().Caption, "Enter new UnitID");
    EXPECT_TRUE(dialogs.Boxes.back().Text.contains("'x'"));
    bench.Select({1});
    dialogs.EnterText("42");
    bench.Command("Change UnitID");
    EXPECT_EQ(bench.Page->MappingList().Cell(1, 5), "42");
    bench.ExpectMirror();

    // Clear (No, then Yes): the poll table stays.
    dialogs.Answer(TMsgResult::No);
    bench.Command("Clear complete list");
    EXPECT_EQ(bench.M().KnxEntryCount, 4);
    dialogs.Answer(TMsgResult::Yes);
    bench.Command("Clear complete list");
    EXPECT_EQ(bench.M().KnxEntryCount, 0);
    EXPECT_EQ(bench.M().PollEntryCount, 1);
    bench.ExpectMirror();
}

TEST(KnxMbMasterPage, FindCommandsSelectMatchesOrChangeNothing)
{
    TScriptedDialogs dialogs;
    TMasterBench bench;
    bench.Entries({{0, 4, "no comment"}, {0, 2, "other"}, {5, 0, "no comment"}});
    bench.M().KnxEntries[2].KNXGroup = TKNXConverter::ParseGroupAddress("1.0.0");
    bench.Page->Fill();
    // The order matters, since each case starts with the selection the one before left. Bad input
    // (abc, 70000, 32.0.0) leaves that selection alone, while a valid search without a match
    // clears it. Entry 0 is a UINT32 on registers 0 and 1, so a search for 2 finds it by its
    // second register. The last case shows that upper and lower case differ.
    const TFindCase cases[] = {
        {"Find MODBUS register", "2", {0}},
        {"Find MODBUS register", "abc", {0}},
        {"Find MODBUS register", "70000", {0}},
        {"Find MODBUS register", "6", {}},
        {"Find MODBUS register", "1", {0, 1}},
        {"Find KNX Group", "32.0.0", {0, 1}},
        {"Find KNX Group", "1.0.0", {2}},
        {"Find comment", "no", {0, 2}},
        {"Find comment", "NO", {}},
    };
    ExpectFindCases(bench, dialogs, cases);
    // Only the text that is no number brings up a message. The register and the group that are out
    // of range are passed over silently.
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(dialogs.Boxes[0].Text.contains("abc"));
}

TEST(KnxMbMasterPage, CommandsStopWithOneMessageAtTheLastRegisterAndGroup)
{
    TScriptedDialogs dialogs;
    struct TCase {
        const char* Command;
        std::vector<int> Selected;
        const char* Caption;
    };
    // The entry at 65534 is a UINT32 and takes the last two registers, so a copy of it, or a
    // renumbering from it, would need 65536. Add, insert and paste go behind the entry at 65535
    // and meet the same limit. Row 1 holds group 0xFFFF, the last one, so copying it or
    // renumbering groups from it fails on the group.
    const TCase cases[] = {
        {"Copy entry...", {0}, "REGISTER ERROR"},
        {"Copy entry...", {1}, "KNX GROUP ERROR"},
        {"Add entry...", {}, "REGISTER ERROR"},
        {"Insert entry...", {2}, "REGISTER ERROR"},
        {"Renumber KNX groups", {1, 2}, "KNX GROUP ERROR"},
        {"Renumber MODBUS registers", {0, 1, 2}, "REGISTER ERROR"},
        {"Paste from clipboard", {}, "REGISTER ERROR"},
    };
    TMasterBench bench;
    bench.Entries({{1, 2, "x"}});
    bench.Select({0});
    // The clipboard is filled once, before the loop. It keeps its entry while the table is rebuilt
    // for each case, so the last case has something to paste.
    bench.Command("Copy to clipboard");
    for (const TCase& c : cases) {
        bench.Entries({{65534, 4, "top"}, {10, 2, "b"}, {65535, 2, "c"}});
        bench.M().KnxEntries[1].KNXGroup = 0xFFFF;
        bench.Page->Fill();
        // The Select of TMasterBench takes an initializer list and hides the one in the base
        // class. A vector does not convert to an initializer list, so the base version is named in
        // full.
        TListPageBench<TKNXMBMASTERConverter, TKNXMBMASTERPage>::Select(bench.Page->_KNX_MBMASTERList, c.Selected);
        dialogs.Boxes.clear();
        bench.Command(c.Command);
        ASSERT_EQ(dialogs.Boxes.size(), 1u) << c.Command;
        EXPECT_EQ(dialogs.Boxes[0].Caption, c.Caption) << c.Command;
        // A command that stops at the limit must leave the table whole: no entry added, and no
        // register or group changed in the last row.
        EXPECT_EQ(bench.M().KnxEntryCount, 3) << c.Command;
        EXPECT_EQ(bench.M().KnxEntries[2].MODBUSRegister, 65535) << c.Command;
        EXPECT_EQ(bench.M().KnxEntries[2].KNXGroup, 2) << c.Command;
        bench.ExpectMirror();
    }
}

TEST(KnxMbMasterPage, AddAndInsertKeepTheLastGroup)
{
    TScriptedDialogs dialogs;
    TMasterBench bench;
    bench.Entries({{0, 2, "last"}});
    bench.M().KnxEntries[0].KNXGroup = 0xFFFF;
    bench.Page->Fill();
    bench.Command("Add entry...");
    bench.Select({0});
    bench.Command("Insert entry...");
    ASSERT_EQ(bench.M().KnxEntryCount, 3);
    // Add and insert stay on 31.7.255 when there is no higher group and give no message, unlike
    // copy, which refuses with a group error.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bench.Page->MappingList().Cell(i, 0), "31.7.255") << i;
    EXPECT_TRUE(dialogs.Boxes.empty());
    bench.ExpectMirror();
}

TEST(KnxMbMasterPage, MappingEditorCorrectsChecksAndStoresNothingOnABadNumber)
{
    TScriptedDialogs dialogs;
    TMasterBench bench;
    bench.Entries({{0, 2, "a"}, {4, 4, "b"}, {9, 2, "c"}});
    TKNXMBMASTERPage& page = *bench.Page;
    // A double click on row 1 selects it and opens the editor in mapping mode.
    page.resize(1000, 800);
    page.show();
    QTreeView* view = page._KNX_MBMASTERList;
    const QPoint at = view->visualRect(page.MappingList().index(1, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(bench.Selected(), std::vector<int>{1});
    ASSERT_FALSE(page.KNX_MBMASTEREditPanel->isHidden());
    EXPECT_FALSE(page.KNXMBMASTERGroupKNX->isHidden());
    EXPECT_TRUE(page.KNXMBMASTERGroupMBPoll->isHidden());
    bench.Select({0, 1});
    bench.Command("Edit entry...");
    // With rows 0 and 1 selected the editor shows the values of row 1: register 4 appears as 5.
    // The direction is spelt with an underscore here and with a hyphen in the list.
    EXPECT_EQ(page.KNX_MODBUS_MBMASTER_Register->text(), "5");
    EXPECT_EQ(page.KNX_MODBUS_MBMASTER_Datatype->currentText(), "UINT32");
    EXPECT_EQ(page.KNX_MODBUS_MBMASTER_KNXDirection->currentText(), "READ_WRITE");
    EXPECT_EQ(page.KNX_MODBUS_MBMASTER_KNXGroup->text(), "0.0.1");

    // Group 32.0.0, unit 300, register 0 on two rows: six boxes, corrected values, panel open.
    page.KNX_MODBUS_MBMASTER_KNXGroup->setText("32.0.0");
    page.KNX_MODBUS_MBMASTER_UnitID->setText("300");
    page.KNX_MODBUS_MBMASTER_Register->setText("0");
    bench.Ok();
    // Each of the two selected rows is checked on its own, which gives three boxes per row. The
    // first three belong to one row, in the order group, unit ID, register.
    ASSERT_EQ(dialogs.Boxes.size(), 6u);
    EXPECT_EQ(dialogs.Boxes[0].Caption, "KNX GROUP ERROR");
    EXPECT_EQ(dialogs.Boxes[1].Caption, "UNIT ID ERROR");
    EXPECT_EQ(dialogs.Boxes[2].Caption, "REGISTER ERROR");
    // The corrected values are stored although the panel stays open. The field itself still shows
    // the 300 that was typed.
    for (int i : {0, 1}) {
        EXPECT_EQ(bench.M().KnxEntries[size_t(i)].KNXGroup, 0);
        EXPECT_EQ(bench.M().KnxEntries[size_t(i)].MODBUSUnitID, 0);
        EXPECT_EQ(bench.M().KnxEntries[size_t(i)].MODBUSRegister, 0);
    }
    EXPECT_FALSE(page.KNX_MBMASTEREditPanel->isHidden());
    EXPECT_EQ(page.KNX_MODBUS_MBMASTER_UnitID->text(), "300");
    bench.ExpectMirror();

    // A delta or factor that is no number: one error box, nothing stored, the panel stays.
    for (QLineEdit* field : {page.KNX_MODBUS_MBMASTER_KNXDelta, page.KNX_MODBUS_MBMASTER_Factor}) {
        dialogs.Boxes.clear();
        page.KNX_MODBUS_MBMASTER_KNXGroup->setText("3.3.3");
        page.KNX_MODBUS_MBMASTER_UnitID->setText("1");
        page.KNX_MODBUS_MBMASTER_Register->setText("100");
        field->setText("abc");
        bench.Ok();
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Caption, "Brimlet");
        EXPECT_EQ(bench.M().KnxEntries[0].KNXGroup, 0);
        EXPECT_EQ(bench.M().KnxEntries[0].MODBUSRegister, 0);
        EXPECT_FALSE(page.KNX_MBMASTEREditPanel->isHidden());
        // Puts a good number back so that the next round fails only on its own field. After the
        // loop both fields hold 2, which is the factor found in the table later.
        field->setText("2");
    }

    // Good texts are stored in every selected row and close the panel.
    dialogs.Boxes.clear();
    page.KNX_MODBUS_MBMASTER_KNXInterval->setText("86400");
    page.KNX_MODBUS_MBMASTER_Comment->setText("edited");
    bench.Ok();
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_TRUE(page.KNX_MBMASTEREditPanel->isHidden());
    EXPECT_EQ(bench.M().KnxEntries[1].KNXGroup, TKNXConverter::ParseGroupAddress("3.3.3"));
    // The editor still holds 100 from the loop, and registers are typed from 1, so 99 is stored.
    // Both selected rows get the same register, as the editor does not count on from row to row.
    EXPECT_EQ(bench.M().KnxEntries[1].MODBUSRegister, 99);
    EXPECT_EQ(bench.M().KnxEntries[1].KNXInterval, 86400);
    EXPECT_EQ(bench.M().KnxEntries[0].Factor, 2.0);
    EXPECT_EQ(bench.Comments(), (QStringList{"edited", "edited", "c"}));
    bench.ExpectMirror();

    // Codes outside the items show no item; OK keeps the entry's codes.
    bench.M().KnxEntries[2].KNXDatatype = 40;
    bench.M().KnxEntries[2].MODBUSDatatype = 30;
    bench.Page->Fill();
    bench.Select({2});
    bench.Command("Edit entry...");
    // A combo box without a current item has index -1. That must be taken as no choice on OK, or
    // it would overwrite the codes 40 and 30.
    EXPECT_EQ(page.KNX_MODBUS_MBMASTER_KNXDatatype->currentIndex(), -1);
    EXPECT_EQ(page.KNX_MODBUS_MBMASTER_Datatype->currentIndex(), -1);
    bench.Ok();
    EXPECT_EQ(bench.M().KnxEntries[2].KNXDatatype, 40);
    EXPECT_EQ(bench.M().KnxEntries[2].MODBUSDatatype, 30);
}

TEST(KnxMbMasterPage, PollEditorAndCommands)
{
    TScriptedDialogs dialogs;
    TMasterBench bench;
    bench.Polls({{2, "p0"}, {3, "p1"}, {4, "p2"}});
    TKNXMBMASTERPage& page = *bench.Page;

    // The editor in poll mode with its six corrections on one row.
    bench.SelectPolls({1});
    bench.PollCommand("Edit entry...");
    ASSERT_FALSE(page.KNX_MBMASTEREditPanel->isHidden());
    EXPECT_FALSE(page.KNXMBMASTERGroupMBPoll->isHidden());
    EXPECT_TRUE(page.KNXMBMASTERGroupKNX->isHidden());
    EXPECT_EQ(page.KNXMBMASTERPollUnitID->text(), "3");
    EXPECT_EQ(page.KNXMBMASTERPollTrigger->count(), 6);
    EXPECT_EQ(page.KNXMBMASTERPollCommand->currentText(), "3:Read Multiple Holding Registers");
    // All six texts lie just outside their ranges, so one press of OK runs through each check
    // once.
    page.KNXMBMASTERPollUnitID->setText("0");
    page.KNXMBMASTERPollStart->setText("0");
    page.KNXMBMASTERPollLength->setText("251");
    page.KNXMBMASTERPollTimeout->setText("0");
    page.KNXMBMASTERPollRepeats->setText("11");
    page.KNXMBMASTERPollPause->setText("10001");
    bench.Ok();
    ASSERT_EQ(dialogs.Boxes.size(), 6u);
    const std::vector<QString> captions = {"UNITID ERROR", "START ERROR", "LENGTH ERROR", "TIMEOUT ERROR", "REPEATS ERROR", "PAUSE ERROR"};
    for (size_t k = 0; k < captions.size(); ++k)
        EXPECT_EQ(dialogs.Boxes[k].Caption, captions[k]);
    const KNXMBMASTERPollConfigStruct& e = bench.M().PollEntries[1];
    // Bad values go to a fixed fallback and not to the nearest limit: a length of 251 becomes 1,
    // repeats of 11 and a pause of 10001 become 0. The start is typed from 1, so the corrected
    // start is stored as 0.
    EXPECT_EQ((std::vector<int>{e.UnitID, e.Start, e.Length, e.Timeout, e.Repeats, e.Pause}), (std::vector<int>{1, 0, 1, 1, 0, 0}));
    EXPECT_FALSE(page.KNX_MBMASTEREditPanel->isHidden());
    bench.ExpectMirror();

    // Length x is corrected with a box, repeats x is 0 without one.
    dialogs.Boxes.clear();
    page.KNXMBMASTERPollUnitID->setText("5");
    page.KNXMBMASTERPollStart->setText("10");
    page.KNXMBMASTERPollLength->setText("x");
    page.KNXMBMASTERPollTimeout->setText("500");
    page.KNXMBMASTERPollRepeats->setText("x");
    page.KNXMBMASTERPollPause->setText("0");
    bench.Ok();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Caption, "LENGTH ERROR");
    EXPECT_EQ(bench.M().PollEntries[1].Repeats, 0);
    // The typed 10 is stored as 9 and shown in the list as 10 again. The good fields are stored
    // even though the length beside them had to be corrected.
    EXPECT_EQ(bench.M().PollEntries[1].Start, 9);
    EXPECT_EQ(bench.Page->PollList().Cell(1, 3), "10");

    // Cancel stores nothing and hides the panel.
    page.KNXMBMASTERPollComment->setText("cancelled");
    page.findChild<QPushButton*>("KNX_MBMASTEREditCANCEL")->click();
    EXPECT_TRUE(page.KNX_MBMASTEREditPanel->isHidden());
    EXPECT_EQ(bench.M().PollEntries[1].Comment, "p1");

    // Insert after the first of three: its unit ID and the defaults; the page filled anew.
    bench.SelectPolls({0});
    bench.PollCommand("Insert entry...");
    EXPECT_EQ(bench.PollComments(), (QStringList{"p0", "no comment", "p1", "p2"}));
    // The new entry takes the unit ID from the row it follows, p0 with 2, and not from the last
    // row with 4.
    EXPECT_EQ(bench.M().PollEntries[1].UnitID, 2);
    EXPECT_TRUE(bench.SelectedPolls().empty());
    bench.ExpectMirror();

    // Copy appends an identical row; the selection stays.
    bench.SelectPolls({2});
    bench.PollCommand("Copy entry...");
    // The copy goes to the end of the list and not behind its source. Nothing in it is counted on,
    // unlike a mapping copy with its register and group.
    EXPECT_EQ(bench.PollComments(), (QStringList{"p0", "no comment", "p1", "p2", "p1"}));
    EXPECT_EQ(bench.Page->PollList().Texts(4), bench.Page->PollList().Texts(2));
    EXPECT_EQ(bench.SelectedPolls(), std::vector<int>{2});
    bench.ExpectMirror();

    // Move down and up on the first row.
    bench.SelectPolls({0});
    bench.PollCommand("Move entry down");
    EXPECT_EQ(bench.PollComments().mid(0, 2), (QStringList{"no comment", "p0"}));
    bench.SelectPolls({0});
    bench.PollCommand("Move entry up");
    EXPECT_EQ(bench.PollComments().mid(0, 2), (QStringList{"no comment", "p0"}));
    bench.ExpectMirror();

    // Change UnitID takes 0 here.
    bench.SelectPolls({0, 1});
    // The editor above turned a unit ID of 0 into 1. This command accepts 0 and writes it to all
    // selected rows.
    dialogs.EnterText("0");
    bench.PollCommand("Change UnitID");
    EXPECT_EQ(bench.M().PollEntries[1].UnitID, 0);
    EXPECT_EQ(bench.Page->PollList().Cell(0, 0), "0");

    // Delete, then clear: the question with its two blanks; the mapping table stays.
    bench.Entries({{0, 2, "m"}});
    bench.SelectPolls({1, 3});
    bench.PollCommand("Delete selected entries");
    // Before the command the list was no comment, p0, p1, p2, p1. Rows 1 and 3 are p0 and p2, so
    // the remaining three close up in their old order.
    EXPECT_EQ(bench.PollComments(), (QStringList{"no comment", "p1", "p1"}));
    bench.ExpectMirror();
    dialogs.Answer(TMsgResult::Yes);
    bench.PollCommand("Clear complete list");
    EXPECT_EQ(dialogs.Boxes.back().Text, "Do you really want to delete the complete KNX polling configuration  in the list ?");
    EXPECT_EQ(dialogs.Boxes.back().Caption, "DELETE COMPLETE POLLING CONFIGURATION");
    EXPECT_EQ(bench.M().PollEntryCount, 0);
    EXPECT_EQ(bench.M().KnxEntryCount, 1);
    bench.ExpectMirror();

    // A trigger outside the six items shows none; OK keeps it.
    bench.Polls({{1, "t"}});
    // The six items have indexes 0 to 5, so 6 is the first code without an item. Storing the empty
    // choice would lose it.
    bench.M().PollEntries[0].Trigger = 6;
    bench.Page->Fill();
    bench.SelectPolls({0});
    bench.PollCommand("Edit entry...");
    EXPECT_EQ(page.KNXMBMASTERPollTrigger->currentIndex(), -1);
    bench.Ok();
    EXPECT_EQ(bench.M().PollEntries[0].Trigger, 6);
}

TEST(KnxMbMasterPage, ClipboardMovesEntriesBetweenGatewaysAndKeepsItsKind)
{
    TScriptedDialogs dialogs;
    TMasterBench a;
    a.Entries({{40, 4, "p"}, {42, 2, "q"}});
    // The group is set in the table only. The Polls call below fills the page and brings the list
    // up to date, and the rows are selected after that.
    a.M().KnxEntries[1].KNXGroup = TKNXConverter::ParseGroupAddress("3.1.4");
    a.Polls({{9, "poll"}});
    a.Select({0, 1});
    a.Command("Copy to clipboard");
    EXPECT_EQ(ListClipboardKind, ListClipboardKnxMbMasterKnx);

    TMasterBench b;
    b.Entries({{10, 4, "t"}});
    b.Polls({});
    // A poll paste after a mapping copy does nothing.
    b.PollCommand("Paste from clipboard");
    EXPECT_EQ(b.M().PollEntryCount, 0);
    b.Command("Paste from clipboard");
    ASSERT_EQ(b.M().KnxEntryCount, 3);
    // Pasted entries get registers behind the last entry there. That one is a UINT32 at 10, so the
    // first goes to 12, and as it is a UINT32 too, the second goes to 14. The old registers 40 and
    // 42 are dropped, but the group 3.1.4 is kept.
    EXPECT_EQ(b.M().KnxEntries[1].MODBUSRegister, 12);
    EXPECT_EQ(b.M().KnxEntries[2].MODBUSRegister, 14);
    EXPECT_EQ(b.Page->MappingList().Cell(2, 0), "3.1.4");
    b.ExpectMirror();

    // Polls go across too, unchanged; then a mapping paste does nothing.
    a.SelectPolls({0});
    a.PollCommand("Copy to clipboard");
    EXPECT_EQ(ListClipboardKind, ListClipboardKnxMbMasterModbus);
    // Pasting twice shows that the clipboard is not emptied by a paste and that equal poll entries
    // are allowed. Unit ID 9 is kept in both.
    b.PollCommand("Paste from clipboard");
    b.PollCommand("Paste from clipboard");
    EXPECT_EQ(b.PollComments(), (QStringList{"poll", "poll"}));
    EXPECT_EQ(b.M().PollEntries[1].UnitID, 9);
    b.Command("Paste from clipboard");
    EXPECT_EQ(b.M().KnxEntryCount, 3);
    b.ExpectMirror();

    // A copy on another page's list disables both pastes.
    ListClipboardKind = ListClipboardKnx;
    b.Command("Paste from clipboard");
    b.PollCommand("Paste from clipboard");
    EXPECT_EQ(b.M().KnxEntryCount, 3);
    EXPECT_EQ(b.M().PollEntryCount, 2);
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST(KnxMbMasterPage, TestModeWritesMappingValuesAndLeavesThePollListAlone)
{
    TScriptedDialogs dialogs;
    TMasterBench bench;
    // Set before any command runs, since in this mode the edit command asks for a value to write
    // instead of opening the editor.
    bench.Host.TestMode = true;
    bench.Entries({{0, 2, "rw"}, {1, 2, "read"}, {2, 3, "w"}});
    // Entry 1 is now READ and entry 2 WRITE, while entry 0 keeps READ-WRITE, so only entries 0 and
    // 2 may be written. All three registers start at 7, which makes a change easy to see.
    bench.M().KnxEntries[1].KNXDirection = 1;
    bench.M().KnxEntries[2].KNXDirection = 2;
    bench.Polls({{1, "p"}});
    bench.Gateway.Unit().SetRegisters(0, std::vector<uint16_t>{7, 7, 7});

    // The poll editor does nothing in test mode.
    bench.SelectPolls({0});
    // The editor can be reached by the menu and by a double click, so both ways are tried.
    bench.PollCommand("Edit entry...");
    bench.Page->_KNX_MBMASTERPollListDblClick();
    EXPECT_TRUE(bench.Page->KNX_MBMASTEREditPanel->isHidden());

    // Cancel and an empty answer write nothing; a misfit is refused before any write.
    bench.Select({0, 1, 2});
    dialogs.CancelInput();
    bench.Command("Edit entry...");
    dialogs.EnterText("");
    bench.Command("Edit entry...");
    dialogs.EnterText("70000");
    bench.Command("Edit entry...");
    EXPECT_EQ(dialogs.InputBoxes.at(0).Caption, "SET NEW VALUES");
    EXPECT_TRUE(bench.Gateway.Unit().Writes().empty());
    // Three prompts lead to a single box, so cancelling and the empty answer are silent. The box
    // comes from 70000, and its text starts with 1, counted from one, for the first entry. No
    // register has been written by then.
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(dialogs.Boxes[0].Text.startsWith("1: ")) << dialogs.Boxes[0].Text.toStdString();

    // A fitting value lands in the gateway's registers of the writable entries only.
    ExpectValuePromptWritesWritableEntries(bench, dialogs);

    // The refresh hook reads nothing and changes nothing on the page.
    bench.Gateway.Unit().ClearWrites();
    const QStringList before = bench.Page->MappingList().Texts(0);
    // The hook must not even open the link, which the last check confirms.
    bench.Page->RefreshValues(bench.Converter);
    EXPECT_EQ(bench.Page->MappingList().Texts(0), before);
    EXPECT_FALSE(bench.Converter.IsOpen());
}

TEST(KnxMbMasterPage, UploadRebuildsBothListsAndAnUnreachableDeviceChangesNothing)
{
    TScriptedDialogs dialogs;
    TMasterBench bench;
    bench.Entries({{0, 2, "old"}});
    // The texts have the nine fields of a download line and no value field. They differ from the
    // old entry in number and content, so a list that was not rebuilt would fail the comparison.
    bench.Sim.Data().Records = {"1,4,UINT32,0.0.9,UINT32,READ,1,10,2", "2,8,UINT16,1.2.3,BIT,WRITE,0.5,60,1"};
    bench.Sim.Data().Polls = {"2,C_1S,4:RIR,7,2,500,1,0"};
    UploadWithoutBox(dialogs, bench.Page->actKNXMBMASTERUpload);
    ASSERT_EQ(bench.M().KnxEntryCount, 2);
    ASSERT_EQ(bench.M().PollEntryCount, 1);
    // The gateway's word C_1S is turned into a trigger code on upload, and the list shows the
    // display text for that code.
    EXPECT_EQ(bench.Page->PollList().Cell(0, 1), "Every 1s");
    bench.ExpectMirror();
    ExpectUploadLogged(bench);

    const QStringList rows = bench.Page->MappingList().Texts(1);
    // A fatal failure inside a helper would leave only the helper. The macro ends this test too,
    // so the checks below do not run on a wrong state.
    ASSERT_NO_FATAL_FAILURE(ExpectSilentUploadFails(bench, dialogs, bench.Page->actKNXMBMASTERUpload));
    EXPECT_TRUE(bench.Host.Lines.Lines[0].startsWith("Uploading configuration"));
    EXPECT_FALSE(bench.Converter.IsOpen());
    // The rows were noted before the failed attempt, and the comparison shows that the earlier
    // upload is still in place. The mirror check then covers both tables.
    EXPECT_EQ(bench.Page->MappingList().Texts(1), rows);
    bench.ExpectMirror();
}
