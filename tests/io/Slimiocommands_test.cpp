// The SLIM IO page's commands against the fake gateway: the menus of the tool-bar buttons and the
// registers their items write, the DMX tool-bar commands, the DMX list's control rows and menu,
// and the 12AOU output menus; the action flag is down after every way out.

#include "comm/ui/Registerlist.h"
#include "comm/ui/Useraction.h"
#include "io/Iomodulebench.h"
#include "io/Slimiocommands.h"
#include "io/_1roconverter.h"
#include "io/_slimioconverter.h"
#include "io/Bigioconverter.h"
#include "io/ui/Bigiopage.h"
#include "io/ui/Slimiopage.h"
#include "catalogue/Modelcatalogue.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMenus.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using TWrites = std::vector<TFakeDevice::TWrite>;

// Picks the converter class from the model catalogue, so a bench gets the kind of module its type
// code belongs to. Codes whose entry is not OneRO fall through to TSLIMIOConverter, which the DMX
// types 109 and 110 rely on: Dmx() casts to that class without a check.
std::unique_ptr<TIOModuleConverter> MakeModule(int typeCode)
{
    if (ModelCatalogue::Entry(typeCode).Class == TModelClass::OneRO)
        return std::make_unique<T1ROConverter>(int16_t(typeCode));
    return std::make_unique<TSLIMIOConverter>(int16_t(typeCode));
}

