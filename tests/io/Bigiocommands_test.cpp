// The BIG IO page's module commands on a recording host against the fake gateway: the registers
// each command writes, in order, for entries, questions and menus answered from a script, and
// the action flag after every way out.

#include "comm/ui/Useraction.h"
#include "io/Bigioconverter.h"
#include "io/ui/Bigiopage.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMenus.h"
#include "io/Iomodulebench.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>

namespace {

using TWrites = std::vector<TFakeDevice::TWrite>;


// A module that takes every request but leaves writes to one register unanswered.
class TDeafToWrites : public TFakeDeviceBehaviour {
public:
    explicit TDeafToWrites(int address) : Address(address) {}
    // Functions 6 and 16 are the Modbus register writes. Reads still get their answer, so the
    // module opens normally and the command then runs into the silence. Address is compared with
    // the start of the request: a block write that begins below it and runs across it is answered.
    bool Answers(TFakeDevice&, const TFakeRequest& request) override
    {
        return !((request.Function == 6 || request.Function == 16) && request.Address == Address);
    }

private:
    int Address;
};

// The BIG IO page with its module on the fake gateway; status lines at 1000 recorded.
struct TBench : TModulePageBench<TBIGIOPage, TBIGIOConverter> {
    explicit TBench(int typeCode) : TModulePageBench(typeCode) {}
    QAction* Action(const char* name) const { return Page->findChild<QAction*>(QLatin1String(name)); }
    void Trigger(const char* action)
    {
        QAction* a = Action(action);
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }
    void SetCombo(const char* name, int index) { Page->findChild<QComboBox*>(QLatin1String(name))->setCurrentIndex(index); }
    QString Label() const { return Page->findChild<QLabel*>(QStringLiteral("BIGIOFRAMModbusAdress"))->text(); }
    // Presets, clears the logs, runs the command.
    void Run(const char* action, std::initializer_list<std::pair<int, uint16_t>> presets = {})
    {
        // The presets go in before the logs are cleared, so Writes() and RequestCount() afterwards
        // speak for this command. A test that runs several commands on one bench sees the last
        // one's traffic, while the scripted menus and dialogs keep collecting.
        for (const auto& [reg, value] : presets)
            Gateway.Unit().SetRegister(reg, value);
        Gateway.Unit().ClearWrites();
        Gateway.ClearRequests();
        Status.clear();
        Trigger(action);
    }
};

// One command run: a menu choice ("" dismisses, null: no menu), an entry (null: none), a
// question's answer, presets and the writes expected in order.
struct TCase {
    int TypeCode;
    const char* Action;
    const char* Choice;
    std::optional<QString> Entry;
    std::initializer_list<std::pair<int, uint16_t>> Presets;
    TWrites Written;
    std::optional<QString> ErrorBox = std::nullopt;
    // A {} in a case's initialiser gives the zero value of the enum, not this default. A command
    // that asks a question needs its answer spelt out, or the field left off.
    TMsgResult Answer = TMsgResult::Yes;
    int Selection = 0;   // cbROs or cbLEDgroup
};

// Runs each case on a bench of its own, so registers and logs start fresh, then checks the writes
// and the state left behind. combo names the selector to set first; null leaves the selectors
// alone.
void RunCases(std::span<const TCase> cases, const char* combo)
{
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4")
                         .arg(c.TypeCode)
                         .arg(QLatin1String(c.Action), QString::fromUtf8(c.Choice ? c.Choice : "-"),
                              c.Entry.value_or(QStringLiteral("-")))
                         .toStdString());
        TBench b(c.TypeCode);
        if (combo)
            b.SetCombo(combo, c.Selection);
        TScriptedMenus menus;
        TScriptedDialogs dialogs;
        if (c.Choice && *c.Choice)
            menus.Choose(QString::fromUtf8(c.Choice));
        else if (c.Choice)
            menus.Dismiss();
        if (c.Entry)
            dialogs.EnterText(*c.Entry);
        dialogs.Answer(c.Answer);
        b.Run(c.Action, c.Presets);
        EXPECT_FALSE(menus.Missing);
        EXPECT_EQ(b.Gateway.Unit().Writes(), c.Written);
        // Question boxes land in Boxes too, so errors are counted by icon; a confirmed deletion
        // must not count as one.
        const auto errors = std::count_if(dialogs.Boxes.begin(), dialogs.Boxes.end(),
                                          [](const TMessageBoxRequest& r) { return r.Icon == TMsgIcon::Error; });
        EXPECT_EQ(errors, c.ErrorBox ? 1 : 0);
        if (c.ErrorBox && errors == 1) {
            EXPECT_EQ(dialogs.Boxes.back().Text, *c.ErrorBox);
        }
        // Nothing written: nothing opened either (the question, entry or menu came first).
        if (c.Written.empty() && (c.ErrorBox || c.Choice || c.Answer == TMsgResult::No)) {
            // The condition leaves out a plain entry refused for its range. The fade speed 65536
            // has no menu, no error box and the answer Yes, and that command opens the module
            // before it checks the range. Its abc case has an error box and is covered, as the
            // text is parsed before the opening.
            EXPECT_EQ(b.Gateway.RequestCount(), 0u);
        }
        EXPECT_TRUE(b.Status.isEmpty()) << b.Status.join('|').toStdString();
        EXPECT_FALSE(UserActionActive);
        EXPECT_FALSE(b.Module.IsOpen());
    }
}

} // namespace

