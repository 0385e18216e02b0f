// The 2RTD page and the 8RTD channel configuration on a recording host, against the fake gateway
// with a simulated RTD module: controls, handlers, the configuration commands and what they send.

#include "comm/ui/Registerlist.h"
#include "comm/ui/Useraction.h"
#include "io/Bigioconverter.h"
#include "io/Rtdconfig.h"
#include "io/_2rtdconverter.h"
#include "io/ui/Rtdpages.h"
#include "platform/Edition.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"
#include "support/RtdModule.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

using TWrites = std::vector<TFakeDevice::TWrite>;
using TBlock = std::array<uint16_t, 5>;

// Status lines at 1000 of the module, in order.
struct TStatusLog {
    void Attach(TBaseConverter& module)
    {
        module.OnStatus = [this](TBaseConverter*, const QString& text, int progress) {
            if (progress == 1000)
                Lines << text;
        };
    }
    QStringList Lines;
};

// Switches the process-wide default locale for one scope. Saved is initialised before the
// constructor body runs, so it holds the locale that was in force before the switch.
struct TLocaleScope {
    explicit TLocaleScope(QLocale::Language language) { QLocale::setDefault(QLocale(language)); }
    ~TLocaleScope() { QLocale::setDefault(Saved); }
    QLocale Saved;
};

// Puts a filled 2RTD page, its converter and a simulated two-channel module on one gateway. Page
// is declared last so that it is destroyed first, while Host and Module still exist.
// UserActionActive is a global flag, lowered at both ends so that no test hands a raised one to
// the next.
struct T2RTDBench {
    T2RTDBench() : Module(89), Rtd(Gateway.Unit().AddBehaviour<TRtdModule>(Gateway.Unit(), 2))
    {
        Gateway.Unit().SetModel(89);
        Gateway.Attach(Module);
        Status.Attach(Module);
        Host.Selected = &Module;
        Page = std::make_unique<T2RTDPage>(Host, nullptr);
        Host.Shown = Page.get();
        Page->Fill();
        UserActionActive = false;
    }
    ~T2RTDBench() { UserActionActive = false; }
    QComboBox* Combo(int ch, const char* kind)
    {
        return Page->findChild<QComboBox*>(QStringLiteral("cb2RTD_CH%1_%2").arg(ch).arg(QLatin1String(kind)));
    }
    QLineEdit* Edit(int ch, const char* kind)
    {
        return Page->findChild<QLineEdit*>(QStringLiteral("cb2RTD_CH%1_%2").arg(ch).arg(QLatin1String(kind)));
    }
    // The user picks an entry.
    void Choose(int ch, const char* kind, const QString& text)
    {
        // setCurrentIndex() does not emit activated(), which Qt keeps for choices by the user, so
        // the signal is sent by hand to reach the page's handler. A text that is not in the list
        // gives index -1 and clears the combo.
        QComboBox* combo = Combo(ch, kind);
        combo->setCurrentIndex(combo->findText(text));
        emit combo->activated(combo->currentIndex());
    }
    void Trigger(const char* name) { Page->findChild<QAction*>(QLatin1String(name))->trigger(); }
    void Complete(int ch)
    {
        Choose(ch, "SensorType", "PT1000");
        Choose(ch, "ExcitationCurrent", "1mA");
        Choose(ch, "Standard", "America");
        Choose(ch, "Unit", "°F");
    }

    TFakeClock Clock;
    TScriptedDialogs Dialogs;
    TFakeGateway Gateway;
    T2RTDConverter Module;
    TRtdModule& Rtd;
    TStatusLog Status;
    TRecordingPageHost Host;
    std::unique_ptr<T2RTDPage> Page;
};

} // namespace