// One module of the given type on a fake gateway, with its page filled and the action flag down.
// Member order matters: Gateway is constructed before Module, and on the way out Page goes first,
// then Host, Module and Gateway, so the page is destroyed while the things it was built on still
// exist.
struct TBench {
    explicit TBench(int typeCode, TFakeLink link = TFakeLink::ModbusTcp) : Gateway(link), Module(MakeModule(typeCode))
    {
        // Done in the body because Host and Status are declared after Module and do not exist yet
        // in the initializer list. Status is the list the tests later compare with the expected
        // error lines.
        AttachSelectedModule(Gateway, *Module, typeCode, Host, Status);
        Module->SetFrameTimeout(300);
        Page = std::make_unique<TSLIMIOPage>(Host, nullptr);
        Host.Shown = Page.get();
        Page->Fill();
        // UserActionActive is global and outlives a bench. Lowering it here and in the destructor
        // keeps a flag left up by one test or table case from changing the next one.
        UserActionActive = false;
    }
    ~TBench() { UserActionActive = false; }
    TSLIMIOConverter& Dmx() { return static_cast<TSLIMIOConverter&>(*Module); }
    TRegisterList& List() { return Page->List(); }
    // Looks a row up by its reference text, such as "4x10001", and returns the first match or -1.
    // Callers that go on to use the row should rule out -1 first.
    int RowOf(const QString& reference)
    {
        for (int i = 0; i < List().RowCount(); ++i)
            if (List().Reference(i) == reference)
                return i;
        return -1;
    }
    // Replaces the selection instead of adding to it, and selects whole rows although only column
    // 0 is named. An empty list leaves nothing selected, which the menu test uses.
    void Select(std::initializer_list<int> rows)
    {
        QItemSelectionModel* selection = Page->ListView()->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(List().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Runs the command inside the host's RunCommand, as do the right clicks. Tests read
    // Host.Errors afterwards to see whether a command ended in an error, so a direct call to the
    // page would not be equivalent.
    void Button(int tag) { Host.RunCommand([&] { Page->SLIMIOActionExecute(tag); }); }
    void RightClick() { Host.RunCommand([&] { Page->_SLIMIOsListContextPopup(); }); }

    TFakeClock Clock;
    TFakeGateway Gateway;
    std::unique_ptr<TIOModuleConverter> Module;
    TRecordingPageHost Host;
    std::unique_ptr<TSLIMIOPage> Page;
    QStringList Status;
};

// The reads of one block go unanswered.
class TDeafBlock : public TFakeDeviceBehaviour {
public:
    explicit TDeafBlock(int first) : First(first) {}
    bool Answers(TFakeDevice&, const TFakeRequest& request) override
    {
        // Function 3 is the Modbus read of holding registers. The match is on the start address,
        // not on the range: with First 300 a read starting at 300 is ignored, while one starting
        // at 350 and a write to 300 are still answered.
        return !(request.Function == 3 && request.Address == First);
    }
    int First;
};

} // namespace

// Every item of the tool-bar menus: the menu of the button, the entry or question, the frames.
TEST(SlimIOCommands, MenuItemsWriteTheirRegisters)
{
    struct TCase {
        int TypeCode;
        int Tag;
        const char* Item;                  // null: the menu is dismissed
        // Holds three states, so the braces in the table matter: {} means no input box is
        // expected, nullptr is a box that gets cancelled, and "" is a box confirmed with empty
        // text.
        std::optional<const char*> Entry;  // nullopt: no entry; null: cancelled
        std::optional<TMsgResult> Answer;  // the question's answer
        // Expected requests in order, each a start address with its values. An empty list is an
        // expectation too: nothing may be sent.
        TWrites Written;
    };
    // Entries are taken in decimal or hex, "0x10" giving 16. Negative ones go out as 16-bit two's
    // complement: -5000 becomes 65536 - 5000 = 60536. Counter values fill two registers in one
    // request, high word first: 100000 = 1 * 65536 + 34464 gives {1, 34464}. Pairs such as 10240
    // and 10241, or 10000 and 10001, pin the upper limits. AO2 in Volt goes to 201 on type 102 but
    // to 203 on type 104, so the output number alone does not give the register.
    const TCase cases[] = {
        {96, 20, "&Set DO2", {}, {}, {{1, {1}}}},
        {96, 20, "&Reset DO2", {}, {}, {{1, {0}}}},
        {98, 20, "&Flash timer off time DO2", "7", {}, {{15, {7}}}},
        {96, 30, "Set DO1+2 time DO&2", "3", {}, {{24, {3}}}},
        {133, 55, "&Flash timer on time DO3", "250", {}, {{28, {250}}}},
        {133, 80, "Set DO3+4 &pause time", "10", {}, {{54, {10}}}},
        {133, 65, "&PWM current DO4", "65535", {}, {{43, {65535}}}},
        {133, 35, "&Offdelay timer DO1", "65536", {}, {}},
        {133, 35, "&Offdelay timer DO1", "-1", {}, {}},
        {133, 35, "&Offdelay timer DO1", "0", {}, {{16, {0}}}},
        {133, 35, "&Offdelay timer DO1", "", {}, {}},
        {133, 35, "&Offdelay timer DO1", nullptr, {}, {}},
        {133, 45, "&PWM percentage DO2", "0x10", {}, {{36, {16}}}},
        {94, 0, "&PWM current DO1", "12", {}, {{10, {12}}}},
        {94, 0, "&Set DO1", {}, {}, {{0, {1}}}},
        {102, 88, "Set AO2 in Volt", "-5000", {}, {{201, {60536}}}},
        {102, 88, "Set AO2 in Volt", "10240", {}, {{201, {10240}}}},
        {102, 88, "Set AO2 in Volt", "10241", {}, {}},
        {102, 94, "Set AO4 in percent", "-10240", {}, {{103, {0xD800}}}},
        {104, 97, "Set AO1 in percent", "-1", {}, {}},
        {104, 97, "Set AO1 in percent", "5000", {}, {{102, {5000}}}},
        {104, 100, "Set AO2 in Volt", "10240", {}, {{203, {10240}}}},
        {131, 105, "Set &pulses", "100000", {}, {{504, {1, 34464}}}},
        {131, 104, "Set &pulses", "100000001", {}, {}},
        {129, 104, "Set delay &time in ms", "10000", {}, {{2, {0, 10000}}}},
        {131, 105, "Set delay &time in ms", "10001", {}, {}},
        {131, 103, "Factory Reset of ALL counter+serial parameters CH1+CH2", {}, TMsgResult::No, {}},
        {131, 103, "Factory Reset of ALL counter+serial parameters CH1+CH2", {}, TMsgResult::Yes, {{65534, {1}}}},
        {131, 103, "Clear &ALL parameters CH1+CH2", {}, TMsgResult::Yes, {{1002, {S0ParameterResetCode}}}},
        {131, 105, "Clear p&arameters CH2", {}, TMsgResult::Yes, {{1004, {S0ParameterResetCode}}}},
        {133, 35, nullptr, {}, {}, {}},
    };
    // Each case builds its own bench because the type code changes, which also gives it empty
    // Status and Errors lists.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.TypeCode) + " " + std::to_string(c.Tag) + " " + (c.Item ? c.Item : "-"));
        TBench bench(c.TypeCode);
        TScriptedMenus menus;
        TScriptedDialogs dialogs;
        c.Item ? menus.Choose(c.Item) : menus.Dismiss();
        if (c.Entry)
            *c.Entry ? dialogs.EnterText(*c.Entry) : dialogs.CancelInput();
        if (c.Answer)
            dialogs.Answer(*c.Answer);
        // Drops whatever was recorded while the bench was set up, so the comparison below covers
        // the button alone.
        bench.Gateway.Unit().ClearWrites();
        bench.Button(c.Tag);
        // A fatal check inside the loop ends the whole test, so the later cases do not run; the
        // trace names the case that stopped it.
        ASSERT_EQ(menus.Shown.size(), 1u);
        EXPECT_FALSE(menus.Missing);
        EXPECT_EQ(bench.Gateway.Unit().Writes(), c.Written);
        // The box is counted for refused entries as well. For "65536" this shows that the command
        // did ask and then dropped the value, and the empty Errors and Status lists below show
        // that it did so silently.
        EXPECT_EQ(dialogs.InputBoxes.size(), c.Entry ? 1u : 0u);
        EXPECT_EQ(dialogs.Boxes.size(), c.Answer ? 1u : 0u);
        EXPECT_FALSE(UserActionActive);
        EXPECT_TRUE(bench.Host.Errors.isEmpty());
        EXPECT_TRUE(bench.Status.isEmpty());
    }
}

