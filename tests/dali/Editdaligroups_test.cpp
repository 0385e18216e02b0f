// The group editor: the group list text both ways, reading and writing groups on the simulated
// line with ESC, the group test pulse, and the group file.
#include "Dalicommissioning.h"

#include "comm/Commflags.h"
#include "comm/Uipulse.h"
#include "dali/Daligroupfile.h"
#include "dali/ui/Editdaligroups.h"
#include "platform/ui/Radiogroup.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace dalitest;

namespace {

// Builds flags from group numbers as the user sees them, 1 to 16, stored at index n - 1: group 16
// is flags[15]. The bounds are not checked, so callers must stay within that range.
TDaliGroupFlags Groups(std::initializer_list<int> numbers)
{
    TDaliGroupFlags flags{};
    for (const int n : numbers)
        flags[size_t(n - 1)] = true;
    return flags;
}

// Keeps each status text with its progress, and each busy change in order, so that a test can
// check the whole course of a loop and not just its end state.
class THost : public TRecordingPageHost {
public:
    void ShowStatus(TBaseConverter*, const QString& text, int progress) override { Status.emplace_back(text, progress); }
    void SetBusy(bool busy) override
    {
        Busy = busy;
        BusyCalls << busy;
    }
    std::vector<std::pair<QString, int>> Status;
    QList<bool> BusyCalls;
};

// Runs the group editor against the simulated line. List row r stands for short address r on the
// line, which the dialog shows as r + 1; column 1 holds the result, column 2 the desired groups
// and column 3 the groups read from the lamp.
class EditDaliGroups : public ::testing::Test, public TDaliLineFixture {
protected:
    EditDaliGroups() : Dialog(Host)
    {
        Dialog.SetConverter(&Converter);
        // AbortRequested outlives a test, so it is cleared before and after each one.
        AbortRequested = false;
    }
    ~EditDaliGroups() override
    {
        Dialog.hide();
        // A test may install a message hook that captures its own local variables by reference;
        // the hook must be gone before another test pumps messages.
        UiPulse() = {};
        AbortRequested = false;
    }
    void Show()
    {
        Dialog.show();
        // Drops whatever was sent up to this point, so that the tests count only the frames of the
        // action they trigger.
        Bus.ClearFrames();
    }
    QString Cell(int row, int column) const { return Dialog.Row(row)->text(column); }
    void SetDesiredBoxes(const TDaliGroupFlags& flags)
    {
        for (size_t i = 0; i < 16; ++i)
            Dialog.cbDG[i]->setChecked(flags[i]);
    }

    // Dialog is constructed with a reference to Host, so Host must be declared first: members are
    // built in this order and destroyed in reverse.
    THost Host;
    TwinEditDaliGroups Dialog;
};

} // namespace