// Covers two register layouts. Type 37 has its outputs at 101, the counter reset at 99 and the
// logic commands at 21000 and 21001. Types 115 and 116 have their outputs at 10002, and 115 uses
// 9999, 51000 and 51001 for the rest.
TEST(BigIOCommands, RelayModuleOutputsCountersAndLogicSwitch)
{
    // An output command changes one bit of the register's present word, so the preset decides the
    // result. From 0x0005, toggling RO3 flips bit 2 and gives 0x0001, switching RO8 on adds bit 7
    // for 0x0085, and switching RO1 off clears bit 0 for 0x0004. Counter reset and logic deletion
    // write 1 after a Yes and nothing after a No.
    const TCase cases[] = {
        {37, "act16DI8ROSetRelayOutputs", "Toggle RO3", std::nullopt, {{101, 0x0005}}, {{101, {0x0001}}}},
        {37, "act16DI8ROSetRelayOutputs", "Set RO8 to ON", std::nullopt, {{101, 0x0005}}, {{101, {0x0085}}}},
        {37, "act16DI8ROSetRelayOutputs", "Set RO1 to OFF", std::nullopt, {{101, 0x0005}}, {{101, {0x0004}}}},
        {115, "act16DI8ROSetRelayOutputs", "Set RO2 to ON", std::nullopt, {{10002, 0x0001}}, {{10002, {0x0003}}}},
        {116, "act16DI8ROSetRelayOutputs", "Set RO2 to ON", std::nullopt, {{10002, 0x0000}}, {{10002, {0x0002}}}},
        {37, "act16DI8ROSetRelayOutputs", "", std::nullopt, {}, {}},
        {37, "act16DI8ROResetCounters", nullptr, std::nullopt, {}, {{99, {1}}}},
        {115, "act16DI8ROResetCounters", nullptr, std::nullopt, {}, {{9999, {1}}}},
        {37, "act16DI8ROResetCounters", nullptr, std::nullopt, {}, {}, std::nullopt, TMsgResult::No},
        {37, "act16DI8ROEnableLogic", nullptr, std::nullopt, {}, {{21000, {1}}}},
        {115, "act16DI8RODisableLogic", nullptr, std::nullopt, {}, {{51000, {0}}}},
        {37, "act16DI8ROClearAllLogic", nullptr, std::nullopt, {}, {{21001, {1}}}},
        {115, "act16DI8ROClearAllLogic", nullptr, std::nullopt, {}, {{51001, {1}}}},
        {115, "act16DI8ROClearAllLogic", nullptr, std::nullopt, {}, {}, std::nullopt, TMsgResult::No},
    };
    RunCases(cases, "cbROs");
}

TEST(BigIOCommands, RelayModuleMenusAndQuestionsAsShown)
{
    TBench b(37);
    b.SetCombo("cbROs", 4);
    TScriptedMenus menus;
    TScriptedDialogs dialogs;
    menus.Dismiss();
    b.Run("act16DI8ROSetRelayOutputs");
    menus.Dismiss();
    b.Run("act16DI8ROConfigureLogic");
    dialogs.Answer(TMsgResult::No);
    b.Run("act16DI8ROClearAllLogic");
    ASSERT_EQ(menus.Items.size(), 2u);
    // Three entries per output, in the order ON, OFF, Toggle, for eight outputs. The entries of
    // ROn begin at 3 * (n - 1): RO8 begins at 21, so OFF is 22 and Toggle 23.
    ASSERT_EQ(menus.Items[0].size(), 24u);
    EXPECT_EQ(menus.Items[0][0].Caption, "Set RO1 to ON");
    EXPECT_EQ(menus.Items[0][22].Caption, "Set RO8 to OFF");
    EXPECT_EQ(menus.Items[0][23].Caption, "Toggle RO8");
    ASSERT_EQ(menus.Items[1].size(), 6u);
    EXPECT_EQ(menus.Items[1][2].Caption, "Mapping for SWITCH ON RO5");
    EXPECT_EQ(menus.Items[1][5].Caption, "Pulse time for PULSE RO5");
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Do you really want to delete the complete logic mapping in the IO module  ?");
    EXPECT_EQ(dialogs.Boxes[0].Caption, "DELETE COMPLETE LOGIC CONFIGURATION");
    EXPECT_EQ(dialogs.Boxes[0].Icon, TMsgIcon::Question);
    EXPECT_EQ(dialogs.Boxes[0].Buttons, TMsgButtons::YesNo);
    // Run clears the log at its start, so this speaks for the last command, the refused deletion.
    EXPECT_TRUE(b.Gateway.Unit().Writes().empty());
    EXPECT_FALSE(UserActionActive);
}