// The menus as the modules' documentation lists them: captions in order, texts of the entries.
TEST(SlimIOCommands, MenusAndTextsFollowTheTables)
{
    const std::vector<TSlimIOCommand> do34 = CommandsOfMenu(TSlimIOCommandSet::FourDO, 80);
    ASSERT_EQ(do34.size(), 4u);
    EXPECT_EQ(do34[1].Caption, "Set DO3+4 time DO&3");
    EXPECT_EQ(do34[1].Title, "SET DO3+5 TIME for DO3");
    EXPECT_EQ(do34[1].Prompt, "Enter a new value to set the time for DO3 in 100ms (0..65535)");
    // Code identifies the single command, not the menu. In the output menus checked here it is the
    // menu's tag plus one plus the position: 80 + 1 + 1 = 82, and further down 65 + 1 + 8 = 74 and
    // 155 + 1 + 1 = 157. The S0 menu does not follow this, with 108 first and 112 third under tag
    // 104.
    EXPECT_EQ(do34[1].Code, 82);
    const std::vector<TSlimIOCommand> do4 = CommandsOfMenu(TSlimIOCommandSet::FourDO, 65);
    ASSERT_EQ(do4.size(), 9u);
    EXPECT_EQ(do4[8].Caption, "&PWM current DO4");
    EXPECT_EQ(do4[8].Prompt, "Enter a new value to set the currrent time for PWM for DO4 in 100ms (0..65535)");
    EXPECT_EQ(do4[8].Code, 74);
    EXPECT_EQ(do4[8].Register, 43);
    EXPECT_EQ(CommandOf(TSlimIOCommandSet::TwoRO, 26)->Register, 15);
    const std::vector<TSlimIOCommand> s0 = CommandsOfMenu(TSlimIOCommandSet::TwoS0, 104);
    ASSERT_EQ(s0.size(), 3u);
    EXPECT_EQ(s0[0].Code, 108);
    EXPECT_EQ(s0[2].Code, 112);
    // A tag means something only together with its command set. Tag 105 opens a menu on module 131
    // and tag 30 on module 96, yet the sets asked here have none and give an empty list, not an
    // error.
    EXPECT_TRUE(CommandsOfMenu(TSlimIOCommandSet::OneS0, 105).empty());
    EXPECT_TRUE(CommandsOfMenu(TSlimIOCommandSet::FourDO, 30).empty());
    EXPECT_EQ(MenuKindOf(TSlimIOCommandSet::DMX, 119), TSlimIOMenuKind::DMX);
    const std::vector<TSlimIOCommand> ao12 = CommandsOfMenu(TSlimIOCommandSet::TwelveAOU, 155);
    ASSERT_EQ(ao12.size(), 2u);
    EXPECT_EQ(ao12[0].Caption, "Set AO12 in percent");
    EXPECT_EQ(ao12[1].Title, "SET AO12 VOLT");
    EXPECT_EQ(ao12[1].Register, 211);
    EXPECT_EQ(ao12[1].Code, 157);
}

