// The older build's DALI test panel, driven by QTest input on the offscreen platform against a
// fake gateway with a simulated DALI line: the register word each choice sends, the raw frames
// and their answers, the enable rules, and every refusal with its box and log line.

#include "dali/Daliconverter.h"
#include "legacy/ui/Dalioldtestpanel.h"
#include "platform/Edition.h"
#include "support/DaliAnswerWait.h"
#include "support/DaliBus.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>
#include <utility>

namespace {

// Counts the calls that refresh the converter's information, which the tests use to show that each
// execution asks for one, a failed one included.
class TPanelHost : public TRecordingPageHost {
public:
    int InfoShown = 0;
    bool BusyWhenBox = false;
    void ShowConverterInfo(TBaseConverter*) override { ++InfoShown; }
};

// The panel talks to Converter, which is attached to the fake gateway, and the gateway records
// each register write. Tests make their choices, call Execute and compare Writes with the expected
// register and word.
class OlderDaliPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Anything written under a relative path lands in the temporary folder. TearDown goes back
        // to the old folder before Dir is removed.
        QDir::setCurrent(Dir.path());
        Gateway.Unit().SetModelAddressingItself(2, 0x4000);
        Gateway.Attach(Converter);
        // Works on the fake clock, so waiting for a DALI answer costs no real time.
        Gateway.Unit().AddBehaviour<TDaliSkipAnswerWait>(&Clock);
        // The panel asks its host for the selected converter, so a test changes the target by
        // changing this pointer.
        Host.Selected = &Converter;
        Panel = std::make_unique<TDaliOldTestPanel>(Host, nullptr);
        Panel->resize(660, 170);
        Panel->show();
        // The page calls Reset when it is shown; here the fixture does it, so each test begins
        // with the first choice in both groups.
        Panel->Reset();
    }
    void TearDown() override
    {
        Panel.reset();
        QDir::setCurrent(Previous);
    }
    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }
    void Type(QLineEdit* edit, const QString& text)
    {
        // Clearing comes first because the command value starts as "0x00" and typed keys would be
        // added to it. The edit must already be enabled, since a disabled one takes no keys; tests
        // therefore choose the function before they type.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void Execute()
    {
        // Writes then holds only what this one press sent.
        Gateway.Unit().ClearWrites();
        Click(Panel->btnDaliExectueTest);
    }
    std::vector<TFakeDevice::TWrite> Writes() { return Gateway.Unit().Writes(); }

    TScopedEdition Older{Edition2020()};
    QTemporaryDir Dir;
    // Initialised while the fixture is constructed, before SetUp changes the folder, so it still
    // names the original one.
    QString Previous = QDir::currentPath();
    TFakeClock Clock;
    TFakeGateway Gateway{TFakeLink::ModbusTcp};
    // A reference into the gateway's unit, so Gateway has to be declared above it.
    TDaliBus& Bus = Gateway.Unit().AddBehaviour<TDaliBus>();
    TDaliConverter Converter{2};
    TPanelHost Host;
    std::unique_ptr<TDaliOldTestPanel> Panel;
};

// The list on the panel has the order of DaliTestCommandCodes, so an index into the table is also
// the item's index. An unknown text gives -1, which a combo box takes as no choice.
int CommandItem(const char* text)
{
    for (size_t i = 0; i < DaliTestCommandCodes.size(); ++i)
        if (QLatin1String(DaliTestCommandCodes[i].Text) == QLatin1String(text))
            return int(i);
    return -1;
}

// The room inside a group's frame (below its title) above its highest and below its lowest
// control: top, bottom.
std::pair<int, int> FrameMargins(QGroupBox& group)
{
    // The content area excludes frame and title, and the children's geometry is in the same
    // coordinates of the group, so the two can be subtracted directly.
    const QRect inside = group.contentsRect();
    int top = INT_MAX;
    int bottom = INT_MIN;
    for (QWidget* w : group.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        top = std::min(top, w->geometry().top());
        bottom = std::max(bottom, w->geometry().bottom());
    }
    // QRect::bottom() is the last row inside, for both rectangles, so the difference is the number
    // of free rows: 104 and 100 leave 4. A control that touches the frame gives 0, one that
    // overlaps it a negative number.
    return {top - inside.top(), inside.bottom() - bottom};
}

} // namespace