// The expected registers follow from the selected output and the kind of entry. Masks lie in
// blocks of eight: SWITCH ON for RO4 is 20000 + 16 + 3 = 20019, PULSE for RO8 is 20000 + 32 + 7 =
// 20039. Pulse times take two registers per output from 20064 on, so RO2 starts at 20066. Type 115
// has its mask 30000 higher, at 50019.
TEST(BigIOCommands, LogicMasksAndPulseTimes)
{
    // A mask may be entered in decimal or as hexadecimal with 0x or $, and keeps its low 16 bits:
    // 70000 - 65536 = 4464. A pulse time has 32 bits, high word first: 100000 = 1 * 65536 + 34464.
    // An empty mask and a negative time write nothing and show no error, while text that is no
    // number brings up the error box.
    const TCase cases[] = {
        {37, "act16DI8ROConfigureLogic", "Mapping for SWITCH ON RO4", "0x8001", {}, {{20019, {32769}}}, {}, {}, 3},
        {115, "act16DI8ROConfigureLogic", "Mapping for SWITCH ON RO4", "0x8001", {}, {{50019, {32769}}}, {}, {}, 3},
        {37, "act16DI8ROConfigureLogic", "Mapping for SWITCH RO1", "70000", {}, {{20000, {4464}}}},
        {37, "act16DI8ROConfigureLogic", "Mapping for PULSE RO8", "$10", {}, {{20039, {16}}}, {}, {}, 7},
        {37, "act16DI8ROConfigureLogic", "Pulse time for PULSE RO2", "100000", {}, {{20066, {1, 34464}}}, {}, {}, 1},
        {37, "act16DI8ROConfigureLogic", "Pulse time for PULSE RO2", "-1", {}, {}, {}, {}, 1},
        {37, "act16DI8ROConfigureLogic", "Mapping for TOGGLE RO1", "", {}, {}},
        {37, "act16DI8ROConfigureLogic", "Mapping for TOGGLE RO1", "abc", {}, {}, "'abc' is not a valid integer value"},
        {37, "act16DI8ROConfigureLogic", "", std::nullopt, {}, {}},
    };
    RunCases(cases, "cbROs");
    // The pulse time goes in one request.
    TBench b(37);
    b.SetCombo("cbROs", 1);
    TScriptedMenus menus;
    TScriptedDialogs dialogs;
    menus.Choose("Pulse time for PULSE RO2");
    dialogs.EnterText("100000");
    b.Run("act16DI8ROConfigureLogic");
    // Function 16 writes several registers in one request, so both halves of the time change
    // together. Split in two, the module could for a moment combine the new high word with the old
    // low one.
    EXPECT_EQ(b.FunctionCodes().back(), 16);
    ASSERT_EQ(dialogs.InputBoxes.size(), 1u);
    EXPECT_EQ(dialogs.InputBoxes[0].Caption, "SET TIME for PULSE");
    EXPECT_EQ(dialogs.InputBoxes[0].Prompt, "Enter a new time in 1/10s for PULSE as decimal number");
}

