// The DMX gateway page against the simulated gateway on every link: the ASCII lines of the six
// tool-bar commands, their replies and status texts, and the list's popup edits; the gateway's
// settings download and verification.

#include "catalogue/Reconst.h"
#include "comm/ui/Registerlist.h"
#include "io/Dmxconverter.h"
#include "io/ui/Dmxpage.h"
#include "platform/Exception.h"
#include "support/DmxGateway.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMenus.h"
#include "support/FakeLinkCases.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

// Runs the DMX page's commands on a simulated gateway and checks what went over the link and what
// the user sees. The bench ties a fake gateway unit, a converter attached to it and a page whose
// host has that converter selected. A triggered action sends ASCII lines, which end up in
// Sim.Lines, while the converter's status calls fill Texts and Progress. Channel values exist
// twice: reading and writing work on the page's list, whereas popup edits change the converter's
// own texts too. Tests therefore often compare both sides.
struct TDmxBench {
    explicit TDmxBench(TFakeLink link, int unit = 3)
        : Gateway(link, unit), Sim(Gateway.Unit(unit).AddBehaviour<TFakeDmxGateway>()), Converter(7)
    {
        Gateway.Unit(unit).SetModel(7);
        Gateway.Attach(Converter);
        Converter.SetFrameTimeout(300);
        // The commands' own texts; the open's "Connecting to device..." is the converter's.
        Converter.OnStatus = [this](TBaseConverter*, const QString& text, int progress) {
            if (text.startsWith(QLatin1String("Connecting")))
                return;
            Texts << text;
            Progress.push_back(progress);
        };
        // The converter must be selected before Fill, which takes the settings and rows it shows
        // from the selected converter.
        Host.Selected = &Converter;
        Page = std::make_unique<TDMXPage>(Host, nullptr);
        Host.Shown = Page.get();
        Page->Fill();
    }
    // Empties the three records first, so that the expectations after it see one command alone.
    // Scripted replies, channel values and the simulated length stay as they were.
    void Trigger(const char* action)
    {
        Texts.clear();
        Progress.clear();
        Sim.Lines.clear();
        Page->findChild<QAction*>(QLatin1String(action))->trigger();
    }
    // Gives an empty string if no status arrived, so a silent command fails the comparison instead
    // of reading the back of an empty list.
    QString Last() const { return Texts.isEmpty() ? QString() : Texts.back(); }
    // Replaces the earlier selection rather than adding to it. The Rows flag widens the index in
    // column 0 to the whole row.
    void Select(std::initializer_list<int> rows)
    {
        QItemSelectionModel* selection = Page->ListView()->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(Page->List().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    TFakeClock Clock;
    TFakeGateway Gateway;
    // Bound to the behaviour added to Gateway's unit, so Gateway has to be declared, and thereby
    // constructed, before it.
    TFakeDmxGateway& Sim;
    TDMXConverter Converter;
    TRecordingPageHost Host;
    // Declared after Converter and Host, so the page is destroyed before the objects it works
    // with.
    std::unique_ptr<TDMXPage> Page;
    QStringList Texts;
    std::vector<int> Progress;
};

const QString CommunicationError = LoadResString(SDMXCommunicationError);

class DmxGatewayLinks : public ::testing::TestWithParam<TFakeLink> {};

} // namespace

TEST_P(DmxGatewayLinks, StartStopAndLengths)
{
    TDmxBench bench(GetParam());
    bench.Trigger("actDMXStart");
    // The number after # is the unit address the bench was built with, here the default 3.
    EXPECT_EQ(bench.Sim.Lines, (TLines{"#3,DSTART"}));
    EXPECT_EQ(bench.Last(), LoadResString(SDMXStartOK));
    EXPECT_TRUE(bench.Sim.Running);
    bench.Trigger("actDMXStop");
    EXPECT_EQ(bench.Sim.Lines, (TLines{"#3,DSTOP"}));
    EXPECT_EQ(bench.Last(), LoadResString(SDMXStopOK));
    EXPECT_EQ(bench.Progress.back(), 1000);

    // The entry's text is one above its index: index 99 is "100", which must appear in the line as
    // DSL:100.
    bench.Page->DMXLen->setCurrentIndex(99);
    bench.Trigger("actDMXLength");
    EXPECT_EQ(bench.Sim.Lines, (TLines{"#3,DSL:100"}));
    ASSERT_EQ(bench.Texts.size(), 2);
    EXPECT_EQ(bench.Texts[0], "Setting DMX communication length to 100 ...");
    EXPECT_EQ(bench.Last(), LoadResString(SDMXSetLengthOK));
    EXPECT_EQ(bench.Sim.Length, 100);

    // The reply says 24 although the simulated length is now 100, so a 24 in the combo box can
    // only come from parsing the reply.
    bench.Sim.Script("DGL", "DMX LENGTH:24,");
    bench.Trigger("actGetDMXLength");
    EXPECT_EQ(bench.Sim.Lines, (TLines{"#3,DGL"}));
    EXPECT_EQ(bench.Page->DMXLen->currentText(), "24");
    EXPECT_EQ(bench.Last(), LoadResString(SDMXGetLengthOK));
    EXPECT_TRUE(bench.Host.Errors.isEmpty());
    // A command closes the connection it opened, so the next one starts from a closed converter.
    EXPECT_FALSE(bench.Converter.IsOpen());
}

TEST_P(DmxGatewayLinks, WriteSendsSixteenBlocksFromTheList)
{
    TDmxBench bench(GetParam());
    bench.Page->List().SetValue(0, "255,0xFF");
    bench.Page->List().SetValue(511, "7,0x07");
    // The part before the comma is what gets sent, and it may be hexadecimal: 0x10 has to arrive
    // as 16.
    bench.Page->List().SetValue(40, "0x10,16");
    bench.Trigger("actWriteDMX");
    // 512 rows in blocks of 32 make 16 lines. Row 40, for instance, travels in the second line,
    // which starts at 32.
    ASSERT_EQ(bench.Sim.Lines.size(), 16u);
    for (size_t b = 0; b < 16; ++b) {
        const std::string start = "#3,D:" + std::to_string(32 * b) + "=";
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test.
        EXPECT_EQ(bench.Sim.Lines[b].rfind(start, 0), 0u) << bench.Sim.Lines[b];
        EXPECT_NE(bench.Sim.Lines[b].back(), ',');
    }
    std::string first = "#3,D:0=255";
    for (int i = 1; i < 32; ++i)
        first += ",0";
    EXPECT_EQ(bench.Sim.Lines[0], first);
    EXPECT_EQ(bench.Sim.Values[0], 255);
    EXPECT_EQ(bench.Sim.Values[40], 16);
    EXPECT_EQ(bench.Sim.Values[511], 7);
    // The steps are b * 1000 / 16 for b from 0 to 16, cut to whole numbers: b = 1 gives 62, b = 3
    // gives 187 and b = 16 gives 1000.
    const std::vector<int> progress{0, 62, 125, 187, 250, 312, 375, 437, 500, 562, 625, 687, 750, 812, 875, 937, 1000};
    EXPECT_EQ(bench.Progress, progress);
    EXPECT_EQ(bench.Texts[0], "Sending DMX data  ...");
    EXPECT_EQ(bench.Last(), LoadResString(SDMXSendDataOK));
    // The converter's texts are not what is sent.
    EXPECT_EQ(bench.Converter.ChannelValues.Text(0), "0,0x00");
}

// Blocks of the longest values fit their line on every link (one tunnel request on Modbus TCP).
TEST_P(DmxGatewayLinks, WriteOfTheLongestValues)
{
    // Unit 255 adds the longest address, three digits, to the longest values.
    TDmxBench bench(GetParam(), 255);
    for (int row = 0; row < 512; ++row)
        bench.Page->List().SetValue(row, "255,0xFF");
    bench.Trigger("actWriteDMX");
    EXPECT_EQ(bench.Last(), LoadResString(SDMXSendDataOK));
    ASSERT_EQ(bench.Sim.Lines.size(), 16u);
    // The last block has the longest start number: 11 characters of head, 32 values of 3 digits
    // and 31 commas make 138.
    EXPECT_EQ(bench.Sim.Lines[15].size(), std::string("#255,D:480=").size() + 32 * 3 + 31);
    EXPECT_EQ(bench.Sim.Values[511], 255);
    // The same converter serves later transfers, so a write must leave its frame limit at the
    // default.
    EXPECT_EQ(bench.Converter.GetMaxRegsPerFrame(), TModbus::DefaultMaxRegsPerFrame);
}

TEST_P(DmxGatewayLinks, ReadFillsTheListOnly)
{
    TDmxBench bench(GetParam());
    bench.Sim.Values[10] = 10;
    // Row 480 is the first of the last block (15 * 32) and row 511 its last, so a wrong offset at
    // either end would show.
    bench.Sim.Values[480] = 255;
    bench.Sim.Values[511] = 1;
    bench.Trigger("actReadDMX");
    ASSERT_EQ(bench.Sim.Lines.size(), 16u);
    for (size_t b = 0; b < 16; ++b)
        EXPECT_EQ(bench.Sim.Lines[b], "#3,SD:" + std::to_string(32 * b) + "=32");
    EXPECT_EQ(bench.Page->List().Value(10), "10,0x0A");
    EXPECT_EQ(bench.Page->List().Value(480), "255,0xFF");
    EXPECT_EQ(bench.Page->List().Value(511), "1,0x01");
    EXPECT_EQ(bench.Converter.ChannelValues.Text(10), "0,0x00");
    EXPECT_EQ(bench.Last(), LoadResString(SDMXReadDataOK));
}

// Replies the commands refuse, each ending on the communication error with nothing else changed.
TEST_P(DmxGatewayLinks, RefusedRepliesEndOnTheCommunicationError)
{
    // A Reply of nullopt stands for a device that does not answer at all.
    struct TCase {
        const char* Action;
        const char* Word;
        std::optional<std::string> Reply;
    };
    // The DGL replies fail for different reasons: not a number, below the range, above it, and
    // without the expected "DMX LENGTH:" head.
    const TCase cases[] = {
        {"actDMXStart", "DSTART", "ERROR"},
        {"actDMXStart", "DSTART", "NOK"},
        {"actDMXStart", "DSTART", std::nullopt},
        {"actDMXStop", "DSTOP", "FAIL"},
        {"actDMXLength", "DSL", "LENGTH:"},
        {"actGetDMXLength", "DGL", "DMX LENGTH:abc,"},
        {"actGetDMXLength", "DGL", "DMX LENGTH:0,"},
        {"actGetDMXLength", "DGL", "DMX LENGTH:600,"},
        {"actGetDMXLength", "DGL", "LENGTH 24"},
        {"actWriteDMX", "D", "NOK"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Action) + " " + c.Reply.value_or("(silence)"));
        // A new bench for each case keeps a scripted reply or a changed length from reaching the
        // next one.
        TDmxBench bench(GetParam());
        // Preset to "100" so that a refused length reply which still changed the combo box would
        // be noticed below.
        bench.Page->DMXLen->setCurrentIndex(99);
        bench.Sim.Script(c.Word, c.Reply);
        bench.Trigger(c.Action);
        EXPECT_EQ(bench.Last(), CommunicationError);
        EXPECT_EQ(bench.Progress.back(), 1000);
        EXPECT_EQ(bench.Page->DMXLen->currentText(), "100");
        // A refused reply is reported through the status text alone; nothing is raised to the
        // host.
        EXPECT_TRUE(bench.Host.Errors.isEmpty());
        EXPECT_FALSE(bench.Converter.IsOpen());
    }
}

