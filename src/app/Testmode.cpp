/*
 * Sorts converter type codes into the ways test mode handles them, and turns a value grid into a
 * CSV file. The first half rests on constant tables of inclusive code ranges searched by InRanges;
 * the test mode group, the write flag, the separator and the list of refresh routines are worked
 * out from them on each call, with no state kept between calls. The export half goes from cell to
 * quoted field to joined line to file, with the separator passed in by the caller. A new model may
 * need an entry in two sets of tables, since one decides the group and the other the refresh
 * routines.
 */
#include "app/Testmode.h"

#include "platform/Stringgrid.h"
#include "platform/Textfile.h"
#include "platform/ui/Dialogs.h"

#include <array>
#include <span>

namespace {

// A closed range of type codes.
struct TCodeRange {
    // Both ends belong to the range, so a single code is written twice, as in {5, 5}. First must
    // not exceed Last, or the range matches nothing.
    int First;
    int Last;
};

bool InRanges(std::span<const TCodeRange> ranges, int typeCode)
{
    for (const TCodeRange& r : ranges)
        if (r.First <= typeCode && typeCode <= r.Last)
            return true;
    return false;
}

constexpr TCodeRange OlderMBus[] = {{0, 1}, {8, 9}, {61, 64}};
constexpr TCodeRange NewerMBus[] = {{117, 126}};
constexpr TCodeRange Dali2[] = {{127, 128}};
constexpr TCodeRange Eib[] = {{5, 5}, {11, 11}};
// Shares no code with the four tables above, so the order of the tests in TestModeGroupOf does not
// affect the result. A code entered in two groups would silently get the one tested first.
constexpr TCodeRange PagePolled[] = {
    {7, 7},     {12, 18},   {21, 22},   {29, 32},   {37, 45},   {49, 49},   {53, 55},
    {57, 58},   {66, 67},   {71, 72},   {74, 74},   {82, 84},   {88, 116},  {129, 136},
    {138, 139}, {141, 142}, {145, 145}, {151, 153}, {176, 178}, {180, 181}, {249, 249},
    {251, 252},
};

constexpr TCodeRange Dali2Codes[] = {{127, 128}};
// Used by two rows of RefreshTable: code 109 runs RefreshSLIMIOValues first and RefreshDMXValues
// after it.
constexpr TCodeRange SlimIODmx[] = {{109, 110}};
constexpr TCodeRange TwoRI[] = {{12, 13}, {90, 91}};
constexpr TCodeRange FourDI[] = {{82, 83}, {92, 93}};
constexpr TCodeRange OneRO[] = {{21, 22}};
constexpr TCodeRange SlimIO1[] = {{94, 99}, {133, 134}};
constexpr TCodeRange SlimIO2[] = {{100, 101}};
constexpr TCodeRange SlimIO3[] = {{102, 103}};
constexpr TCodeRange SlimIO4[] = {{104, 105}};
constexpr TCodeRange SlimIO5[] = {{129, 132}};
constexpr TCodeRange Knx[] = {{16, 17}, {66, 66}, {111, 112}};
constexpr TCodeRange KnxMbMaster[] = {{18, 18}};
constexpr TCodeRange Enocean[] = {{14, 15}, {67, 67}, {113, 114}};
constexpr TCodeRange OneLED[] = {{31, 32}, {106, 107}};
constexpr TCodeRange TwoRTD[] = {{29, 30}, {71, 71}, {88, 89}};
constexpr TCodeRange BigIO[] = {
    {37, 45},   {49, 49},   {53, 55},   {57, 58},   {72, 72},   {74, 74},   {84, 84},
    {108, 108}, {115, 116}, {135, 136}, {138, 139}, {141, 142}, {145, 145}, {151, 153},
    {176, 178}, {180, 181}, {249, 249}, {251, 252},
};

struct TRefreshRow {
    // A view, not a copy: it points at one of the constant arrays above, which must outlive the
    // table.
    std::span<const TCodeRange> Codes;
    TRefreshRoutine Routine;
};

// A poll runs every row whose codes hold the converter's type code, in this order.
constexpr TRefreshRow RefreshTable[] = {
    {Dali2Codes, TRefreshRoutine::ShowDali2DeviceState},
    {SlimIODmx, TRefreshRoutine::RefreshSLIMIOValues},
    {TwoRI, TRefreshRoutine::Refresh2RIValues},
    {FourDI, TRefreshRoutine::Refresh4DIValues},
    {OneRO, TRefreshRoutine::Refresh1ROValues},
    {SlimIO1, TRefreshRoutine::RefreshSLIMIOValues},
    {SlimIO2, TRefreshRoutine::RefreshSLIMIOValues},
    {SlimIO3, TRefreshRoutine::RefreshSLIMIOValues},
    {SlimIO4, TRefreshRoutine::RefreshSLIMIOValues},
    {SlimIO5, TRefreshRoutine::RefreshSLIMIOValues},
    {SlimIODmx, TRefreshRoutine::RefreshDMXValues},
    {Knx, TRefreshRoutine::RefreshKNXValues},
    {KnxMbMaster, TRefreshRoutine::RefreshKNXMBMASTERValues},
    {Enocean, TRefreshRoutine::RefreshENOCEANValues},
    {OneLED, TRefreshRoutine::Refresh1LEDValues},
    {TwoRTD, TRefreshRoutine::Refresh2RTDValues},
    {BigIO, TRefreshRoutine::RefreshBIGIOValues},
};

} // namespace