TEST(BigIOCommands, FramAddressOnlyClaimsWhatWasWritten)
{
    struct TFramCase {
        int TypeCode;
        QString Entry;
        TWrites Written;
        QString Label;
        QString Message;   // the plain message, "" none
        // Makes the module ignore the write to 65221, so the flag fits type 37; type 178 writes
        // its address to 65222.
        bool Deaf = false;
    };
    const TFramCase cases[] = {
        {37, "255", {{65221, {255}}}, "255", "Successfully changed the MODBUS address in the FRAM to 255"},
        {37, "256", {}, "???", "ERROR: Wrong MODBUS address 256,nothing chnaged!"},
        {37, "0x10", {{65221, {16}}}, "16", "Successfully changed the MODBUS address in the FRAM to 16"},
        {178, "5", {{65222, {5}}}, "5", "Successfully changed the MODBUS address in the FRAM to 5"},
        {37, "", {}, "12", ""},
        {37, "7", {}, "???", "", true},
    };
    for (const TFramCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.TypeCode).arg(c.Entry).toStdString());
        TBench b(c.TypeCode);
        if (c.Deaf)
            b.Gateway.Unit().AddBehaviour<TDeafToWrites>(65221);
        b.Page->findChild<QLabel*>(QStringLiteral("BIGIOFRAMModbusAdress"))->setText(QStringLiteral("12"));
        TScriptedDialogs dialogs;
        dialogs.EnterText(c.Entry);
        b.Gateway.Unit().ClearWrites();
        b.Page->findChild<QPushButton*>(QStringLiteral("BIGIOSetFRAMMODBUSAddress"))->click();
        ASSERT_EQ(dialogs.InputBoxes.size(), 1u);
        EXPECT_EQ(dialogs.InputBoxes[0].Caption, "SET NEW FRAM MODBUS ADDRESS");
        EXPECT_EQ(b.Gateway.Unit().Writes(), c.Written);
        EXPECT_EQ(b.Label(), c.Label);
        ASSERT_EQ(dialogs.Boxes.size(), c.Message.isEmpty() ? 0u : 1u);
        if (!c.Message.isEmpty()) {
            EXPECT_EQ(dialogs.Boxes[0].Text, c.Message);
        }
        EXPECT_EQ(b.Status, c.Deaf ? QStringList{"Error in communication with IO module"} : QStringList{});
        EXPECT_FALSE(UserActionActive);
        EXPECT_FALSE(b.Module.IsOpen());
    }
}

TEST(BigIOCommands, FailedOpenShowsItsErrorAndWritesNothing)
{
    const char* actions[] = {"act16DI8ROEnableLogic", "act16DI8ROSetRelayOutputs"};
    for (const char* action : actions) {
        SCOPED_TRACE(action);
        TBench b(37);
        b.Gateway.Unit().SetModel(57); // another module answers
        TScriptedMenus menus;
        // Needed by the output command, whose menu comes before the opening; the logic switch
        // shows no menu and leaves the choice unused.
        menus.Choose("Toggle RO1");
        TScriptedDialogs dialogs;
        b.Run(action);
        EXPECT_TRUE(b.Gateway.Unit().Writes().empty());
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Icon, TMsgIcon::Error);
        EXPECT_EQ(dialogs.Boxes[0].Text, "Device type doesn't match the configured one! Please check your configuration!");
        EXPECT_FALSE(UserActionActive);
        EXPECT_FALSE(b.Module.IsOpen());
    }
}

