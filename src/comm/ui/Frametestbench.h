#pragma once

#include "platform/Stringgrid.h"

#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TBaseConverter;

// The value grid of test mode, placed on the M-Bus and EIB pages. The converter fills a
// TStringGrid (columns, headers, register rows, live values); the frame shows it in ValueGrid.
// The write panel is kept hidden and disabled in every state.
class TfrmTestBench : public QFrame {
    Q_OBJECT
public:
    // Grid of 5 columns of width 200, test mode off, no converter.
    explicit TfrmTestBench(QWidget* parent = nullptr);

    // Binds the frame to a converter (not owned) or to none.
    void SetConverter(TBaseConverter* converter);
    TBaseConverter* GetConverter() const { return Converter; }

    // Columns by model (8 for 117..126, 5 otherwise), one row per register plus the header (at
    // least 2 rows), headers and rows from the converter; the 5-column layout gets an empty
    // "Current value" column 4. Shows the grid.
    void SetupValueGrid();
    // Shows the grid and lets the converter read its live values into it (on the open device).
    void Poll();
    // Enables or disables the grid; hides and disables the write panel either way.
    void SetTestMode(bool on);
    // Selecting a row copies its current value (column 4) into txtNewValue.
    void ValueGridSelectCell(int col, int row);
    // Writes txtNewValue to the selected row's register (reachable only if the panel is shown).
    void btnWriteValueClick();

    // The grid's texts, as exported and as shown.
    const TStringGrid& Grid() const { return Values; }
    TStringGrid& Grid() { return Values; }
    // Shows the texts of Grid() in ValueGrid (after the converter changed them).
    void ShowGrid();

    QTableWidget* ValueGrid = nullptr;
    QWidget* WriteContainer = nullptr;
    QLabel* labWriteValue = nullptr;
    QLineEdit* txtNewValue = nullptr;
    QPushButton* btnWriteValue = nullptr;

private:
    TBaseConverter* Converter = nullptr;
    TStringGrid Values;
};