// Filling the page sets the controls from the stored codes but must not store anything back. An
// unset code leaves its combo without a choice, while the edits show 0.00000 and 10.
TEST(RtdPages, TwoRtdShowSetsControlsWithoutHandlersAndBuildsTheMap)
{
    T2RTDBench b;
    for (int ch = 1; ch <= 2; ++ch) {
        for (const char* kind : {"SensorType", "ExcitationCurrent", "Standard", "Unit"})
            EXPECT_EQ(b.Combo(ch, kind)->currentIndex(), -1) << kind;
        EXPECT_EQ(b.Edit(ch, "ZeroOffset")->text(), "0.00000");
        EXPECT_EQ(b.Edit(ch, "AVGInterval")->text(), "10");
    }
    TRegisterList& list = b.Page->List();
    ASSERT_EQ(list.RowCount(), 103);
    // Among these rows the even ones are striped and the odd ones plain, but the opening blanks 0
    // and 26 stay plain although they are even.
    const struct {
        int Row;
        bool Stripe;
    } stripes[] = {{0, false}, {1, false}, {2, true}, {26, false}, {27, false}, {28, true},
                   {33, false}, {34, true}, {35, false}, {43, false}, {44, true}, {93, false}, {102, true}};
    for (const auto& s : stripes)
        EXPECT_EQ(list.data(list.index(s.Row, 0), TRegisterList::StripeRole).toBool(), s.Stripe) << s.Row;
    EXPECT_EQ(list.Value(1), "");
    EXPECT_EQ(list.Value(2), "0x????,?");
    EXPECT_EQ(list.data(list.index(33, 0), Qt::DisplayRole).toString(), "4x06022-23");

    TLocaleScope german(QLocale::German);
    // Stored codes are one above the combo index: 7 selects entry 6, PT500, and unit 3 selects
    // entry 2, °K. Code 11 has no entry, so its combo is empty, and the 11 that survives in the
    // module shows that no handler ran.
    b.Module.SensorType = {7, 11};
    b.Module.SensorUnit = {3, 0};
    b.Module.ZeroOffset = {-1.5, 0.25};
    b.Module.AvgInterval = {60, 10};
    b.Page->Fill();
    EXPECT_EQ(b.Combo(1, "SensorType")->currentText(), "PT500");
    EXPECT_EQ(b.Combo(2, "SensorType")->currentIndex(), -1);
    EXPECT_EQ(b.Combo(1, "Unit")->currentText(), "°K");
    EXPECT_EQ(b.Edit(1, "ZeroOffset")->text(), "-1,50000");
    EXPECT_EQ(b.Edit(1, "AVGInterval")->text(), "60");
    EXPECT_EQ(b.Module.SensorType[1], 11); // set, not chosen: nothing stored back
}

// A combo choice is stored at once, an edit when it is left. Text that is no number becomes 0 in
// the store and in the edit. A negative interval is kept here and refused only by the write. None
// of this sends a request.
TEST(RtdPages, TwoRtdChannelHandlers)
{
    T2RTDBench b;
    b.Choose(2, "SensorType", "PT500");
    b.Choose(1, "Unit", "°K");
    EXPECT_EQ(b.Module.SensorType[1], 7);
    EXPECT_EQ(b.Module.SensorUnit[0], 3);
    const struct {
        QLocale::Language Language;
        const char* Offset;
        const char* OffsetShown;
        double Stored;
        const char* Interval;
        const char* IntervalShown;
    } cases[] = {
        {QLocale::English, "1.5", "1.50000", 1.5, "2x", "0"},
        {QLocale::English, "abc", "0.00000", 0.0, "45", "45"},
        {QLocale::German, "1,5", "1,50000", 1.5, "", "0"},
        {QLocale::German, "1.5", "0,00000", 0.0, "-3", "-3"},
    };
    for (const auto& c : cases) {
        TLocaleScope locale(c.Language);
        // setText() does not count as leaving the edit, so the exit handlers are called directly.
        // In German the point is no decimal sign, so 1.5 falls to 0 there.
        b.Edit(1, "ZeroOffset")->setText(c.Offset);
        b.Page->ZeroOffsetExit(1);
        b.Edit(1, "AVGInterval")->setText(c.Interval);
        b.Page->AVGIntervalExit(1);
        EXPECT_EQ(b.Edit(1, "ZeroOffset")->text(), c.OffsetShown) << c.Offset;
        EXPECT_DOUBLE_EQ(b.Module.ZeroOffset[0], c.Stored) << c.Offset;
        EXPECT_EQ(b.Edit(1, "AVGInterval")->text(), c.IntervalShown) << c.Interval;
    }
    EXPECT_TRUE(b.Gateway.Requests().empty());
}