// Digital outputs are spread over 16-bit registers: DOn sits in register (n - 1) / 16 at bit (n -
// 1) % 16. DO16 is register 0 bit 15, DO17 register 1 bit 0, DO49 register 3 bit 0. The diagnostic
// bits start at register 4 for type 84 and at 2 for type 55, so DO30 there is register 2 + 1 = 3,
// bit 13, and 0xFFFF becomes 0xDFFF.
TEST(BigIOCommands, OutputMenusAndCounterResets)
{
    // Pulse times start at 200, one register per output: RO8 is 207, DO60 is 259. The relay entry
    // may have a fraction and is stored times ten, 2.5 as 25; 6553.5 just fits as 65535 and 6600
    // does not. The DO entry is a whole number stored as it is. Setting RO1 in 0x0102 expects
    // 0x0003, the high byte cleared, while resetting RO2 expects 0x0100, the high byte kept.
    const TCase cases[] = {
        {55, "act30DOSetDO", "Set DO17", std::nullopt, {{1, 0x0000}}, {{1, {0x0001}}}},
        {55, "act30DOSetDO", "Set DO16", std::nullopt, {{0, 0x0001}}, {{0, {0x8001}}}},
        {84, "act60DOResetDO", "Reset DO49", std::nullopt, {{3, 0xFFFF}}, {{3, {0xFFFE}}}},
        {84, "act60DODiagDOOn", "Switch diag mode to ON for DO49", std::nullopt, {{7, 0x0000}}, {{7, {0x0001}}}},
        {55, "act30DODiagDOOff", "Switch diag mode to OFF for DO30", std::nullopt, {{3, 0xFFFF}}, {{3, {0xDFFF}}}},
        {57, "act8COSetRO", "Set RO1", std::nullopt, {{100, 0x0102}}, {{100, {0x0003}}}},
        {57, "act8COResetRO", "Reset RO2", std::nullopt, {{100, 0x0102}}, {{100, {0x0100}}}},
        {108, "act8COSetRO", "Set RO1", std::nullopt, {{100, 0x0102}}, {{100, {0x0003}}}},
        {57, "act8COPulseRO", "Pulse RO3", "2.5", {}, {{202, {25}}}},
        {57, "act8COPulseRO", "Pulse RO3", "0.05", {}, {{202, {0}}}},
        {57, "act8COPulseRO", "Pulse RO3", "6553.5", {}, {{202, {65535}}}},
        {57, "act8COPulseRO", "Pulse RO3", "6600", {}, {}},
        {57, "act8COPulseRO", "Pulse RO3", "-0.1", {}, {}},
        {57, "act8COPulseRO", "Pulse RO3", "", {}, {}},
        {57, "act8COPulseRO", "Pulse RO3", "abc", {}, {}, "'abc' is not a valid floating point value"},
        {151, "act8COPulseRO", "Pulse RO8", "1", {}, {{207, {10}}}},
        {84, "act60DOPulseDO", "Pulse DO60", "30", {}, {{259, {30}}}},
        {55, "act30DOPulseDO", "Pulse DO1", "65535", {}, {{200, {65535}}}},
        {55, "act30DOPulseDO", "Pulse DO1", "65536", {}, {}},
        {55, "act30DOPulseDO", "Pulse DO1", "-1", {}, {}},
        {55, "act30DOPulseDO", "Pulse DO1", "1.5", {}, {}, "'1.5' is not a valid integer value"},
        {55, "act30DOSetDO", "", std::nullopt, {}, {}},
        {84, "act60DOPulseDO", "", std::nullopt, {}, {}},
        {43, "act32DIResetCounters", nullptr, std::nullopt, {}, {{9999, {1}}}},
        {53, "act14RIResetCounters", nullptr, std::nullopt, {}, {{9999, {1}}}},
        {72, "act48RIResetCounters", nullptr, std::nullopt, {}, {{9999, {1}}}},
        {139, "act64DIResetCounters", nullptr, std::nullopt, {}, {{9999, {1}}}},
        {43, "act32DIResetCounters", nullptr, std::nullopt, {}, {}, std::nullopt, TMsgResult::No},
    };
    RunCases(cases, nullptr);
}

TEST(BigIOCommands, OutputMenusAndQuestionsAsShown)
{
    TBench b(84);
    TScriptedMenus menus;
    TScriptedDialogs dialogs;
    menus.Dismiss();
    b.Run("act60DODiagDOOff");
    menus.Choose("Pulse DO7");
    dialogs.CancelInput();
    b.Run("act60DOPulseDO");
    ASSERT_EQ(menus.Items.size(), 2u);
    ASSERT_EQ(menus.Items[0].size(), 60u);
    EXPECT_EQ(menus.Items[0][59].Caption, "Switch diag mode to OFF for DO60");
    ASSERT_EQ(dialogs.InputBoxes.size(), 1u);
    EXPECT_EQ(dialogs.InputBoxes[0].Caption, "SET NEW PULSE TIME");
    EXPECT_EQ(dialogs.InputBoxes[0].Prompt, "Enter a new pulse time in 100ms");
    EXPECT_EQ(b.Gateway.RequestCount(), 0u);
    EXPECT_FALSE(UserActionActive);

    // A second bench, for a module with counters. The dialogs are shared, and the first bench
    // showed no message box, hence the single entry in Boxes below.
    TBench ri(74);
    dialogs.Answer(TMsgResult::No);
    ri.Run("act64DIResetCounters");
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Do you really want to delete all counters for DI1..DI64 in the IO module  ?");
    EXPECT_EQ(dialogs.Boxes[0].Caption, "DELETE ALL COUNTERS");
    EXPECT_EQ(dialogs.Boxes[0].Icon, TMsgIcon::Question);
    EXPECT_TRUE(ri.Gateway.Unit().Writes().empty());

    // The tool bars hold their commands in their order.
    QStringList bar;
    for (QAction* action : b.Page->findChild<QToolBar*>(QStringLiteral("ActionToolBar60DO"))->actions())
        bar << action->text();
    EXPECT_EQ(bar, (QStringList{"&Set digital output", "&Reset digital output", "&Pulse digital output",
                                "Switch diagnostic mode to O&N", "Switch diagnostic mode to O&FF"}));
}