// A read reply with letters, too few values or no "=" stops the read there: the rows before it
// are filled, the rest keep their texts.
TEST_P(DmxGatewayLinks, BrokenReadRepliesKeepTheRowsFilledSoFar)
{
    struct TCase {
        std::string Reply;   // for the second block
        int FilledUpTo;      // rows 32.. below this are filled
    };
    std::string letters = "DMX:32=1,2,x";
    // One 5 and thirty more make 31 values, one short of a block: rows 32 to 62 are filled and row
    // 63 is the first left alone.
    std::string shortReply = "DMX:32=5";
    for (int i = 1; i < 31; ++i)
        shortReply += ",5";
    // In the letters case 1 and 2 reach rows 32 and 33 before the x stops at 34. The last two
    // replies lack the "=" or the "DMX:" head, so nothing of their block is taken.
    const TCase cases[] = {{letters, 34}, {shortReply, 63}, {"DMX:32", 32}, {"32=1,2", 32}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Reply);
        TDmxBench bench(GetParam());
        // The device holds 9 everywhere, so a row still showing 0 was not filled from it.
        bench.Sim.Values.fill(9);
        // The second SD request is the one for rows 32 to 63; the first block is answered
        // normally.
        bench.Sim.ScriptNth("SD", 2, c.Reply);
        bench.Trigger("actReadDMX");
        EXPECT_EQ(bench.Sim.Lines.size(), 2u);
        EXPECT_EQ(bench.Last(), CommunicationError);
        EXPECT_EQ(bench.Page->List().Value(31), "9,0x09");
        // With 32 the row before is 31, which belongs to the good first block and was checked
        // above.
        if (c.FilledUpTo > 32) {
            EXPECT_NE(bench.Page->List().Value(c.FilledUpTo - 1), "0,0x00");
        }
        EXPECT_EQ(bench.Page->List().Value(c.FilledUpTo), "0,0x00");
        EXPECT_EQ(bench.Page->List().Value(100), "0,0x00");
    }
}