// Read Config fills the controls and the module from both blocks. Sensor type 12 in 0xFFFC has no
// entry, so the combo is cleared while the stored 5 stays. The other digits, all 15, select valid
// entries, and an offset and interval with all bits set show as 0.00000 and 10.
TEST(RtdPages, TwoRtdReadConfig)
{
    T2RTDBench b;
    b.Rtd.SetBlock(1, {0x1234, 0x86A0, 0x0001, 30, 0});
    b.Module.SensorType[1] = 5;
    b.Rtd.SetBlock(2, {0xFFFC, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}); // sensor type field 12
    b.Trigger("act2RTDReadConfig");
    EXPECT_EQ(b.Combo(1, "SensorType")->currentText(), "PT50");
    EXPECT_EQ(b.Combo(1, "ExcitationCurrent")->currentText(), "10µA");
    EXPECT_EQ(b.Combo(1, "Standard")->currentText(), "Japan");
    EXPECT_EQ(b.Combo(1, "Unit")->currentText(), "°F");
    EXPECT_EQ(b.Edit(1, "ZeroOffset")->text(), "1.00000");
    EXPECT_EQ(b.Edit(1, "AVGInterval")->text(), "30");
    EXPECT_EQ((std::array<uint8_t, 2>{b.Module.SensorType[0], b.Module.SensorUnit[0]}), (std::array<uint8_t, 2>{5, 2}));
    EXPECT_EQ(b.Combo(2, "SensorType")->currentIndex(), -1);
    EXPECT_EQ(b.Module.SensorType[1], 5);
    EXPECT_EQ(b.Combo(2, "ExcitationCurrent")->currentText(), "500µA");
    EXPECT_EQ(b.Combo(2, "Unit")->currentText(), "°C");
    EXPECT_EQ(b.Edit(2, "ZeroOffset")->text(), "0.00000");
    EXPECT_EQ(b.Edit(2, "AVGInterval")->text(), "10");
    EXPECT_EQ(b.Status.Lines, QStringList{"Success in reading config from 2RTD converter"});
    EXPECT_FALSE(UserActionActive);

    // A module that stops answering: the combos but the units are cleared, the edits show defaults.
    b.Rtd.SilenceAt(3, 6040);
    // Only the block of CH2 stays unanswered, yet CH1 is reset with it: its sensor type is
    // cleared, the typed 2.00000 goes back to 0.00000 and the stored interval falls from 30 to 10.
    b.Status.Lines.clear();
    b.Edit(1, "ZeroOffset")->setText("2.00000");
    b.Trigger("act2RTDReadConfig");
    EXPECT_EQ(b.Combo(1, "SensorType")->currentIndex(), -1);
    EXPECT_EQ(b.Combo(1, "Unit")->currentText(), "°F");
    EXPECT_EQ(b.Edit(1, "ZeroOffset")->text(), "0.00000");
    EXPECT_EQ(b.Edit(1, "AVGInterval")->text(), "10");
    EXPECT_EQ(b.Module.AvgInterval[0], 10);
    EXPECT_EQ(b.Status.Lines, QStringList{"Error in communication with 2RTD converter"});
    EXPECT_FALSE(UserActionActive);
}

// The write checks the form before it sends anything and stops at the first error, so each press
// gives one text and no request. The cases share one bench and build on each other: a setup
// replaces the earlier error with the next.
TEST(RtdPages, TwoRtdWriteConfigChecksInOrder)
{
    T2RTDBench b;
    const struct {
        std::function<void(T2RTDBench&)> Setup;
        const char* Error;
    } cases[] = {
        {[](T2RTDBench&) {}, "No sensor type selected for CH1 for 2RTD converter"},
        {[](T2RTDBench& t) {
             t.Complete(1);
             t.Complete(2);
             t.Combo(2, "Unit")->setCurrentIndex(-1);
         },
         "No sensor unit selected for CH2 for 2RTD converter"},
        {[](T2RTDBench& t) {
             t.Complete(2);
             // No exit handler runs after setText(), so the write has to parse the text itself.
             // The 21474.83648 of the next case is 2147483648 counts, one more than a signed
             // 32-bit number holds.
             t.Edit(2, "ZeroOffset")->setText("x");
         },
         "Invalid zero offset for CH2 for 2RTD converter"},
        {[](T2RTDBench& t) { t.Edit(2, "ZeroOffset")->setText("21474.83648"); },
         "Invalid zero offset for CH2 for 2RTD converter"},
        {[](T2RTDBench& t) {
             t.Edit(2, "ZeroOffset")->setText("0");
             t.Edit(1, "AVGInterval")->setText("-1");
         },
         "Invalid avaerage interval for CH1 for 2RTD converter"},
    };
    for (const auto& c : cases) {
        c.Setup(b);
        b.Host.Errors.clear();
        b.Trigger("act2RTDWriteConfig");
        EXPECT_EQ(b.Host.Errors, QStringList{c.Error});
        EXPECT_TRUE(b.Gateway.Requests().empty());
        EXPECT_FALSE(UserActionActive);
    }
}