// The entry 1 would go to register 202 as 10, but that write gets no answer. The failure gives a
// status line, not a box, and the command still reaches its normal end with the flag down and the
// module closed.
TEST(BigIOCommands, SilentModuleReportsEachWriteAndEndsNormally)
{
    TBench b(57);
    b.Gateway.Unit().AddBehaviour<TDeafToWrites>(202);
    TScriptedMenus menus;
    TScriptedDialogs dialogs;
    menus.Choose("Pulse RO3");
    dialogs.EnterText("1");
    b.Run("act8COPulseRO");
    EXPECT_TRUE(b.Gateway.Unit().Writes().empty());
    EXPECT_EQ(b.Status, QStringList{"Error in communication with IO module"});
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_FALSE(UserActionActive);
    EXPECT_FALSE(b.Module.IsOpen());
}

TEST(BigIOCommands, OlderBuildHasNeitherTheSixtyOutputsNorTheColourCommands)
{
    // Has to stand before the bench, since the page creates its actions for the edition in force
    // when it is built. Being declared first, it also outlives the bench.
    TScopedEdition older(Edition2020());
    TBench b(55);
    EXPECT_NE(b.Action("act30DOSetDO"), nullptr);
    EXPECT_NE(b.Action("act4LED_ChooseDemo"), nullptr);
    EXPECT_EQ(b.Action("act60DOSetDO"), nullptr);
    EXPECT_EQ(b.Action("actSetRGB"), nullptr);
    EXPECT_EQ(b.Action("actSetHSVEFFECTS"), nullptr);
    TScriptedMenus menus;
    menus.Choose("Set DO30");
    b.Run("act30DOSetDO", {{1, 0}});
    EXPECT_EQ(b.Gateway.Unit().Writes(), (TWrites{{1, {0x2000}}}));
}

// With g the zero-based group, channels A, B and C are at 3 * g and the two registers after it,
// the mode at 12 + g, the fade speed at 16 + g, the minimum time at 20 + g and the maximum time at
// 24 + g. The flash demo for index 2 thus writes 6, 18, 22, 26 and 14. Its mode goes last, while
// Demo OFF writes mode 0 first; the order is part of the check.
TEST(BigIOCommands, LedMenusAndEntries)
{
    // RGB lies at 1000 + 3 * g and HSV at 1012 + 3 * g: GREEN for index 3 is 1010, SATURATION for
    // index 1 is 1016. Hue counts hundredths of a degree, 345 as 34500, and stops at 35999; the
    // plain channels stop at 4095. An effect fills ten registers from 10000 + 10 * g, then sets
    // the mode to 0 and after that to 6.
    const TCase cases[] = {
        {39, "act4LED_ChooseDemo", "Demo flash C 5s", std::nullopt, {},
         {{6, {0, 0, 4095}}, {18, {10}}, {22, {50}}, {26, {50}}, {14, {2}}}, {}, {}, 2},
        {39, "act4LED_ChooseDemo", "Demo OFF", std::nullopt, {},
         {{12, {0}}, {0, {4095, 4095, 4095}}, {16, {10}}, {20, {10}}, {24, {10}}}},
        {178, "act4LED_ChooseDemo", "Demo A 100%", std::nullopt, {},
         {{3, {4095, 0, 0}}, {13, {1}}, {17, {10}}, {21, {10}}, {25, {10}}}, {}, {}, 1},
        {39, "act4LED_ChooseDemo", "", std::nullopt, {}, {}},
        {39, "act4LED_SetLEDMode", "SEQUENCE", std::nullopt, {}, {{15, {5}}}, {}, {}, 3},
        {39, "act4LED_SetChannelB", "Set B to 3072 (75%)", std::nullopt, {}, {{4, {3072}}}, {}, {}, 1},
        {39, "act4LED_SetChannelA", "Set A to xx%", "4096", {}, {}},
        {39, "act4LED_SetChannelA", "Set A to xx%", "0x0FFF", {}, {{0, {4095}}}},
        {39, "act4LED_SetChannelA", "Set A to xx%", "0x1000", {}, {}},
        {39, "act4LED_SetChannelC", "Set C to xx%", "", {}, {}},
        {39, "act4LED_SetChannelC", "Set C to xx%", "x", {}, {}, "'x' is not a valid integer value"},
        {178, "actSetRGB", "Set GREEN to 5000 (50%)", std::nullopt, {}, {{1010, {5000}}}, {}, {}, 3},
        {178, "actSetRGB", "Set BLUE to xx%", "10000", {}, {{1005, {10000}}}, {}, {}, 1},
        {178, "actSetHSV", "Set HUE to 345\u00b0 (33000\u00b0 -> LIGHT BLUE RED)", std::nullopt, {}, {{1012, {34500}}}},
        {178, "actSetHSV", "Set SATURATION to xx%", "10000", {}, {{1016, {10000}}}, {}, {}, 1},
        {178, "actSetHSV", "Set VALUE to xx%", "10000", {}, {{1014, {10000}}}},
        {178, "actSetHSV", "Set HUE to xx%", "36000", {}, {}},
        {178, "actSetHSV", "Set HUE to xx%", "35999", {}, {{1021, {35999}}}, {}, {}, 3},
        {178, "actSetHSVEFFECTS", "Set HSV EFFECT full color circle (0-360\u00b0) fast", std::nullopt, {},
         {{10010, {0, 0, 35999, 1000, 10000, 10000, 0, 10000, 10000, 0}}, {13, {0}}, {13, {6}}}, {}, {}, 1},
        {178, "actSetHSVEFFECTS", "Set HSV EFFECT BLUE pulsing type 1 fast", std::nullopt, {},
         {{10000, {2, 24000, 0, 0, 10000, 10000, 0, 1000, 10000, 2000}}, {12, {0}}, {12, {6}}}},
        {178, "actSetHSVEFFECTS", "", std::nullopt, {}, {}},
        {39, "act4LED_SetFadeSpeed", nullptr, "65535", {}, {{16, {65535}}}},
        {39, "act4LED_SetMinimumTime", nullptr, "7", {}, {{22, {7}}}, {}, {}, 2},
        {39, "act4LED_SetMaximumTime", nullptr, "$FFFF", {}, {{27, {65535}}}, {}, {}, 3},
        {39, "act4LED_SetFadeSpeed", nullptr, "65536", {}, {}},
        {39, "act4LED_SetFadeSpeed", nullptr, "abc", {}, {}, "'abc' is not a valid integer value"},
    };
    RunCases(cases, "cbLEDgroup");
}