// "Function:" has the room inside its frame that "Destination:" beside it has, and neither group's
// controls touch its frame: not the first row the title, not the last row the lower edge.
TEST_F(OlderDaliPanel, BothGroupsKeepTheSameRoomInsideTheirFrames)
{
    const auto destination = FrameMargins(*Panel->grpDaliDestination);
    const auto function = FrameMargins(*Panel->grpDaliFunction);
    // Compares top and bottom room together, as a pair.
    EXPECT_EQ(function, destination);
    EXPECT_GT(function.first, 0);
    EXPECT_GT(function.second, 0);
    // The rows still lie one below the other, each row's controls beside its item.
    for (size_t i = 1; i < Panel->FunctionItems.size(); ++i)
        EXPECT_GT(Panel->FunctionItems[i]->y(), Panel->FunctionItems[i - 1]->geometry().bottom());
    EXPECT_LT(Panel->txtDaliBrightness->geometry().bottom(), Panel->cmbDaliCommand->y());
    const auto middle = [](QWidget* w) { return w->geometry().center().y(); };
    // Centres are whole pixels, so controls of even and odd height may differ by one and still be
    // aligned.
    EXPECT_NEAR(middle(Panel->txtDaliBrightness), middle(Panel->FunctionItems[3]), 1);
    for (QWidget* w : {(QWidget*)Panel->cmbDaliCommand, (QWidget*)Panel->DALICmdValue, (QWidget*)Panel->DALIResult})
        EXPECT_NEAR(middle(w), middle(Panel->FunctionItems[4]), 1);
}