// A button of a module without that menu does nothing, and leaves the flag as it was.
TEST(SlimIOCommands, UnlistedTagDoesNothing)
{
    TBench bench(129);
    TScriptedMenus menus;
    // Type 129 does have a menu under 104, and 0 is a valid tag on type 94, so both are real tags
    // that merely do not belong to this module.
    bench.Button(105);
    bench.Button(0);
    EXPECT_TRUE(menus.Shown.empty());
    EXPECT_TRUE(bench.Gateway.Unit().Writes().empty());
}

// A failed write reports in the status line only; the flag goes down all the same.
TEST(SlimIOCommands, FailedWriteReportsTheModuleError)
{
    TBench bench(96);
    // The unit falls silent only after the bench is built, so the failure comes from the command
    // and not from attaching the module or filling the page.
    bench.Gateway.Unit().SetSilent(true);
    TScriptedMenus menus;
    menus.Choose("&Set DO1");
    bench.Button(10);
    EXPECT_EQ(bench.Status, QStringList{"Error in communication with IO module"});
    EXPECT_TRUE(bench.Host.Errors.isEmpty());
    EXPECT_FALSE(UserActionActive);
}

// The DMX tool bar: start, stop and length at once, the 512 registers written and read in six
// blocks.
TEST(SlimIODmxToolBar, StartStopAndLength)
{
    struct TCase {
        int Tag;
        std::optional<const char*> Entry;
        TWrites Written;
    };
    const TCase cases[] = {
        {DMXStartTag, {}, {{10001, {1}}}},
        {DMXStopTag, {}, {{10001, {0}}}},
        {DMXLengthTag, "513", {}},
        {DMXLengthTag, "0", {}},
        {DMXLengthTag, "512", {{10000, {512}}}},
        {DMXLengthTag, nullptr, {}},
    };
    // One bench serves all cases here, since the module type stays the same; clearing the writes
    // in the loop is what separates them.
    TBench bench(110);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Tag);
        TScriptedDialogs dialogs;
        if (c.Entry)
            *c.Entry ? dialogs.EnterText(*c.Entry) : dialogs.CancelInput();
        bench.Gateway.Unit().ClearWrites();
        bench.Button(c.Tag);
        EXPECT_EQ(bench.Gateway.Unit().Writes(), c.Written);
        if (c.Entry) {
            ASSERT_EQ(dialogs.InputBoxes.size(), 1u);
            EXPECT_EQ(dialogs.InputBoxes[0].Caption, "SET DMX LENGTH");
        }
        EXPECT_FALSE(UserActionActive);
    }
}

TEST(SlimIODmxToolBar, WriteSendsTheTextsInSixBlocks)
{
    TBench bench(109);
    // A register's text holds the same 16 bits twice, in hex and as a signed decimal, hence
    // "0xFFFF,-1". The chosen registers are the first one, the start of the second block and the
    // last one.
    bench.Dmx().DMXRegisterValues.SetText(0, "0x00FF,255");
    bench.Dmx().DMXRegisterValues.SetText(100, "0x0100,256");
    bench.Dmx().DMXRegisterValues.SetText(511, "0xFFFF,-1");
    bench.Button(DMXWriteTag);
    // Six calls of 100, 100, 100, 100, 100 and 12 registers, each in requests of the frame size (50).
    const TWrites writes = bench.Gateway.Unit().Writes();
    // Five blocks of 100 split into two requests each and the last 12 fit in one: 5 * 2 + 1 = 11.
    // The check is fatal because the fixed indexes below need that many entries.
    ASSERT_EQ(writes.size(), 11u);
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].Address, int(50 * i));
        EXPECT_EQ(writes[i].Values.size(), i < 10 ? 50u : 12u);
    }
    EXPECT_EQ(writes[0].Values[0], 255);
    EXPECT_EQ(writes[2].Values[0], 256);
    // Register 511 is value 11 of request 10, as 10 * 50 + 11 = 511.
    EXPECT_EQ(writes[10].Values[11], 0xFFFF);
    EXPECT_EQ(bench.Gateway.Unit().Register(511), 0xFFFF);
    EXPECT_TRUE(bench.Status.isEmpty());
}