// Two kinds of entry check their range at different times: a channel value before the module is
// opened, a fade speed after it.
TEST(BigIOCommands, LedEntriesAsShownAndWhatTheyOpen)
{
    TBench b(39);
    b.SetCombo("cbLEDgroup", 1);
    TScriptedMenus menus;
    TScriptedDialogs dialogs;
    menus.Choose("Set A to xx%");
    dialogs.CancelInput();
    b.Run("act4LED_SetChannelA");
    ASSERT_EQ(dialogs.InputBoxes.size(), 1u);
    EXPECT_EQ(dialogs.InputBoxes[0].Caption, "NEW VALUE FOR LED Group 2 A");
    EXPECT_EQ(dialogs.InputBoxes[0].Prompt, "Enter a new value for channel A in LED Group 2 (0..4095)");
    EXPECT_EQ(b.Gateway.RequestCount(), 0u);
    // A cancelled fade speed opens nothing; one out of range opens and closes the module.
    dialogs.CancelInput();
    b.Run("act4LED_SetFadeSpeed");
    EXPECT_EQ(dialogs.InputBoxes[1].Caption, "SET NEW FADE SPEED for LED Group 2");
    EXPECT_EQ(dialogs.InputBoxes[1].Prompt,
              "Enter a new fade speed for the two modes: FADE and RANDOM (in 1/100s steps)");
    EXPECT_EQ(b.Gateway.RequestCount(), 0u);
    dialogs.EnterText("65536");
    b.Run("act4LED_SetFadeSpeed");
    EXPECT_GT(b.Gateway.RequestCount(), 0u);
    EXPECT_TRUE(b.Gateway.Unit().Writes().empty());
    EXPECT_FALSE(b.Module.IsOpen());
    EXPECT_FALSE(UserActionActive);
}

TEST(BigIOCommands, EffectPausesBetweenItsModeWrites)
{
    TBench b(178);
    TScriptedMenus menus;
    menus.Choose("Set HSV EFFECT RED pulsing slow");
    // Building the bench may have slept already, so the amount so far is the zero point.
    const int slept = b.Clock.SleptMs();
    std::vector<int> sleptAtWrite;
    b.Gateway.Unit().OnWrite(12, 1, [&](TFakeDevice&, int, const std::vector<uint16_t>&) {
        sleptAtWrite.push_back(b.Clock.SleptMs() - slept);
    });
    b.Run("actSetHSVEFFECTS");
    ASSERT_EQ(sleptAtWrite.size(), 2u);
    EXPECT_GE(sleptAtWrite[1] - sleptAtWrite[0], 200);
    // Third request from the end: the effect registers in one function 16 request, followed by the
    // two mode writes. The effect data must be in the module before its mode is switched. With
    // fewer than three requests the 0 fails the check instead of reading out of range.
    EXPECT_EQ(b.FunctionCodes().size() >= 3 ? b.FunctionCodes()[b.FunctionCodes().size() - 3] : 0, 16);
}