// A write sends both blocks, then a 1 to register 6000 to restart the module, waits and reads the
// configuration back. A silent first block stops neither the second nor the restart, but the last
// status text is then the error, although the read-back still fills the page.
TEST(RtdPages, TwoRtdWriteConfigWritesRestartsWaitsAndReadsBack)
{
    const struct {
        int SilentBlock; // 0: none
        TWrites Accepted;
        const char* LastStatus;
    } cases[] = {
        {0,
         {{6020, {0x1111, 50000, 0, 60, 0}}, {6040, {0x2367, 0x3CB0, 0xFFFF, 30, 0}}, {6000, {1}}},
         "Success in reading config from 2RTD converter"},
        {6020, {{6040, {0x2367, 0x3CB0, 0xFFFF, 30, 0}}, {6000, {1}}}, "Error in communication with 2RTD converter"},
    };
    for (const auto& c : cases) {
        T2RTDBench b;
        if (c.SilentBlock)
            b.Rtd.SilenceAt(16, c.SilentBlock);
        b.Complete(1);
        b.Edit(1, "ZeroOffset")->setText("0.5");
        b.Edit(1, "AVGInterval")->setText("60");
        // NI120 is entry 7, 100µA entry 6, ITS-90 entry 3 and °K entry 2, which pack to 0x2367.
        b.Choose(2, "SensorType", "NI120");
        b.Choose(2, "ExcitationCurrent", "100µA");
        b.Choose(2, "Standard", "ITS-90");
        b.Choose(2, "Unit", "°K");
        b.Edit(2, "ZeroOffset")->setText("-0.5");
        b.Edit(2, "AVGInterval")->setText("30");
        const uint64_t before = b.Clock.SleptMs();
        b.Trigger("act2RTDWriteConfig");
        EXPECT_TRUE(b.Host.Errors.isEmpty()) << b.Host.Errors.join("|").toStdString();
        EXPECT_EQ(b.Gateway.Unit().Writes(), c.Accepted);
        EXPECT_GE(b.Clock.SleptMs() - before, 8000u);
        ASSERT_FALSE(b.Status.Lines.isEmpty());
        EXPECT_EQ(b.Status.Lines.last(), c.LastStatus);
        // The read-back shows what the module took at its restart.
        EXPECT_EQ(b.Combo(2, "SensorType")->currentText(), "NI120");
        EXPECT_EQ(b.Edit(2, "ZeroOffset")->text(), "-0.50000");
        // With the block of CH1 lost, the module still holds 0xFFFF there, which reads back as
        // entry 0, PT100, and not as the chosen entry 1.
        EXPECT_EQ(b.Combo(1, "SensorType")->currentIndex(), c.SilentBlock ? 0 : 1);
        EXPECT_FALSE(UserActionActive);
    }
}

// Answering No must leave the gateway untouched. Yes sends only the restart, a 1 to register 6000,
// with no configuration block before it.
TEST(RtdPages, TwoRtdResetAsksFirst)
{
    T2RTDBench b;
    b.Dialogs.Answer(TMsgResult::No);
    b.Trigger("act2RTDRESET");
    EXPECT_TRUE(b.Gateway.Requests().empty());
    b.Dialogs.Answer(TMsgResult::Yes);
    b.Trigger("act2RTDRESET");
    EXPECT_EQ(b.Gateway.Unit().Writes(), (TWrites{{6000, {1}}}));
    EXPECT_EQ(b.Rtd.Restarts(), 1);
    EXPECT_EQ(b.Status.Lines, QStringList{"Success in setting register in 2RTD converter"});
}

