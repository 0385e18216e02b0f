// The page kit of the converter families on its own: a page of the tests' own on a recording
// host, without the main window.

#include "comm/ui/Familypage.h"
#include "comm/ui/Useraction.h"
#include "platform/Exception.h"
#include "comm/Projectitem.h"
#include "TestConverter.h"
#include "support/RecordingPageHost.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A converter with the four device-side settings the test page's group writes.
class TSettingsConverter : public TTestConverter {
public:
    int Address = 0;
    uint32_t Baud = 0;
    int Parity = -1;
    int Stops = -1;
};

TSettingsConverter& As(TBaseConverter& c) { return static_cast<TSettingsConverter&>(c); }

// Address, parity and stop bits; no speed.
constexpr TModbusSettings kSettings = {
    "Kit", "Changing kit address", "Changing kit parity",
    [](TBaseConverter& c, int v) { As(c).Address = v; },
    nullptr,
    [](TBaseConverter& c, uint8_t v) { As(c).Parity = v; },
    [](TBaseConverter& c, uint8_t v) { As(c).Stops = v; },
};

using TRecordingHost = TRecordingPageHost;

// Two refresh routines, the second one running whatever a page command does; an edit whose
// leaving is recorded, and one command.
class TKitPage : public TConverterFamilyPage {
public:
    explicit TKitPage(TPageHost& host) : TConverterFamilyPage(host, QStringLiteral("tsKit"), &kSettings, nullptr)
    {
        Edit = AddEdit(widget(), "txtKit");
        OnExit(Edit, [this] { ++Exits; });
        Command = AddCommand("actKit", QStringLiteral("Kit"), QStringLiteral("Kit command"));
    }
    void Fill() override {}
    QList<TRefreshStep> RefreshSteps(const TBaseConverter&) override
    {
        return {{"First", [this] { Ran << "First"; }}, {"Second", [this] { Ran << "Second"; }, false}};
    }
    QLineEdit* Edit = nullptr;
    QAction* Command = nullptr;
    int Exits = 0;
    QStringList Ran;
};

void Choose(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text, Qt::MatchExactly);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

struct TFlagCase {
    bool FlagBefore;
    QStringList Ran;
};

TEST(FamilyPageKit, RefreshRoutinesRunInOrderUnderTheActionFlag)
{
    // With the flag up the first routine waits for the page command; the second runs anyway and
    // lowers the flag.
    const TFlagCase cases[] = {{false, {"First", "Second"}}, {true, {"Second"}}};
    for (const TFlagCase& c : cases) {
        TRecordingHost host;
        TKitPage page(host);
        TSettingsConverter converter;
        UserActionActive = c.FlagBefore;
        page.RefreshValues(converter);
        EXPECT_EQ(page.Ran, c.Ran) << c.FlagBefore;
        EXPECT_FALSE(UserActionActive);
    }
}

TEST(FamilyPageKit, ModbusGroupHoldsTheFamilysControlsAndWritesOnlyItsOwnConverter)
{
    TRecordingHost host;
    TKitPage page(host);
    ASSERT_NE(page.ModbusCombo(TModbusKind::Adr), nullptr);
    EXPECT_EQ(page.ModbusCombo(TModbusKind::Adr)->objectName(), "cmbKitModbusAdr");
    EXPECT_EQ(page.ModbusLabel(TModbusKind::St)->objectName(), "lblKitModbusSt");
    EXPECT_EQ(page.ModbusCombo(TModbusKind::Br), nullptr);
    EXPECT_EQ(page.findChild<QComboBox*>("cmbKitModbusBr"), nullptr);
    EXPECT_EQ(page.ModbusCombo(TModbusKind::Adr)->count(), 255);

    TSettingsConverter converter;
    host.Selected = &converter;
    // The selected converter shows on another page: nothing changes, nothing is logged.
    Choose(page.ModbusCombo(TModbusKind::Adr), "12");
    EXPECT_EQ(converter.Address, 0);
    EXPECT_TRUE(host.Lines.Lines.isEmpty());

    host.Shown = &page;
    Choose(page.ModbusCombo(TModbusKind::Adr), "12");
    Choose(page.ModbusCombo(TModbusKind::Pa), "ODD");
    Choose(page.ModbusCombo(TModbusKind::St), "2 stopbits");
    EXPECT_EQ(converter.Address, 12);
    EXPECT_EQ(converter.Parity, 2);
    EXPECT_EQ(converter.Stops, 1);
    EXPECT_EQ(host.Lines.Lines, (QStringList{"Changing kit address: 12", "Changing kit parity: ODD",
                                             "Changing modbus stopbits: 2 stopbits"}));
    EXPECT_EQ(host.Commands, 4);   // every pick ran in the host's command frame

    page.SetModbusControlsVisible({TModbusKind::Br, TModbusKind::Pa}, false);
    EXPECT_TRUE(page.ModbusCombo(TModbusKind::Pa)->isHidden());
    EXPECT_TRUE(page.ModbusLabel(TModbusKind::Pa)->isHidden());
    EXPECT_FALSE(page.ModbusCombo(TModbusKind::St)->isHidden());
}

TEST(FamilyPageKit, LeavingAnEditRunsItsHandlerUntilTheHostIsGone)
{
    TRecordingHost host;
    TKitPage page(host);
    auto leave = [&](Qt::FocusReason reason) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(page.Edit, &out);
    };
    leave(Qt::TabFocusReason);
    EXPECT_EQ(page.Exits, 1);
    // Another window or a popup taking the focus is no leaving.
    leave(Qt::ActiveWindowFocusReason);
    leave(Qt::PopupFocusReason);
    EXPECT_EQ(page.Exits, 1);
    page.DetachHost();
    leave(Qt::TabFocusReason);
    EXPECT_EQ(page.Exits, 1);
    EXPECT_EQ(host.Commands, 1);
}

TEST(FamilyPageKit, CommandsJoinTheHostsCommands)
{
    TRecordingHost host;
    TKitPage page(host);
    ASSERT_EQ(host.Registered, QList<QAction*>{page.Command});
    EXPECT_EQ(page.Command->objectName(), "actKit");
    EXPECT_EQ(page.Command->statusTip(), "Kit command");
    EXPECT_EQ(page.Command->toolTip(), "Kit command");
}

} // namespace
