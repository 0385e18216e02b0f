#pragma once

// Test mode without the window: which models it polls in which way, the refresh routines a poll
// runs for a type code, and the CSV export of a test-bench grid. The main window's handlers
// (Testmodemain.cpp) act on these tables; nothing here knows a widget.

#include "comm/ui/Useraction.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;
class TStringGrid;

// How the Test command treats a model.
enum class TTestModeGroup {
    None,   // the command does nothing (older DALI gateways, DMX gateway 6, ...)
    MBus,   // value-grid frame; the converter stays open and verified for the whole test mode
            // (M-Bus and EIB gateways)
    Dali2,  // DALI-2 gateways: polled by their page, connection commands locked meanwhile
    Page,   // polled by the refresh routine of their page, which opens and closes the converter
};

TTestModeGroup TestModeGroupOf(int typeCode);
// The newer M-Bus models (117..126) keep their grid and LEVEL commands usable outside test mode.
bool TestModeWriteFlag(int typeCode);
// The models whose poll reads the value grid of the current test-bench frame (M-Bus and EIB).
bool PollsTestBenchFrame(int typeCode);
bool IsEibTestBenchType(int typeCode);

// The refresh routines a poll runs, by type code: the family pages' routines (each page lists its
// own in TConverterFamilyPage::RefreshSteps, under these names; a test keeps the two in step).
enum class TRefreshRoutine {
    ShowDali2DeviceState,
    RefreshSLIMIOValues,
    Refresh2RIValues,
    Refresh4DIValues,
    Refresh1ROValues,
    RefreshDMXValues,
    RefreshKNXValues,
    RefreshKNXMBMASTERValues,
    RefreshENOCEANValues,
    Refresh1LEDValues,
    Refresh2RTDValues,
    RefreshBIGIOValues,
};
constexpr int RefreshRoutineCount = int(TRefreshRoutine::RefreshBIGIOValues) + 1;

// The routines a poll runs for the type code, in the order they run (may be empty).
QList<TRefreshRoutine> RefreshRoutinesFor(int typeCode);
// False only for the KNX Modbus-master hook, which lowers the action flag without looking at it.
bool RefreshRoutineHonoursUserAction(TRefreshRoutine routine);

// ";" for the newer M-Bus models (117..126), "," for all others.
QChar CsvSeparatorFor(int typeCode);
// One field: enclosed in double quotes, a double quote inside doubled.
QString CsvField(const QString& text);
// Every row of the grid, header rows first, each cell a field, fields joined by the separator.
QStringList ValueGridCsvLines(const TStringGrid& grid, QChar separator);
// Writes the lines as the program's text files are written (Windows-1252, CRLF), replacing the
// file atomically. False, with error set, when the file cannot be written; an old file is then
// left as it was.
bool SaveValueGridCsv(const TStringGrid& grid, const QString& fileName, QChar separator,
                      QString* error = nullptr);

// The dialog and box of the CSV export (through the program's dialog layer, which tests script).
// The save dialog of the CSV export; "" when cancelled.
QString AskCsvFileName(QWidget* parent);
// "Cannot save to file <name>", captioned "SAVE ERRROR", with the error icon.
void ShowCsvSaveErrorBox(QWidget* parent, const QString& fileName);

// Texts of test mode.
inline constexpr char TestModeLeavingText[] = "Leaving test mode...";
inline constexpr char TestModeVerifyingText[] = "Verifying configuration...";
inline constexpr char TestModeStartedText[] = "Test mode started...";
inline constexpr char NoTestBenchText[] = "Fatal Error: No Testbench selected!";
inline constexpr char NoTestBenchTimerText[] = "Fatal error: no testbench selectetd!";
inline constexpr char CsvSaveErrorCaption[] = "SAVE ERRROR";
inline constexpr char CsvSaveErrorText[] = "Cannot save to file ";
inline constexpr char CsvSaveDialogTitle[] = "Save CSV file";