TEST(DaliGroupList, FormatAndParse)
{
    struct TFormat {
        TDaliGroupFlags Flags;
        const char* Text;
    };
    // Two neighbours already form a range, "1-2", and each text must parse back to the same flags.
    const TFormat formats[] = {
        {Groups({1, 3, 4, 5}), "1,3-5"}, {Groups({1, 2}), "1-2"},
        {Groups({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), "2-16"}, {Groups({}), ""},
        {Groups({16}), "16"}, {Groups({1, 3, 5, 15, 16}), "1,3,5,15-16"},
    };
    for (const TFormat& f : formats) {
        EXPECT_EQ(FormatGroupList(f.Flags), QLatin1String(f.Text));
        EXPECT_EQ(ParseGroupList(QLatin1String(f.Text)), f.Flags) << f.Text;
    }
    struct TParse {
        const char* Text;
        TDaliGroupFlags Flags;
    };
    // Parsing keeps what it has read and stops at the first character that does not fit: "2,x,4"
    // gives 2, and "1-3-5" gives 1 to 3. Empty items are skipped, and a number out of range is
    // dropped without ending the text, so the long number followed by ",2" still gives group 2. A
    // reversed or half-open range adds nothing.
    const TParse parses[] = {
        {"1,3-5", Groups({1, 3, 4, 5})}, {",5", Groups({5})}, {"1,,2", Groups({1, 2})}, {"1, 3", Groups({1})},
        {"1-3-5", Groups({1, 2, 3})},    {"3-", Groups({})},   {"-3", Groups({})},      {"5-3", Groups({})},
        {"0", Groups({})},               {"17", Groups({})},   {"01", Groups({1})},     {"16-16", Groups({16})},
        {"2,x,4", Groups({2})},          {"", Groups({})},
        // Digit runs of any length: leading zeros are a number, a long number is out of range.
        {"000000000000000000000000000000000000000000000000000000000000003", Groups({3})},
        {"99999999999999999999999999999999999999999999999999999999999999,2", Groups({2})},
        {"1-99999999999999999999999999999999999999999999999999999999999999", Groups({})},
    };
    for (const TParse& p : parses)
        EXPECT_EQ(ParseGroupList(QLatin1String(p.Text)), p.Flags) << p.Text;
    // Bit 0 of the mask is group 1 and bit 15 is group 16.
    EXPECT_EQ(GroupMask(Groups({1, 16})), 0x8001);
    EXPECT_EQ(GroupFlags(0x8001), Groups({1, 16}));
}

TEST_F(EditDaliGroups, ReadAllFillsTheRowsAndShowsProgress)
{
    Bus.AddGear(0).Groups = 0x001D;  // 1, 3-5
    Bus.AddGear(3).Groups = 0x8000;
    Show();
    // A main-window ESC left over from before does not fail the lamps.
    AbortRequested = true;
    Dialog.ReadAll->click();
    EXPECT_EQ(Cell(0, 1), QStringLiteral("OK"));
    EXPECT_EQ(Cell(0, 3), QStringLiteral("1,3-5"));
    EXPECT_EQ(Cell(3, 1), QStringLiteral("OK"));
    EXPECT_EQ(Cell(3, 3), QStringLiteral("16"));
    // No lamp has this address, so the row shows ERR with an empty list, and the loop goes on to
    // the next address.
    EXPECT_EQ(Cell(1, 1), QStringLiteral("ERR"));
    EXPECT_EQ(Cell(1, 3), QString());
    EXPECT_EQ(Host.BusyCalls, (QList<bool>{true, false}));
    // One status for each of the 64 addresses and one at the end. Progress runs to 1000 and is cut
    // to a whole number: the second address gives 1 * 1000 / 64 = 15.
    ASSERT_EQ(Host.Status.size(), 65u);
    EXPECT_EQ(Host.Status[1], (std::pair<QString, int>{QStringLiteral("Reading groups from short address 2"), 15}));
    EXPECT_EQ(Host.Status.back(), (std::pair<QString, int>{QStringLiteral("Reading groups from short address finished!"), 1000}));
    // Clicking a row shows its address and actual groups.
    Dialog.DaliLampList->setCurrentItem(Dialog.Row(0));
    // Selecting the item in code is not a click, so the handler is called directly.
    Dialog.DaliLampListClick();
    EXPECT_EQ(Dialog.lShortAdr->text(), QStringLiteral("1"));
    EXPECT_TRUE(Dialog.cbAG[0]->isChecked());
    EXPECT_FALSE(Dialog.cbAG[1]->isChecked());
    EXPECT_TRUE(Dialog.cbAG[4]->isChecked());
}

TEST_F(EditDaliGroups, EscapeStopsReadAllAndAStaleOneStopsTheNextLoopAtOnce)
{
    Bus.AddGear(0).Groups = 1;
    Show();
    // ESC released while the loop lets messages run, during the fourth address.
    int pumps = 0;
    UiPulse().ProcessMessages = [&] {
        if (++pumps == 7)
            QTest::keyRelease(&Dialog, Qt::Key_Escape);
    };
    Dialog.ReadAll->click();
    // The loop clears the request when it ends, so one ESC stops one loop.
    EXPECT_FALSE(Dialog.StopRequested);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("OK"));
    // Row 10 was never reached and keeps its initial text.
    EXPECT_EQ(Cell(10, 1), QStringLiteral("unknown"));
    // The hook refers to the local pumps and would count on in the next loop, so it is removed
    // here.
    UiPulse() = {};
    EXPECT_TRUE(Dialog.isVisible()); // ESC does not close the dialog

    // Pressed while no loop runs: the next Write all copies the boxes, writes nothing, reads.
    QTest::keyRelease(&Dialog, Qt::Key_Escape);
    ASSERT_TRUE(Dialog.StopRequested);
    Bus.ClearFrames();
    Dialog.Row(0)->setText(2, QStringLiteral("2"));
    Dialog.WriteAll->click();
    EXPECT_FALSE(Dialog.StopRequested);
    // The lamp keeps group 1 although its row asks for group 2.
    EXPECT_EQ(Bus.Gear(0).Groups, 1);
    EXPECT_EQ(Count(0x0161), 0); // ADD TO GROUP 1 never sent
    EXPECT_EQ(Cell(10, 1), QStringLiteral("ERR")); // read all the same
}