TTestModeGroup TestModeGroupOf(int typeCode)
{
    // The EIB gateways read their values and history over the connection test mode holds, so
    // they enter and leave it as the M-Bus gateways do.
    if (InRanges(OlderMBus, typeCode) || InRanges(NewerMBus, typeCode) || InRanges(Eib, typeCode))
        return TTestModeGroup::MBus;
    if (InRanges(Dali2, typeCode))
        return TTestModeGroup::Dali2;
    if (InRanges(PagePolled, typeCode))
        return TTestModeGroup::Page;
    // Codes found in no table end here, negative ones included.
    return TTestModeGroup::None;
}

bool TestModeWriteFlag(int typeCode) { return InRanges(NewerMBus, typeCode); }

bool IsEibTestBenchType(int typeCode) { return InRanges(Eib, typeCode); }

bool PollsTestBenchFrame(int typeCode)
{
    return TestModeGroupOf(typeCode) == TTestModeGroup::MBus || IsEibTestBenchType(typeCode);
}

// Scans the whole table instead of stopping at the first match, because a code may own several
// rows. Code 12 gives just Refresh2RIValues, while M-Bus code 0 matches no row and gives an empty
// list.
QList<TRefreshRoutine> RefreshRoutinesFor(int typeCode)
{
    QList<TRefreshRoutine> routines;
    for (const TRefreshRow& row : RefreshTable)
        if (InRanges(row.Codes, typeCode))
            routines.append(row.Routine);
    return routines;
}

bool RefreshRoutineHonoursUserAction(TRefreshRoutine routine)
{
    return routine != TRefreshRoutine::RefreshKNXMBMASTERValues;
}

// A caller without a converter can pass -1, which lies in no range and so gives the comma.
QChar CsvSeparatorFor(int typeCode) { return InRanges(NewerMBus, typeCode) ? QChar(';') : QChar(','); }

QString CsvField(const QString& text)
{
    // A quote inside a field is doubled, so that a caption such as 12" pipe stays one field.
    QString field = text;
    // Doubling has to come before the enclosing quotes are added, or those would be doubled too.
    // The caption 12" pipe becomes "12"" pipe", and an empty cell becomes "".
    field.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

QStringList ValueGridCsvLines(const TStringGrid& grid, QChar separator)
{
    QStringList lines;
    for (int row = 0; row < grid.RowCount(); ++row) {
        QStringList fields;
        // Cell takes the column first, then the row.
        for (int col = 0; col < grid.ColCount(); ++col)
            fields.append(CsvField(grid.Cell(col, row)));
        lines.append(fields.join(separator));
    }
    return lines;
}

bool SaveValueGridCsv(const TStringGrid& grid, const QString& fileName, QChar separator, QString* error)
{
    return WriteTextLines(fileName, ValueGridCsvLines(grid, separator), EncodingWindows1252, error);
}

QString AskCsvFileName(QWidget* parent)
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Save;
    request.Title = QLatin1String(CsvSaveDialogTitle);
    request.Filter = QStringLiteral("CSV file|*.csv");
    request.DefaultExt = QStringLiteral("csv");
    // Saving replaces an existing file, so the user is asked about that here, before the name is
    // returned.
    request.OverwritePrompt = true;
    return ShowFileDialog(parent, request);
}

void ShowCsvSaveErrorBox(QWidget* parent, const QString& fileName)
{
    ShowErrorBox(parent, QLatin1String(CsvSaveErrorText) + fileName, QLatin1String(CsvSaveErrorCaption));
}