// The effects entry depends on what the module reported when it was opened, not on the configured
// type code alone: type 178 gets six entries before its first opening and seven after it.
TEST(BigIOCommands, ModeMenuOffersEffectsOnlyToAnIdentifiedNewerModule)
{
    const struct {
        int TypeCode;
        bool OpenedBefore;
        size_t Entries;
    } cases[] = {{178, false, 6u}, {178, true, 7u}, {249, true, 7u}, {39, true, 6u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.TypeCode);
        TBench b(c.TypeCode);
        TScriptedMenus menus;
        TScriptedDialogs dialogs;
        // The fade speed command is used here to get the module opened once; it shows no menu, so
        // menus.Items stays empty.
        if (c.OpenedBefore) {
            dialogs.EnterText("1");
            b.Run("act4LED_SetFadeSpeed");
        }
        menus.Dismiss();
        b.Run("act4LED_SetLEDMode");
        EXPECT_EQ(b.Gateway.RequestCount(), 0u);
        ASSERT_EQ(menus.Items.size(), 1u);
        ASSERT_EQ(menus.Items[0].size(), c.Entries);
        EXPECT_EQ(menus.Items[0].back().Caption, c.Entries == 7 ? "HSV EFFECTS" : "SEQUENCE");
        EXPECT_FALSE(UserActionActive);
    }
}

// The flag is up while a menu and its entry box are open, so the refresh stays away; the FRAM
// and time entries leave it down while their box is open.
TEST(BigIOCommands, FlagWhileMenusAndBoxesAreOpen)
{
    const struct {
        int TypeCode;
        const char* Action;
        bool Menu;
        bool FlagInBox;
    } cases[] = {
        {37, "act16DI8ROConfigureLogic", true, true},
        {57, "act8COPulseRO", true, true},
        {39, "act4LED_SetChannelA", true, true},
        {39, "act4LED_SetFadeSpeed", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action);
        TBench b(c.TypeCode);
        std::vector<bool> inMenu, inBox;
        // Own hooks instead of the scripts, as the flag has to be sampled at the moment the menu
        // or box is open. Answering with the last index picks an entry that asks for a value,
        // which leads on to the box.
        const TPopupMenuHook previousMenu = SetPopupMenuHook([&](const QString&, const std::vector<TPopupItem>& items) {
            inMenu.push_back(UserActionActive);
            return std::optional<int>(int(items.size()) - 1);
        });
        const TInputBoxHook previousBox = SetInputBoxHook([&](QWidget*, const TInputBoxRequest&) -> std::optional<QString> {
            inBox.push_back(UserActionActive);
            return QString();
        });
        b.Run(c.Action);
        // The lambdas hold references to locals of this loop, so the previous hooks go back before
        // those are destroyed.
        SetPopupMenuHook(previousMenu);
        SetInputBoxHook(previousBox);
        EXPECT_EQ(inMenu, c.Menu ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_EQ(inBox, std::vector<bool>{c.FlagInBox});
        EXPECT_FALSE(UserActionActive);
    }
    TBench b(37);
    std::vector<bool> inBox;
    const TInputBoxHook previousBox = SetInputBoxHook([&](QWidget*, const TInputBoxRequest&) -> std::optional<QString> {
        inBox.push_back(UserActionActive);
        return QString();
    });
    b.Page->findChild<QPushButton*>(QStringLiteral("BIGIOSetFRAMMODBUSAddress"))->click();
    SetInputBoxHook(previousBox);
    EXPECT_EQ(inBox, std::vector<bool>{false});
}

// Not a check: renders the command panels for a look under Xvfb (BIGIO_COMMAND_SHOTS=<folder>).
TEST(BigIOCommands, Screenshots)
{
    const QByteArray folder = qgetenv("BIGIO_COMMAND_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP();
    for (int code : {37, 178, 30 + 25, 84, 57}) {
        TBench b(code);
        b.Page->resize(1100, 500);
        b.Page->show();
        // grab() paints the page into a pixmap. The folder must exist, as save() creates none; the
        // file for type 178 is bigio178.png.
        b.Page->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/bigio%1.png").arg(code));
    }
}