// An edited text that is no number stops the command before anything is sent.
TEST(SlimIODmxToolBar, WriteStopsOnATextThatIsNoNumber)
{
    TBench bench(110);
    // Register 300 opens the fourth block. If texts were converted block by block, registers 0 to
    // 299 would already have gone out in six requests; the empty write list shows that the
    // conversion of all texts comes first.
    bench.Dmx().DMXRegisterValues.SetText(300, "zz,1");
    bench.Button(DMXWriteTag);
    EXPECT_TRUE(bench.Gateway.Unit().Writes().empty());
    // A bad text ends up in the host's errors, unlike a failed transfer, which adds a line to
    // Status.
    ASSERT_EQ(bench.Host.Errors.size(), 1);
    EXPECT_TRUE(bench.Host.Errors[0].contains("is not a valid integer value"));
    EXPECT_FALSE(UserActionActive);
}

TEST(SlimIODmxToolBar, ReadFillsRowsAndEntries)
{
    TBench bench(110);
    bench.Gateway.Unit().SetRegister(0, 255);
    bench.Gateway.Unit().SetRegister(300, 0xFFFF);
    bench.Gateway.Unit().SetRegister(511, 0x1234);
    bench.Button(DMXReadTag);
    // A read has to update both the visible row and the module's stored text, because a later
    // write takes its values from the stored texts.
    EXPECT_EQ(bench.List().Value(0), "0x00FF,255");
    EXPECT_EQ(bench.Dmx().DMXRegisterValues.Text(0), "0x00FF,255");
    EXPECT_EQ(bench.List().Value(300), "0xFFFF,-1");
    EXPECT_EQ(bench.Dmx().DMXRegisterValues.Text(511), "0x1234,4660");
    EXPECT_EQ(bench.List().Value(1), "0x0000,0");
    EXPECT_TRUE(bench.Status.isEmpty());
}

// A block whose read fails keeps its rows and entries; the other blocks are read.
TEST(SlimIODmxToolBar, FailedBlockKeepsItsValues)
{
    TBench bench(110);
    bench.Gateway.Unit().AddBehaviour<TDeafBlock>(300);
    bench.Gateway.Unit().SetRegister(299, 7);
    bench.Gateway.Unit().SetRegister(300, 9);
    bench.Gateway.Unit().SetRegister(400, 5);
    // Row and entry are preset to 17, which differs from the device's 9 and from the initial 0.
    // Finding 17 afterwards therefore proves that the failed read neither stored a value nor reset
    // the old one.
    bench.Dmx().DMXRegisterValues.SetText(300, "0x0011,17");
    bench.List().SetValue(300, "0x0011,17");
    bench.Button(DMXReadTag);
    EXPECT_EQ(bench.Dmx().DMXRegisterValues.Text(299), "0x0007,7");
    EXPECT_EQ(bench.Dmx().DMXRegisterValues.Text(300), "0x0011,17");
    EXPECT_EQ(bench.List().Value(300), "0x0011,17");
    EXPECT_EQ(bench.Dmx().DMXRegisterValues.Text(301), "0x0000,0");
    EXPECT_EQ(bench.Dmx().DMXRegisterValues.Text(400), "0x0005,5");
    // One failed block gives one line, although the remaining blocks were still read after it.
    EXPECT_EQ(bench.Status, QStringList{"Error in communication with IO module"});
}

// The DMX list: control rows alone run their command, DMX rows get the list menu, a selection
// reaching the control area does nothing.
TEST(SlimIODmxList, ControlRowsWriteTheirRegister)
{
    struct TCase {
        const char* Reference;
        const char* RowValue;              // null: as built
        std::optional<const char*> Entry;
        TWrites Written;
    };
    const TCase cases[] = {
        {"4x10001", nullptr, "100", {{10000, {100}}}},
        {"4x10001", nullptr, "0", {}},
        {"4x10001", nullptr, "513", {}},
        {"4x10001", nullptr, "", {}},
        {"4x10002", "0x0000,0", {}, {{10001, {1}}}},
        {"4x10002", "0x0000,0,0", {}, {{10001, {1}}}},
        {"4x10002", "0x0001,1", {}, {{10001, {0}}}},
        {"4x10002", "0x????,?", {}, {{10001, {0}}}},
        {"4x10003", nullptr, "255", {{10002, {255}}}},
        {"4x10004", nullptr, "29", {}},
        {"4x10004", nullptr, "30", {{10003, {30}}}},
        {"4x10004", nullptr, "60001", {}},
        {"4x10013", nullptr, "7", {{10012, {7}}}},
    };
    TBench bench(110);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Reference) + " " + (c.RowValue ? c.RowValue : ""));
        const int row = bench.RowOf(c.Reference);
        // Rows 0 to 511 are the DMX registers and 512 is blank, so a control row lies beyond them.
        // The bound also catches the -1 of a reference that was not found.
        ASSERT_GE(row, 512);
        if (c.RowValue)
            bench.List().SetValue(row, c.RowValue);
        TScriptedMenus menus;
        TScriptedDialogs dialogs;
        if (c.Entry)
            dialogs.EnterText(*c.Entry);
        bench.Select({row});
        bench.Gateway.Unit().ClearWrites();
        bench.RightClick();
        EXPECT_TRUE(menus.Shown.empty());
        EXPECT_EQ(dialogs.InputBoxes.size(), c.Entry ? 1u : 0u);
        EXPECT_EQ(bench.Gateway.Unit().Writes(), c.Written);
        EXPECT_FALSE(UserActionActive);
    }
}