// A raised UserActionActive makes the refresh return without a request, and the list keeps its
// placeholders. Once it is lowered, row 29 shows 15:PT100 because the simulated module's blocks
// start as 0xFFFF; row 35 holds no register and stays empty.
TEST(RtdPages, TwoRtdRefreshSkipsWhileTheFlagIsRaisedAndFillsTheList)
{
    T2RTDBench b;
    b.Gateway.Unit().SetRegister(0, 0xFF38);
    UserActionActive = true;
    b.Page->Refresh2RTDValues();
    EXPECT_TRUE(b.Gateway.Requests().empty());
    EXPECT_EQ(b.Page->List().Value(2), "0x????,?");
    UserActionActive = false;
    b.Page->RefreshValues(b.Module);
    EXPECT_EQ(b.Page->List().Value(2), "-20.0 0xff38,-200");
    EXPECT_EQ(b.Page->List().Value(29), "15:PT100");
    EXPECT_EQ(b.Page->List().Value(35), "");
    EXPECT_EQ(b.Status.Lines, QStringList{"Update was ok with 2RTD converter"});
}

// ---- 8RTD ----

namespace {

// Puts the 8RTD configuration on a plain widget. The callback redisplays the module and counts in
// Shows how often it is asked to. It uses Config, which is set only once make_unique returns, so
// it must not be called during construction. Config is declared after Page so that it is destroyed
// before its parent widget.
struct T8RTDBench {
    explicit T8RTDBench(int typeCode = 41)
        : Module(int16_t(typeCode)), Rtd(Gateway.Unit().AddBehaviour<TRtdModule>(Gateway.Unit(), 8))
    {
        Gateway.Unit().SetModel(typeCode);
        Gateway.Attach(Module);
        Status.Attach(Module);
        Host.Selected = &Module;
        Config = std::make_unique<T8RTDConfig>(Host, &Page, [this] {
            ++Shows;
            Config->ShowFor(Module);
        });
        Config->ShowFor(Module);
        UserActionActive = false;
    }
    ~T8RTDBench() { UserActionActive = false; }
    // Returns null when the group has no such control, which the test of the older edition uses
    // for the wiring combo.
    QComboBox* Combo(int ch, const char* kind)
    {
        return Page.findChild<QComboBox*>(QStringLiteral("cb8RTD%1%2").arg(ch).arg(QLatin1String(kind)));
    }
    QLineEdit* Edit(int ch, const char* kind)
    {
        return Page.findChild<QLineEdit*>(QStringLiteral("cb8RTD%1%2").arg(ch).arg(QLatin1String(kind)));
    }
    void Choose(int ch, const char* kind, int index)
    {
        QComboBox* combo = Combo(ch, kind);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    void Click(const QString& name) { Page.findChild<QPushButton*>(name)->click(); }
    void Trigger(const char* name) { Page.findChild<QAction*>(QLatin1String(name))->trigger(); }

    TFakeClock Clock;
    TScriptedDialogs Dialogs;
    TFakeGateway Gateway;
    TBIGIOConverter Module;
    TRtdModule& Rtd;
    TStatusLog Status;
    TRecordingPageHost Host;
    QWidget Page;
    std::unique_ptr<T8RTDConfig> Config;
    int Shows = 0;
};

} // namespace

// Button17 takes the settings of channel 1 and stores them for all eight channels without a
// request. The edits are set with no exit handler called, so the copy reads their texts itself.
TEST(RtdPages, EightRtdGroupHandlersAndCopyAll)
{
    T8RTDBench b;
    EXPECT_EQ(b.Combo(1, "Wire")->count(), 5);
    EXPECT_EQ(b.Combo(1, "Wire")->currentText(), "4 wire");
    EXPECT_EQ(b.Combo(1, "Type")->itemText(8), "NI1000 DIN43760");
    EXPECT_TRUE(b.Config->ShowHideAction()->isChecked());
    b.Choose(5, "Wire", 1);
    EXPECT_EQ(b.Module.Rtd().SensorWiring[4], 2);
    // Entry 4, the fifth of the wiring combo, stores nothing: the 2 from the choice before stays.
    b.Choose(5, "Wire", 4);
    EXPECT_EQ(b.Module.Rtd().SensorWiring[4], 2);

    b.Choose(1, "Type", 1);
    b.Choose(1, "Current", 1);
    b.Choose(1, "Standard", 1);
    b.Choose(1, "Unit", 1);
    b.Choose(1, "Wire", 1);
    b.Edit(1, "Offset")->setText("1.25000");
    b.Edit(1, "Interval")->setText("20");
    b.Click("Button17");
    const TEightRtdChannels& rtd = b.Module.Rtd();
    for (size_t ch = 0; ch < 8; ++ch) {
        EXPECT_EQ((std::array<int, 5>{rtd.SensorType[ch], rtd.ExcitationCurrent[ch], rtd.SensorStandard[ch],
                                      rtd.SensorUnit[ch], rtd.SensorWiring[ch]}),
                  (std::array<int, 5>{2, 2, 2, 2, 2}))
            << ch;
        EXPECT_DOUBLE_EQ(rtd.ZeroOffset[ch], 1.25);
        EXPECT_EQ(rtd.AvgInterval[ch], 20);
    }
    EXPECT_EQ(b.Edit(8, "Offset")->text(), "1.25000");
    EXPECT_TRUE(b.Gateway.Requests().empty());

    // Offsets the module cannot hold and negative intervals keep the stored value.
    b.Edit(2, "Offset")->setText("99999");
    // 99999 would be 9999900000 counts, past 32 bits, so the edit returns to the stored 1.25000.
    // The 2RTD page differs: there a negative interval is kept when the edit is left.
    b.Config->ZeroOffsetExit(2);
    b.Edit(2, "Interval")->setText("-5");
    b.Config->AVGIntervalExit(2);
    EXPECT_DOUBLE_EQ(b.Module.Rtd().ZeroOffset[1], 1.25);
    EXPECT_EQ(b.Edit(2, "Offset")->text(), "1.25000");
    EXPECT_EQ(b.Edit(2, "Interval")->text(), "20");

    b.Trigger("act8RTDSHSensorCfg");
    EXPECT_TRUE(b.Config->Group()->isHidden());
    b.Config->Hide();
    EXPECT_FALSE(b.Config->ShowHideAction()->isChecked());
}

// Indices 7, 6, 3, 1 and 0 pack to 0x1367. Only the block of channel 3 and the restart are
// written, but the read-back covers other channels too: channel 1 shows PT100 from its 0xFFFF. The
// configuration asks for one redisplay.
TEST(RtdPages, EightRtdWriteOneChannelRestartsWaitsAndReadsBack)
{
    T8RTDBench b;
    b.Choose(3, "Type", 7);
    b.Choose(3, "Current", 6);
    b.Choose(3, "Standard", 3);
    b.Choose(3, "Unit", 1);
    b.Choose(3, "Wire", 0);
    b.Edit(3, "Offset")->setText("-0.5");
    b.Config->ZeroOffsetExit(3);
    b.Edit(3, "Interval")->setText("30");
    b.Config->AVGIntervalExit(3);
    const uint64_t before = b.Clock.SleptMs();
    b.Click("btn8RTD3Write");
    EXPECT_TRUE(b.Host.Errors.isEmpty()) << b.Host.Errors.join("|").toStdString();
    EXPECT_EQ(b.Gateway.Unit().Writes(), (TWrites{{6060, {0x1367, 0x3CB0, 0xFFFF, 30, 0}}, {6000, {1}}}));
    EXPECT_GE(b.Clock.SleptMs() - before, 5000u);
    EXPECT_EQ(b.Shows, 1);
    EXPECT_EQ(b.Status.Lines.last(), "Success in reading config from 8RTD converter");
    EXPECT_EQ(b.Combo(3, "Type")->currentText(), "NI120");
    EXPECT_EQ(b.Combo(1, "Type")->currentText(), "PT100"); // 0xFFFF read back
    EXPECT_FALSE(UserActionActive);
}

// A failed read is reported as a status text, a refused write as a host error that names a lost
// channel; the write of all channels names TEMP1. Choosing a sensor type again lifts the refusal
// for that channel, and entry 0 counts as a choice too.
TEST(RtdPages, EightRtdFailedReadRefusesWritesUntilChosenOrRead)
{
    T8RTDBench b;
    b.Rtd.SilenceAt(3, RtdBlockRegister(4));
    b.Trigger("act8RTDReadConfig");
    EXPECT_EQ(b.Shows, 0);
    EXPECT_EQ(b.Status.Lines, QStringList{"Error in communication with 8RTD converter"});
    b.Gateway.Unit().ClearWrites();
    b.Trigger("act8RTDWriteConfig");
    b.Click("btn8RTD2Write");
    ASSERT_EQ(b.Host.Errors.size(), 2);
    EXPECT_TRUE(b.Host.Errors[0].contains("TEMP1"));
    EXPECT_TRUE(b.Host.Errors[1].contains("TEMP2"));
    EXPECT_TRUE(b.Gateway.Unit().Writes().empty());
    // A new sensor-type choice frees its channel.
    b.Choose(2, "Type", 0);
    b.Host.Errors.clear();
    b.Click("btn8RTD2Write");
    EXPECT_TRUE(b.Host.Errors.isEmpty());
    EXPECT_EQ(b.Gateway.Unit().Writes().at(0).Address, 6040);
    EXPECT_FALSE(UserActionActive);
}

// With the whole unit silent the write ends in one host error, with no block, restart or
// redisplay.
TEST(RtdPages, EightRtdFailedOpenWritesNothing)
{
    T8RTDBench b;
    b.Gateway.Unit().SetSilent(true);
    b.Trigger("act8RTDWriteConfig");
    EXPECT_EQ(b.Host.Errors.size(), 1);
    EXPECT_TRUE(b.Gateway.Unit().Writes().empty());
    EXPECT_EQ(b.Shows, 0);
    EXPECT_FALSE(UserActionActive);
}

// In the older edition the group is built without wiring combos. Type entry 3 is stored as 4 and
// copied to channel 8, whose wiring keeps its stored 4. The block word 0x0113 carries type 3, the
// defaults for current, standard and unit, and no wiring bits.
TEST(RtdPages, OlderBuildEightRtdGroupHasNoWiringColumn)
{
    TScopedEdition older(Edition2020());
    T8RTDBench b(41);
    EXPECT_EQ(b.Combo(1, "Wire"), nullptr);
    ASSERT_NE(b.Combo(8, "Type"), nullptr);
    b.Choose(1, "Type", 3);
    b.Click("Button17");
    EXPECT_EQ(b.Module.Rtd().SensorType[7], 4);
    EXPECT_EQ(b.Module.Rtd().SensorWiring[7], 4);
    b.Click("btn8RTD8Write");
    EXPECT_EQ(b.Gateway.Unit().Writes().at(0), (TFakeDevice::TWrite{6160, {0x0113, 0, 0, 10, 0}}));
}

// Saves pictures of both views for viewing and checks nothing; it is skipped unless the
// environment names a folder.
TEST(RtdPages, Screenshots)
{
    const QByteArray folder = qgetenv("IO_PAGE_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP();
    T2RTDBench two;
    two.Module.SensorType = {3, 9};
    two.Module.ExcitationCurrent = {7, 1};
    two.Module.SensorStandard = {5, 1};
    two.Module.SensorUnit = {2, 3};
    two.Page->Fill();
    two.Page->resize(1200, 800);
    two.Page->show();
    two.Page->grab().save(QString::fromLocal8Bit(folder) + "/ts2RTD.png");
    T8RTDBench eight;
    eight.Module.Rtd().SensorType = {3, 9, 1, 1, 1, 1, 1, 1};
    eight.Module.Rtd().SensorWiring = {3, 1, 1, 1, 1, 1, 1, 1};
    eight.Config->ShowFor(eight.Module);
    // Created with Page as its parent, the layout installs itself there and is deleted with it, so
    // no delete follows. The bench gives its widget no layout, so the panel and the group are
    // arranged here.
    auto* layout = new QVBoxLayout(&eight.Page);
    layout->addWidget(eight.Config->Panel());
    layout->addWidget(eight.Config->Group());
    eight.Page.resize(1100, 400);
    eight.Page.show();
    eight.Page.grab().save(QString::fromLocal8Bit(folder) + "/grp8RTD.png");
}