TEST_F(EditDaliGroups, WriteSelectedWritesReadsBackAndWaits)
{
    Bus.AddGear(0).Groups = 0x8000;
    Show();
    // The lamp starts in group 16 only, so reaching 0x0005 takes both adding groups 1 and 3 and
    // removing group 16.
    SetDesiredBoxes(Groups({1, 3}));
    Dialog.Row(0)->setSelected(true);
    Dialog.Row(5)->setSelected(true);
    const uint64_t slept = Clock.SleptMs();
    // As with reading, a stale abort from the main window must not make the write fail.
    AbortRequested = true;
    Dialog.Write->click();
    EXPECT_EQ(Bus.Gear(0).Groups, 0x0005);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("OK"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("1,3"));
    EXPECT_EQ(Cell(0, 3), QStringLiteral("1,3"));
    // Row 5 has no lamp: it still takes the desired text from the boxes, and only its result shows
    // the failure.
    EXPECT_EQ(Cell(5, 1), QStringLiteral("ERR"));
    EXPECT_EQ(Cell(5, 2), QStringLiteral("1,3"));
    // The wait is measured on the fixture's clock as a difference, so earlier sleeps do not count.
    EXPECT_GE(Clock.SleptMs() - slept, 600u);
    // ADD TO GROUP 0 and 2, REMOVE FROM GROUP for the rest, each twice, to address 0.
    EXPECT_EQ(Count(0x0160), 2);
    EXPECT_EQ(Count(0x0162), 2);
    // Command numbers count groups from 0, so 0x7F removes group 15, which the dialog shows as
    // group 16.
    EXPECT_EQ(Count(0x017F), 2);
}

TEST_F(EditDaliGroups, WriteAllTakesEachRowsDesiredText)
{
    Bus.AddGear(0).Groups = 0;
    Bus.AddGear(3).Groups = 0xFFFF;
    Show();
    Dialog.Row(0)->setText(2, QStringLiteral("1, 3"));  // a blank ends the text: group 1 only
    Dialog.WriteAll->click();
    EXPECT_EQ(Bus.Gear(0).Groups, 0x0001);
    // Gear counts the lamps in the order they were added, so Gear(1) is the one at short address
    // 3, row 3, which started in all groups.
    EXPECT_EQ(Bus.Gear(1).Groups, 0x0000); // empty desired text: out of every group
    EXPECT_EQ(Cell(0, 3), QStringLiteral("1"));
    EXPECT_EQ(Cell(3, 1), QStringLiteral("OK"));
    EXPECT_EQ(Cell(3, 3), QString());
    // The last address is at 63 * 1000 / 64 = 984; the full 1000 is left to the closing message.
    EXPECT_EQ(Host.Status[63], (std::pair<QString, int>{QStringLiteral("Writing groups for short address 64"), 984}));
}

TEST_F(EditDaliGroups, ChangeCopyAndClear)
{
    Show();
    SetDesiredBoxes(Groups({2, 3, 4}));
    Dialog.Row(1)->setSelected(true);
    Dialog.Row(7)->setSelected(true);
    Dialog.Change->click();
    EXPECT_EQ(Cell(1, 2), QStringLiteral("2-4"));
    EXPECT_EQ(Cell(7, 2), QStringLiteral("2-4"));
    // Change writes the boxes only into the selected rows; row 2 was not selected.
    EXPECT_EQ(Cell(2, 2), QString());
    Dialog.cbAG[9]->setChecked(true);
    Dialog.Copy->click();
    // Copy replaces the desired boxes with the actual ones instead of adding to them, so groups 2
    // to 4 are switched off again.
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(Dialog.cbDG[i]->isChecked(), i == 9);
    Dialog.ClearAllDesired->click();
    EXPECT_EQ(Cell(1, 2), QString());
}

TEST_F(EditDaliGroups, GroupTestPulsesOneGroupAndLocksTheButtons)
{
    Bus.AddGear(0).Groups = 0x0004;
    Show();
    EXPECT_TRUE(Dialog.Timer1->isActive());
    // Both values are set by hand so that the first tick counts as a new group whatever ran
    // before.
    LastTestGroup = -1;
    GroupTestActive = false;
    Dialog.cbTest->setChecked(true);
    Dialog.rgTestGroup->SetItemIndex(2);
    // The ticks are called directly, so the frames do not depend on real time.
    Dialog.Timer1Timer();
    Dialog.Timer1Timer();
    Dialog.rgTestGroup->SetItemIndex(3);
    Dialog.Timer1Timer();
    // 09:05:03.015: level 252; group g at 0x8000 + g * 512.
    EXPECT_EQ(Bus.Frames(), (TFrames{F(0xFE00), F(0x84FC), F(0x84FC), F(0xFE00), F(0x86FC)}));
    EXPECT_FALSE(Dialog.Write->isEnabled());
    EXPECT_FALSE(Dialog.Load->isEnabled());
    EXPECT_TRUE(GroupTestActive);
    Bus.ClearFrames();
    Dialog.cbTest->setChecked(false);
    Dialog.Timer1Timer();
    Dialog.Timer1Timer();
    // The first tick after unchecking switches everything off and unlocks the buttons; the second
    // sends nothing more.
    EXPECT_EQ(Bus.Frames(), TFrames{F(0xFE00)});
    EXPECT_TRUE(Dialog.Write->isEnabled());
    EXPECT_FALSE(GroupTestActive);
    // Shown again: the test starts switched off.
    Dialog.cbTest->setChecked(true);
    Dialog.hide();
    // Hiding the dialog also gives up the line.
    EXPECT_FALSE(Converter.IsOpen());
    Dialog.show();
    EXPECT_FALSE(Dialog.cbTest->isChecked());
}