// A row value that is no number stops the write at its block; the "Broadcast" unit sends nothing.
TEST_P(DmxGatewayLinks, BadValueTextAndBroadcastUnit)
{
    TDmxBench bench(GetParam());
    bench.Page->List().SetValue(70, "lots,0x00");
    bench.Trigger("actWriteDMX");
    // Row 70 lies in the third block (64 to 95). The two blocks before it have gone out, and the
    // third is not sent even in part.
    EXPECT_EQ(bench.Sim.Lines.size(), 2u);
    EXPECT_EQ(bench.Last(), CommunicationError);

    // Address 0 is refused before anything reaches the link, yet the command still ends with a
    // status and a closed converter.
    bench.Converter.SetUnitAddress(0);
    bench.Trigger("actDMXStart");
    EXPECT_TRUE(bench.Sim.Lines.empty());
    EXPECT_EQ(bench.Last(), CommunicationError);
    EXPECT_FALSE(bench.Converter.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Links, DmxGatewayLinks,
                         ::testing::Values(TFakeLink::Rtu, TFakeLink::RtuOverTcp, TFakeLink::ModbusTcp), FakeLinkCaseName);

// A gateway that cannot be reached ends on the same status, without a box.
TEST(DmxGatewayPage, UnreachableGateway)
{
    TDmxBench bench(TFakeLink::ModbusTcp);
    // The link itself stays up; it is the unit that gives no answer.
    bench.Gateway.Unit(3).SetSilent(true);
    bench.Trigger("actReadDMX");
    EXPECT_EQ(bench.Last(), CommunicationError);
    EXPECT_TRUE(bench.Host.Errors.isEmpty());
}

// The page as shown: settings, the 512 rows with their stripes, the tool bar.
TEST(DmxGatewayPage, ShowSelectsTheSettingsAndBuildsTheRows)
{
    TDmxBench bench(TFakeLink::ModbusTcp);
    bench.Converter.ModbusAddress = 255;
    bench.Converter.SetModbusParity(2);
    bench.Converter.SetModbusTwoStopBits(1);
    bench.Converter.ChannelValues.SetText(4, "4,0x04");
    bench.Converter.ChannelComments.SetText(4, "Spot");
    // The bench has already filled the page once, so the settings changed above show only after
    // another Fill.
    bench.Page->Fill();
    EXPECT_EQ(bench.Page->findChild<QComboBox*>("cmbDMXModbusAdr")->currentText(), "255");
    EXPECT_EQ(bench.Page->findChild<QComboBox*>("cmbDMXModbusPa")->currentText(), "ODD");
    EXPECT_EQ(bench.Page->findChild<QComboBox*>("cmbDMXModbusSt")->currentText(), "2 stopbits");
    EXPECT_EQ(bench.Page->findChild<QComboBox*>("cmbDMXModbusBr"), nullptr);
    TRegisterList& list = bench.Page->List();
    ASSERT_EQ(list.RowCount(), 512);
    const auto cell = [&](int row, int column) { return list.data(list.index(row, column), Qt::DisplayRole).toString(); };
    EXPECT_EQ(cell(4, 0), "");
    // The first column stays empty for a new value, and the second counts from 1, so row 4 reads
    // "5".
    EXPECT_EQ(cell(4, 1), "5");
    EXPECT_EQ(cell(4, 2), "4,0x04");
    EXPECT_EQ(cell(4, 3), "Spot");
    EXPECT_EQ(list.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "New Value");
    EXPECT_TRUE(list.data(list.index(0, 1), TRegisterList::StripeRole).toBool());
    EXPECT_FALSE(list.data(list.index(1, 1), TRegisterList::StripeRole).toBool());
    QStringList captions;
    for (QAction* action : bench.Page->ToolBar()->actions()) {
        captions << action->text();
        EXPECT_EQ(action->property("Category").toString(), "DMX");
    }
    // The order is checked as well as the texts. The letters after & (D, M, S, G, R, W) must stay
    // distinct, or the shortcuts become ambiguous.
    EXPECT_EQ(captions, (QStringList{"&DMX Start", "D&MX Stop", "&Set DMX Length", "&Get DMX Length",
                                     "&Read DMX Values", "&Write DMX Values"}));
}

TEST(DmxGatewayPage, PopupEditsValuesAndComments)
{
    TDmxBench bench(TFakeLink::ModbusTcp);
    TScriptedMenus menus;
    TScriptedDialogs dialogs;
    // The menu choice and the typed entry must be queued before this is called, because the
    // request is handled within the emit.
    const auto popup = [&] { emit bench.Page->ListView()->customContextMenuRequested({}); };
    bench.Select({1, 2, 9});
    // 300 and -1 lie outside 0 to 255 and the empty entry is no value. They change nothing and
    // raise no error, as the single error counted at the end confirms.
    for (const char* entry : {"300", "-1", ""}) {
        menus.Choose("Change Value");
        dialogs.EnterText(entry);
        popup();
    }
    EXPECT_EQ(bench.Converter.ChannelValues.Text(1), "0,0x00");
    // Row 2 gets a value other than 0 first; otherwise an accepted "0" would look the same as a
    // refused one.
    bench.Converter.ChannelValues.SetText(2, "5,0x05");
    menus.Choose("Change Value");
    dialogs.EnterText("0");
    popup();
    EXPECT_EQ(bench.Converter.ChannelValues.Text(2), "0,0x00");
    menus.Choose("Change Value");
    dialogs.EnterText("10");
    popup();
    EXPECT_EQ(bench.Page->List().Value(9), "10,0x0A");
    EXPECT_EQ(bench.Converter.ChannelValues.Text(9), "10,0x0A");
    EXPECT_EQ(bench.Converter.ChannelValues.Text(3), "0,0x00");
    EXPECT_EQ(dialogs.InputBoxes.back().Caption, "SET VALUES");
    // Three rows, one question, one comment.
    menus.Choose("Change Comment");
    dialogs.EnterText("Wash");
    const size_t asked = dialogs.InputBoxes.size();
    popup();
    EXPECT_EQ(dialogs.InputBoxes.size(), asked + 1);
    // The box carries the text the rows hold before any comment is given, as row 3 still does
    // below.
    EXPECT_EQ(dialogs.InputBoxes.back().Text, "no comment");
    for (int row : {1, 2, 9}) {
        EXPECT_EQ(bench.Converter.ChannelComments.Text(row), "Wash");
        EXPECT_EQ(bench.Page->List().Description(row), "Wash");
    }
    EXPECT_EQ(bench.Converter.ChannelComments.Text(3), "no comment");
    menus.Choose("Set all Values");
    dialogs.EnterText("255");
    popup();
    // Rows 0 and 511 are not selected, so this entry works on the whole list regardless of the
    // selection.
    EXPECT_EQ(bench.Converter.ChannelValues.Text(0), "255,0xFF");
    EXPECT_EQ(bench.Converter.ChannelValues.Text(511), "255,0xFF");
    EXPECT_EQ(dialogs.InputBoxes.back().Caption, "SET ALL VALUES");
    // A value that is no number: the conversion error, nothing changed.
    menus.Choose("Change Value");
    dialogs.EnterText("abc");
    popup();
    ASSERT_EQ(bench.Host.Errors.size(), 1);
    EXPECT_EQ(bench.Converter.ChannelValues.Text(1), "255,0xFF");
    EXPECT_EQ(menus.Shown.back(), "DMXPopupMenu");
    // Popup edits stay in the program; the device gets values only through the write command.
    EXPECT_TRUE(bench.Sim.Lines.empty());
}

// The settings download of the older firmware reconnects before the restart; a failed verify
// read is reported as a configuration that differs.
TEST(DmxGatewayConverter, OlderFirmwareReconnectsAndFailedVerifyReadDiffers)
{
    // The two versions sit on either side of the limit: 0x10FF is the last that reconnects, 0x1100
    // the first that does not.
    for (uint16_t firmware : {uint16_t(0x10FF), uint16_t(0x1100)}) {
        SCOPED_TRACE(firmware);
        TFakeClock clock;
        TFakeGateway gateway;
        gateway.Unit().SetModel(6, firmware);
        TDMXConverter d(6);
        gateway.Attach(d);
        d.SetFrameTimeout(300);
        ASSERT_TRUE(d.Open(false));
        // Counts the requests that read from register 65200. In a Modbus TCP frame the function
        // code follows the 7 header bytes, so f[7] is 3 for reading holding registers, and f[8]
        // and f[9] hold the start address, high byte first. The size check keeps shorter frames
        // from being read past their end.
        const auto identifications = [&] {
            int n = 0;
            for (const auto& f : gateway.Requests())
                if (f.size() >= 10 && f[7] == 3 && (f[8] << 8 | f[9]) == 65200)
                    ++n;
            return n;
        };
        // Open has already identified the device, so only the difference across the download tells
        // whether it reconnected.
        const int before = identifications();
        d.DownloadConfig();
        EXPECT_EQ(identifications() - before, firmware < 0x1100 ? 1 : 0);
        // The download ends on the unanswered restart, whose wait the test clock skips.
        ASSERT_TRUE(gateway.Unit().WaitForRestarts(1, 10000)) << "the device never took the restart";
        // Having waited for one restart does not rule out a second, hence the exact count.
        EXPECT_EQ(gateway.Unit().RestartCount(), 1);
        // From here on the device does not answer, so the read inside VerifyConfig fails and must
        // come out as the "different" message rather than a communication error.
        gateway.Unit().SetSilent(true);
        try {
            d.VerifyConfig();
            // Reached only if VerifyConfig returns normally, which would hide the failed read.
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& e) {
            EXPECT_EQ(ExceptionText(e), LoadResString(SConfigDifferent));
        }
        d.Close();
    }
}

// The page drawn for a look by eye (IO_PAGE_SHOTS names a folder; skipped otherwise).
TEST(DmxGatewayPage, Screenshots)
{
    const QByteArray folder = qgetenv("IO_PAGE_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP();
    TDmxBench bench(TFakeLink::ModbusTcp);
    bench.Converter.ChannelComments.SetText(1, "Moving head, pan");
    bench.Page->Fill();
    bench.Select({1, 2});
    bench.Page->resize(1100, 700);
    bench.Page->show();
    bench.Page->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/tsDMX.png"));
}