TEST_F(OlderDaliPanel, ControlsAtStartAndTheEnableRules)
{
    EXPECT_EQ(Panel->DaliTestCaption->text(), "Test bench");
    EXPECT_EQ(Panel->DaliTestCaption->height(), 24);
    EXPECT_EQ(Panel->DaliTestPanel->height(), 145);
    // The pixel layout, widened only as far as the font needs for the captions.
    const auto atScale = [&](const QRect& r) {
        // Both edges are scaled and rounded, and the width is their difference. At a scale of 1.2
        // the second group runs from 230 to 760, which is 530 wide; rounding 441 * 1.2 by itself
        // would give 529. Heights and tops are not scaled.
        const int left = qRound(r.left() * Panel->Scale);
        return QRect(left, r.top(), qRound((r.right() + 1) * Panel->Scale) - left, r.height());
    };
    EXPECT_EQ(Panel->grpDaliDestination->geometry(), atScale(QRect(8, 8, 177, 105)));
    EXPECT_EQ(Panel->grpDaliFunction->geometry(), atScale(QRect(192, 8, 441, 137)));
    EXPECT_GE(Panel->Scale, 1.0);
    EXPECT_LT(Panel->Scale, 1.5);
    for (QAbstractButton* b : Panel->DaliTestPanel->findChildren<QAbstractButton*>())
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    // The lists and edits lie in their groups' areas, as the groups' own children.
    for (QWidget* w : {(QWidget*)Panel->cmbDaliLampAdr, (QWidget*)Panel->cmbDaliGroupAdr})
        EXPECT_EQ(w->parentWidget(), Panel->grpDaliDestination);
    for (QWidget* w : {(QWidget*)Panel->txtDaliBrightness, (QWidget*)Panel->cmbDaliCommand,
                       (QWidget*)Panel->DALICmdValue, (QWidget*)Panel->DALIResult})
        EXPECT_EQ(w->parentWidget(), Panel->grpDaliFunction);
    EXPECT_EQ(Panel->cmbDaliLampAdr->count(), 64);
    EXPECT_EQ(Panel->cmbDaliGroupAdr->count(), 16);
    ASSERT_EQ(Panel->cmbDaliCommand->count(), 27);
    EXPECT_EQ(Panel->cmbDaliCommand->itemText(26), "Execute Command 2x within 100ms");
    EXPECT_EQ(Panel->txtDaliBrightness->maxLength(), 3);
    EXPECT_EQ(Panel->DALICmdValue->text(), "0x00");

    // The two choices act separately. The lamp list follows destination 0 and the group list
    // destination 1, while destination 2 leaves both off; the brightness follows function 3, and
    // the three command controls follow function 4.
    struct TCase {
        int Destination, Function;
        bool Lamp, Group, Brightness, Command;
    };
    const TCase cases[] = {
        {0, 0, true, false, false, false}, {1, 3, false, true, true, false},
        {2, 4, false, false, false, true}, {0, 2, true, false, false, false},
    };
    for (const TCase& c : cases) {
        Click(Panel->DestinationItems[size_t(c.Destination)]);
        Click(Panel->FunctionItems[size_t(c.Function)]);
        EXPECT_EQ(Panel->cmbDaliLampAdr->isEnabled(), c.Lamp);
        EXPECT_EQ(Panel->cmbDaliGroupAdr->isEnabled(), c.Group);
        EXPECT_EQ(Panel->txtDaliBrightness->isEnabled(), c.Brightness);
        for (QWidget* w : {(QWidget*)Panel->cmbDaliCommand, (QWidget*)Panel->DALICmdValue, (QWidget*)Panel->DALIResult})
            EXPECT_EQ(w->isEnabled(), c.Command);
    }
    // Choices from code follow the rules too, and the page's show puts everything back.
    Panel->SetFunctionIndex(4);
    EXPECT_TRUE(Panel->cmbDaliCommand->isEnabled());
    // A leftover result, so that the empty text after Reset proves something.
    Panel->DALIResult->setText("0x1234");
    Panel->Reset();
    EXPECT_EQ(Panel->DestinationIndex(), 0);
    EXPECT_EQ(Panel->FunctionIndex(), 0);
    EXPECT_FALSE(Panel->cmbDaliCommand->isEnabled());
    EXPECT_TRUE(Panel->cmbDaliLampAdr->isEnabled());
    EXPECT_EQ(Panel->DALIResult->text(), "");
    EXPECT_EQ(Panel->cmbDaliCommand->currentIndex(), 0);
}

TEST_F(OlderDaliPanel, EachChoiceSendsItsRegisterWord)
{
    struct TCase {
        const char* Name;
        int Destination, Function, Address;
        const char* Text;      // brightness or command item
        int Register;
        uint16_t Word;
    };
    // The word has the address in its high byte and the level or command in the low one: group 5
    // at level 128 gives 0x0580. The register is 510 for a lamp, 520 for a group and 530 for all
    // lamps, plus 1 for a command. For all lamps the high byte stays 0. Typed levels may have a
    // leading blank and may be hexadecimal, as "$FE" or "xfe".
    const TCase cases[] = {
        {"group 5 level 128", 1, 1, 5, "", 520, 0x0580},
        {"all lamps scene 3", 2, 4, 7, "Load scene 3", 531, 0x0013},
        {"lamp 63 off", 0, 4, 63, "Switch off", 511, 0x3F00},
        {"lamp 2 level 0", 0, 0, 2, "", 510, 0x0200},
        {"lamp 2 level 254", 0, 2, 2, "", 510, 0x02FE},
        {"value 0", 0, 3, 1, "0", 510, 0x0100},
        {"blank then 12", 0, 3, 1, " 12", 510, 0x010C},
        {"$FE", 0, 3, 1, "$FE", 510, 0x01FE},
        {"xfe", 2, 3, 0, "xfe", 530, 0x00FE},
        {"group 15 up", 1, 4, 15, "Dimm up", 521, 0x0F01},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Puts both groups and their lists back, so no choice from the row before leaks into this
        // one.
        Panel->Reset();
        Click(Panel->DestinationItems[size_t(c.Destination)]);
        Click(Panel->FunctionItems[size_t(c.Function)]);
        if (c.Destination == 0)
            Panel->cmbDaliLampAdr->setCurrentIndex(c.Address);
        if (c.Destination == 1)
            Panel->cmbDaliGroupAdr->setCurrentIndex(c.Address);
        if (c.Function == 3)
            Type(Panel->txtDaliBrightness, QLatin1String(c.Text));
        if (c.Function == 4)
            Panel->cmbDaliCommand->setCurrentIndex(CommandItem(c.Text));
        Execute();
        ASSERT_EQ(Writes().size(), 1u);
        EXPECT_EQ(Writes()[0].Address, c.Register);
        EXPECT_EQ(Writes()[0].Values, std::vector<uint16_t>{c.Word});
        // The panel opens the connection for one execution and closes it again, and it must not
        // leave the host marked busy.
        EXPECT_FALSE(Converter.IsOpen());
        EXPECT_FALSE(Host.Busy);
    }
    EXPECT_TRUE(Host.Lines.Lines.isEmpty()); // no log line of its own
    // One refresh for each execution, counted over all rows.
    EXPECT_EQ(Host.InfoShown, int(std::size(cases)));
}