TEST_F(EditDaliGroups, SavesAndLoadsTheGroupFileKeepingOtherSections)
{
    const QString path = Dir.filePath(QStringLiteral("groups.DGR"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file already holds a foreign section and an old value for row 0: the first must
        // survive saving and the second must be replaced in place.
        file.write("[OTHER]\r\nKEY=value\r\n[TULK]\r\nDESIREDGROUP0=9\r\n");
    }
    Dialog.Row(0)->setText(2, QStringLiteral("1,3-5"));
    Dialog.Row(63)->setText(2, QStringLiteral("16"));
    // The file dialog's answer is prepared before each click that opens one.
    Dialogs.ChooseFile(path);
    Dialog.Save->click();
    ASSERT_EQ(Dialogs.FileDialogs.size(), 1u);
    EXPECT_EQ(Dialogs.FileDialogs[0].Title, QStringLiteral("Save DALI group file"));
    EXPECT_EQ(Dialogs.FileDialogs[0].Filter, QStringLiteral("DALI group files|*.DGR|All files|*.*"));
    EXPECT_EQ(Dialogs.FileDialogs[0].DefaultExt, QStringLiteral("DGR"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[OTHER]\r\nKEY=value\r\n[TULK]\r\nDESIREDGROUP0=1,3-5\r\nDESIREDGROUP1=\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("DESIREDGROUP63=16\r\n")));
    file.close();

    Dialog.ClearAllDesired->click();
    // The saved file has an empty text for row 5, so loading must clear this 7 and not merely skip
    // the row.
    Dialog.Row(5)->setText(2, QStringLiteral("7"));
    Dialogs.ChooseFile(path);
    Dialog.Load->click();
    EXPECT_EQ(Dialogs.FileDialogs[1].Title, QStringLiteral("Open DALI group file"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("1,3-5"));
    EXPECT_EQ(Cell(5, 2), QString());
    EXPECT_EQ(Cell(63, 2), QStringLiteral("16"));
}

// A BOM before text that is not UTF-8 is text of the Western code page: it hides the section
// header behind it on every read, and is written back as it was, so the row the user cleared
// stays cleared.
TEST(DaliGroupFile, ABomBeforeWindowsTextIsKeptAsRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("groups.DGR"));
    const QByteArray original = QByteArray::fromHex(
        "efbbbfefbbbf5b54554c4b5d0d0a4445534952454447524f555036333d350d0a910d0a");
    // fromHex skips characters that are not hex digits, so a typing slip would shorten the data
    // unnoticed without this check.
    ASSERT_EQ(original.size(), 35);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    QStringList texts;
    ASSERT_TRUE(LoadDaliGroupFile(path, &texts, nullptr));
    ASSERT_EQ(texts.size(), DaliGroupFileRows);
    EXPECT_EQ(texts[63], QString());
    ASSERT_TRUE(SaveDaliGroupFile(path, texts, nullptr));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the beginning is compared, because saving may add its own section behind the old bytes.
    EXPECT_TRUE(file.readAll().startsWith(original));
    QStringList again;
    ASSERT_TRUE(LoadDaliGroupFile(path, &again, nullptr));
    EXPECT_EQ(again, texts);
}

TEST_F(EditDaliGroups, AFileThatCannotBeWrittenOrReadLosesNothing)
{
    Dialog.Row(0)->setText(2, QStringLiteral("1"));
    // The parent folders do not exist, so the file cannot be created; the user gets an error box.
    Dialogs.ChooseFile(Dir.filePath(QStringLiteral("missing/folder/groups.DGR")));
    Dialog.Save->click();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Caption, QStringLiteral("Error"));
    // A folder in place of a file cannot be read: the rows stay.
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("folder.DGR")));
    Dialogs.ChooseFile(Dir.filePath(QStringLiteral("folder.DGR")));
    Dialog.Load->click();
    ASSERT_EQ(Dialogs.Boxes.size(), 2u);
    // Loading must fail before it touches the rows, so the unsaved text is still there.
    EXPECT_EQ(Cell(0, 2), QStringLiteral("1"));
    // A missing file reads as empty texts.
    Dialogs.ChooseFile(Dir.filePath(QStringLiteral("none.DGR")));
    Dialog.Load->click();
    EXPECT_EQ(Cell(0, 2), QString());
}