TEST(SlimIODmxList, SelectionsThatDoNothing)
{
    TBench bench(110);
    const int length = bench.RowOf("4x10001");
    const int mode = bench.RowOf("4x10002");
    TScriptedMenus menus;
    TScriptedDialogs dialogs;
    // Control rows run their command only when selected alone; with two of them it would be
    // unclear which one is meant.
    bench.Select({length, mode});
    bench.RightClick();
    bench.Select({512}); // the blank row after the DMX registers
    ASSERT_TRUE(bench.List().Reference(512).isEmpty());
    bench.RightClick();
    // Row 3 alone would bring up the list menu. The control row selected with it is enough to
    // suppress that.
    bench.Select({3, length});
    bench.RightClick();
    EXPECT_TRUE(menus.Shown.empty());
    EXPECT_TRUE(dialogs.InputBoxes.empty());
    EXPECT_TRUE(bench.Gateway.Unit().Writes().empty());

    // A module without DMX has no list menu, even with an ordinary row selected. The scripted
    // menus are shared with the first bench, so the check below covers both.
    TBench relays(133);
    relays.Select({3});
    relays.RightClick();
    EXPECT_TRUE(menus.Shown.empty());
}

TEST(SlimIODmxList, MenuEditsValuesAndComments)
{
    TBench bench(110);
    TScriptedMenus menus;
    TScriptedDialogs dialogs;
    // Rows 3 and 5 to 16.
    bench.Select({3, 5});
    menus.Choose("Change register &value");
    dialogs.EnterText("16");
    bench.RightClick();
    ASSERT_EQ(menus.Shown.size(), 1u);
    ASSERT_EQ(menus.Items[0].size(), 4u);
    EXPECT_EQ(menus.Items[0][2].Caption, "-");
    EXPECT_EQ(bench.List().Value(3), "0x0010,16");
    EXPECT_EQ(bench.List().Value(5), "0x0010,16");
    // Row 4 lies between the selected rows and must keep its value: the change follows the
    // selected rows, not the span from first to last.
    EXPECT_EQ(bench.List().Value(4), "0x0000,0");
    EXPECT_EQ(bench.Dmx().DMXRegisterValues.Text(5), "0x0010,16");
    EXPECT_EQ(dialogs.InputBoxes.back().Caption, "SET VALUES");
    // Out of range and empty: nothing.
    for (const char* entry : {"256", "-1", ""}) {
        // The menu accepts 0 to 255, although a stored text can hold a full 16-bit value. A
        // refused entry leaves the earlier 16 in place.
        menus.Choose("Change register &value");
        dialogs.EnterText(entry);
        bench.RightClick();
        EXPECT_EQ(bench.Dmx().DMXRegisterValues.Text(3), "0x0010,16");
    }
    // Comments of rows 0 and 1: preset with row 0's, Cancel changes nothing, OK both.
    bench.Select({0, 1});
    menus.Choose("Change &comment");
    dialogs.CancelInput();
    bench.RightClick();
    // The default comments count registers from 1, so row 0 carries "DMX Register 1".
    EXPECT_EQ(dialogs.InputBoxes.back().Text, "Current value of DMX Register 1");
    EXPECT_EQ(bench.Dmx().DMXRegisterComments.Text(1), "Current value of DMX Register 2");
    menus.Choose("Change &comment");
    dialogs.EnterText("Spot");
    bench.RightClick();
    EXPECT_EQ(bench.Dmx().DMXRegisterComments.Text(0), "Spot");
    EXPECT_EQ(bench.Dmx().DMXRegisterComments.Text(1), "Spot");
    EXPECT_EQ(bench.List().Description(1), "Spot");
    EXPECT_EQ(bench.List().Description(2), "Current value of DMX Register 3");
    // None selected: the menu still comes; a value change touches nothing, set all everything.
    bench.Select({});
    menus.Choose("Change register &value");
    dialogs.EnterText("9");
    bench.RightClick();
    // Row 0 still reads 0 and not 9: with nothing selected there is no fallback to the first or
    // current row.
    EXPECT_EQ(bench.Dmx().DMXRegisterValues.Text(0), "0x0000,0");
    menus.Choose("Set &all registers");
    dialogs.EnterText("0x20");
    bench.RightClick();
    for (int i : {0, 3, 511})
        EXPECT_EQ(bench.List().Value(i), "0x0020,32");
    EXPECT_EQ(bench.Dmx().DMXRegisterValues.Text(511), "0x0020,32");
    // Setting all registers stops at the DMX rows; the control rows below them keep their unread
    // mark.
    EXPECT_EQ(bench.List().Value(bench.RowOf("4x10001")), "0x????,?");
    // Menu edits change the list and the stored texts, not the device. Sending them takes the tool
    // bar's write command.
    EXPECT_TRUE(bench.Gateway.Unit().Writes().empty());
    EXPECT_FALSE(UserActionActive);
}

