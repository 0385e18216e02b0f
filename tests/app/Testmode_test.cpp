/*
 * Checks the test mode's tables, which turn a model's type code into a group, a list of refresh
 * routines and flags for frame polling and writing, and its CSV export of a value grid. The table
 * tests walk lists of codes beside the answers they must give. The export tests save one small
 * grid with awkward characters into a temporary directory and compare raw bytes, which pins
 * quoting, separator, encoding and line ends together.
 */
#include "app/Testmode.h"

#include "platform/Stringgrid.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using R = TRefreshRoutine;

struct TDispatchCase {
    int TypeCode;
    TTestModeGroup Group;
    // Compared as a whole list, so order and count matter; an empty list demands that the code has
    // no routine.
    QList<TRefreshRoutine> Routines;
};

// Group and routines vary independently: 7 is a Page model without a routine, while 127 has a
// routine outside the Page group.
const TDispatchCase kDispatch[] = {
    {0, TTestModeGroup::MBus, {}},
    {64, TTestModeGroup::MBus, {}},
    {117, TTestModeGroup::MBus, {}},
    {126, TTestModeGroup::MBus, {}},
    {127, TTestModeGroup::Dali2, {R::ShowDali2DeviceState}},
    {2, TTestModeGroup::None, {}},
    {5, TTestModeGroup::MBus, {}},
    {6, TTestModeGroup::None, {}},
    {11, TTestModeGroup::MBus, {}},
    {7, TTestModeGroup::Page, {}},
    {12, TTestModeGroup::Page, {R::Refresh2RIValues}},
    {91, TTestModeGroup::Page, {R::Refresh2RIValues}},
    {83, TTestModeGroup::Page, {R::Refresh4DIValues}},
    {22, TTestModeGroup::Page, {R::Refresh1ROValues}},
    {94, TTestModeGroup::Page, {R::RefreshSLIMIOValues}},
    {134, TTestModeGroup::Page, {R::RefreshSLIMIOValues}},
    {104, TTestModeGroup::Page, {R::RefreshSLIMIOValues}},
    // The DMX SLIM IO models refresh their register list first, then the DMX values.
    {109, TTestModeGroup::Page, {R::RefreshSLIMIOValues, R::RefreshDMXValues}},
    {110, TTestModeGroup::Page, {R::RefreshSLIMIOValues, R::RefreshDMXValues}},
    {66, TTestModeGroup::Page, {R::RefreshKNXValues}},
    {18, TTestModeGroup::Page, {R::RefreshKNXMBMASTERValues}},
    {67, TTestModeGroup::Page, {R::RefreshENOCEANValues}},
    {107, TTestModeGroup::Page, {R::Refresh1LEDValues}},
    {71, TTestModeGroup::Page, {R::Refresh2RTDValues}},
    {37, TTestModeGroup::Page, {R::RefreshBIGIOValues}},
    {252, TTestModeGroup::Page, {R::RefreshBIGIOValues}},
    {250, TTestModeGroup::None, {}},
    {137, TTestModeGroup::None, {}},
};

TEST(TestModeTables, GroupAndRefreshRoutinesByTypeCode)
{
    for (const TDispatchCase& c : kDispatch) {
        SCOPED_TRACE(c.TypeCode);
        EXPECT_EQ(TestModeGroupOf(c.TypeCode), c.Group);
        EXPECT_EQ(RefreshRoutinesFor(c.TypeCode), c.Routines);
    }
}

TEST(TestModeTables, FramePollsAndWriteFlag)
{
    for (int code : {0, 1, 8, 9, 61, 64, 117, 126, 5, 11})
        EXPECT_TRUE(PollsTestBenchFrame(code)) << code;
    // 65 directly follows the polled 64, so a range stretched by one fails here.
    for (int code : {2, 7, 12, 65, 127})
        EXPECT_FALSE(PollsTestBenchFrame(code)) << code;
    // 117 and 0 both poll the frame, yet their write flags differ.
    EXPECT_TRUE(TestModeWriteFlag(117));
    EXPECT_FALSE(TestModeWriteFlag(0));
    EXPECT_FALSE(RefreshRoutineHonoursUserAction(R::RefreshKNXMBMASTERValues));
    EXPECT_TRUE(RefreshRoutineHonoursUserAction(R::Refresh2RIValues));
}

// The cells hold what a CSV writer can get wrong: an inner quote, both separators inside text, a
// non-ASCII letter and an empty cell.
TStringGrid SmallGrid()
{
    TStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(3);
    grid.SetFixedRows(1);
    grid.SetRow(0, {QStringLiteral("Modbus register"), QStringLiteral("Content"), QStringLiteral("Current value")});
    grid.SetRow(1, {QStringLiteral("4x00001"), QStringLiteral("12\" pipe"), QStringLiteral("1,5")});
    // The UTF-8 bytes C3 A4 are one character, which the export must write as the single byte E4.
    grid.SetRow(2, {QStringLiteral("4x00002"), QString::fromUtf8("W\xC3\xA4rme; \"total\""), QString()});
    return grid;
}

TEST(TestModeCsv, SeparatorByModel)
{
    // Codes 116 and 127 in the second list mark both ends of the semicolon range.
    for (int code = 117; code <= 126; ++code)
        EXPECT_EQ(CsvSeparatorFor(code), QChar(';')) << code;
    for (int code : {0, 1, 5, 8, 9, 61, 64, 116, 127})
        EXPECT_EQ(CsvSeparatorFor(code), QChar(',')) << code;
}

TEST(TestModeCsv, FileByteForByteWithBothSeparators)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        QChar Separator;
        QByteArray Expected;
    } cases[] = {
        {QChar(','), "\"Modbus register\",\"Content\",\"Current value\"\r\n"
                     "\"4x00001\",\"12\"\" pipe\",\"1,5\"\r\n"
                     "\"4x00002\",\"W\xE4rme; \"\"total\"\"\",\"\"\r\n"},
        {QChar(';'), "\"Modbus register\";\"Content\";\"Current value\"\r\n"
                     "\"4x00001\";\"12\"\" pipe\";\"1,5\"\r\n"
                     "\"4x00002\";\"W\xE4rme; \"\"total\"\"\";\"\"\r\n"},
    };
    for (const auto& c : cases) {
        // Both passes use the same path, so the second also shows that saving replaces an existing
        // file.
        const QString path = dir.filePath(QStringLiteral("values.csv"));
        QString error;
        ASSERT_TRUE(SaveValueGridCsv(SmallGrid(), path, c.Separator, &error)) << error.toStdString();
        QFile file(path);
        // Opened without text mode, so the CR LF pairs reach the comparison unchanged.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.Expected);
    }
}

TEST(TestModeCsv, UnwritableFileFailsAndLeavesNothing)
{
    QTemporaryDir dir;
    // The directory "missing" does not exist, so the save cannot create its file; the listing
    // below shows that no directory was made either.
    const QString path = dir.filePath(QStringLiteral("missing/values.csv"));
    QString error;
    EXPECT_FALSE(SaveValueGridCsv(SmallGrid(), path, QChar(','), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(TestModeCsv, FieldQuoting)
{
    EXPECT_EQ(CsvField(QString()), QStringLiteral("\"\""));
    // One quote becomes four: the inner one doubled, plus the enclosing pair.
    EXPECT_EQ(CsvField(QStringLiteral("\"")), QStringLiteral("\"\"\"\""));
    EXPECT_EQ(CsvField(QStringLiteral("a,b;c")), QStringLiteral("\"a,b;c\""));
}

} // namespace