TEST_F(OlderDaliPanel, RawFramesAndTheirAnswers)
{
    // The only device on the line has short address 3. In a DALI frame the short address sits
    // above the lowest bit of the first byte, so 0x09 addresses 4 and gets no answer.
    Bus.AddGear(3);
    struct TCase {
        const char* Item;
        const char* Value;
        std::optional<uint16_t> Scripted;
        int Register;
        uint16_t Word;
        const char* Result;
    };
    // Register 541 sends the frame once and 542 twice. A value may be decimal, 65535 being 0xFFFF,
    // and only its low 16 bits are sent, so 0x1FF90 becomes 0xFF90. Without an answer the result
    // reads 0x8000.
    const TCase cases[] = {
        {"Execute Command", "0xFF90", uint16_t(0x00FF), 541, 0xFF90, "0x00FF"},
        {"Execute Command", "0x0990", std::nullopt, 541, 0x0990, "0x8000"},  // nobody at short address 4
        {"Execute Command 2x within 100ms", "65535", std::nullopt, 542, 0xFFFF, "0x8000"},
        {"Execute Command 2x within 100ms", "0x1FF90", uint16_t(0x0012), 542, 0xFF90, "0x0012"},
        {"Execute Command", "0x00", std::nullopt, 541, 0x0000, "0x8000"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Item << " " << c.Value);
        Panel->Reset();
        Click(Panel->FunctionItems[4]);
        Panel->cmbDaliCommand->setCurrentIndex(CommandItem(c.Item));
        Type(Panel->DALICmdValue, QLatin1String(c.Value));
        // The answer has to be waiting on the bus before the frame is sent.
        if (c.Scripted)
            Bus.ScriptNextAnswer(*c.Scripted);
        Execute();
        // More writes than the first are allowed here, unlike for the plain choices; the first one
        // must carry the frame.
        ASSERT_GE(Writes().size(), 1u);
        EXPECT_EQ(Writes()[0].Address, c.Register);
        EXPECT_EQ(Writes()[0].Values, std::vector<uint16_t>{c.Word});
        EXPECT_EQ(Panel->DALIResult->text(), QLatin1String(c.Result));
    }
    EXPECT_TRUE(Host.Lines.Lines.isEmpty());
}