// A double click does what a right click does.
TEST(SlimIODmxList, DoubleClickIsARightClick)
{
    TBench bench(110);
    TScriptedMenus menus;
    TScriptedDialogs dialogs;
    bench.Select({7});
    menus.Choose("Change register &value");
    dialogs.EnterText("1");
    // The first half calls the handler directly. The second emits the view's own signal, which
    // also proves that the signal is connected to it.
    bench.Host.RunCommand([&] { bench.Page->_SLIMIOsListDblClick(); });
    EXPECT_EQ(bench.List().Value(7), "0x0001,1");
    const int length = bench.RowOf("4x10001");
    bench.Select({length});
    dialogs.EnterText("24");
    emit bench.Page->ListView()->doubleClicked(bench.List().index(length, 0));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The list holds the length alone, since the value change on row 7 sent nothing.
    EXPECT_EQ(bench.Gateway.Unit().Writes(), (TWrites{{10000, {24}}}));
}

// The 12AOU's last output: the volt item writes its register; a cancelled entry writes nothing.
TEST(SlimIOCommands, TwelveAnalogOutputsLastOutput)
{
    TBigIOPageOnGateway bench(177);
    TFakeGateway& gateway = bench.Gateway;
    TBIGIOConverter& module = bench.Module;
    TBIGIOPage& page = bench.Page;
    // Found by object name, so renaming the action breaks this test at run time and not at compile
    // time. Its data is the menu tag, the same 155 under which the command table lists AO12.
    QAction* ao12 = page.findChild<QAction*>(QStringLiteral("actAO12"));
    ASSERT_NE(ao12, nullptr);
    EXPECT_EQ(ao12->data().toInt(), 155);
    // The cast is needed because a bare nullptr has its own type, and the braced list could not be
    // deduced from two different ones.
    for (const char* entry : {"10000", static_cast<const char*>(nullptr)}) {
        TScriptedMenus menus;
        TScriptedDialogs dialogs;
        menus.Choose("Set AO12 in Volt");
        entry ? dialogs.EnterText(entry) : dialogs.CancelInput();
        gateway.Unit().ClearWrites();
        // Triggers the action itself, so the path from the tool-bar button through its tag to the
        // menu is covered too.
        ao12->trigger();
        ASSERT_EQ(menus.Items.size(), 1u);
        EXPECT_EQ(menus.Items[0][0].Caption, "Set AO12 in percent");
        EXPECT_EQ(gateway.Unit().Writes(), (entry ? TWrites{{211, {10000}}} : TWrites{}));
        EXPECT_FALSE(UserActionActive);
        // The command must leave the module closed after a cancelled entry as well as after a
        // write.
        EXPECT_FALSE(module.IsOpen());
    }
}