TEST_F(OlderDaliPanel, RefusalsShowTheirBoxLogAndSendNothing)
{
    struct TCase {
        const char* Name;
        int Function;
        int CommandItem;       // -1: none chosen
        const char* Text;      // brightness or command value
        QString Message;
        bool FocusBrightness;
    };
    const QString range = "Lamp brightness has to be between 0 and 254!";
    const TCase cases[] = {
        {"255", 3, 0, "255", range, true},
        {"-1", 3, 0, "-1", range, true},
        {"abc", 3, 0, "abc", range, true},
        {"empty", 3, 0, "", range, true},
        {"no command", 4, -1, "0x10", "Please choose a Dali command!", false},
        {"no integer", 4, CommandItem("Execute Command"), "zz", "'zz' is not a valid integer value", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Panel->Reset();
        // A refused execution must leave the earlier result standing, and this text shows whether
        // it does.
        Panel->DALIResult->setText("kept");
        Click(Panel->FunctionItems[size_t(c.Function)]);
        // Index -1 leaves the list without a choice, which is the "no command" row.
        Panel->cmbDaliCommand->setCurrentIndex(c.CommandItem);
        Type(c.Function == 3 ? Panel->txtDaliBrightness : Panel->DALICmdValue, QLatin1String(c.Text));
        // Takes the focus away from the edits, so that finding it on the brightness afterwards
        // proves that the refusal moved it there.
        Panel->btnDaliExectueTest->setFocus();
        Host.Lines.Lines.clear();
        // Set up before the press, because the box opens during it.
        TScriptedDialogs dialogs;
        Execute();
        EXPECT_TRUE(Writes().empty());
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Caption, "Error");
        EXPECT_EQ(dialogs.Boxes[0].Text, c.Message);
        EXPECT_EQ(Host.Lines.Lines, QStringList{"ERROR: " + c.Message});
        // Tests both directions at once: a bad level must bring the focus to the brightness field,
        // and a bad command must not.
        EXPECT_EQ(Panel->focusWidget() == Panel->txtDaliBrightness, c.FocusBrightness);
        EXPECT_EQ(Panel->DALIResult->text(), "kept");
        EXPECT_FALSE(Host.Busy);
        // These refusals go to the box and the log; the host's own error list stays for the case
        // where no gateway is selected.
        EXPECT_TRUE(Host.Errors.isEmpty());
    }
}

TEST_F(OlderDaliPanel, UnreachableGatewayEndsInTheBoxWithTheResultEmpty)
{
    TDaliConverter away(2);
    away.SetDevice("MB/TCP");
    away.SetIp("127.0.0.1");
    // Nothing is expected to listen on port 1 of the local machine, so the connection fails
    // without any outside network.
    away.SetPort("1");
    Host.Selected = &away;
    Click(Panel->FunctionItems[4]);
    Panel->cmbDaliCommand->setCurrentIndex(CommandItem("Execute Command"));
    // Unlike a refused input, an execution that starts empties the old result first, so a failed
    // one cannot leave an outdated answer on show.
    Panel->DALIResult->setText("0x1234");
    const int shown = Host.InfoShown;
    TScriptedDialogs dialogs;
    Execute();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(dialogs.Boxes[0].Text.contains("127.0.0.1")) << "box: " << dialogs.Boxes[0].Text.toStdString();
    EXPECT_EQ(Host.Lines.Lines, QStringList{"ERROR: " + dialogs.Boxes[0].Text});
    EXPECT_EQ(Panel->DALIResult->text(), "");
    // The clean-up also has to happen on the failing path: the host is no longer busy, the
    // converter is closed and its information is refreshed once.
    EXPECT_FALSE(Host.Busy);
    EXPECT_FALSE(away.IsOpen());
    EXPECT_EQ(Host.InfoShown, shown + 1);
}

// The selection is the tree's: a converter other than a DALI gateway gets nothing sent.
TEST_F(OlderDaliPanel, AnotherConverterIsNotTakenForAGateway)
{
    // A plain converter of type 6. The panel's starting choices are valid, so the kind of
    // converter is the one reason left to refuse.
    TBaseConverter other(int16_t(6));
    Host.Selected = &other;
    Execute();
    EXPECT_TRUE(Writes().empty());
    // Reported through the host instead of a message box, so no scripted dialog is needed here.
    EXPECT_EQ(Host.Errors, QStringList{"No DALI gateway selected!"});
}
