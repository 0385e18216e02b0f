#pragma once

#include <QDialog>
#include <QSize>
#include <memory>

#include "mbus/Mbuslibrary.h"

class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

// One column of the datapoint list: caption, width (-1: the default) and the cell text.
struct TMBusDatabaseColumn {
    const char* Caption;
    int Width;
    QString (*Text)(const TMBusDatapoint& datapoint);
};

// What tells the two library dialogs apart; everything else they do alike.
struct TMBusDatabaseLayout {
    const char* ObjectName;
    TMBusLibraryFiles Files;
    const TMBusDatabaseColumn* Columns;
    int ColumnCount;
    QSize ClientSize;
    QSize MaximumSize;
    int LeftPanelWidth;
    int SplitterWidth;
};

extern const TMBusDatabaseLayout OlderDatabaseLayout;

// The meter library dialog: the maker's and the user's library as a tree (roots, manufacturers,
// meters) and the datapoints of the chosen meter as a checked list. Taking a meter: run it
// modally (ShowModal) and after OK read ResultMeter, the chosen meter with the checked
// datapoints. Storing a meter: AddToDatabase. Made once, which reads both files.
class TwinMBusDatabase : public QDialog {
    Q_OBJECT
public:
    explicit TwinMBusDatabase(QWidget* owner = nullptr) : TwinMBusDatabase(OlderDatabaseLayout, owner) {}
    TwinMBusDatabase(const TMBusDatabaseLayout& layout, QWidget* owner);
    // Writes what is still pending (a write that failed during the run), then frees the meters.
    ~TwinMBusDatabase() override;

    TMBusLibrary Library;
    TMBusMeters& LibraryMeters = Library.LibraryMeters;
    std::vector<TTreeNode*>& PendingMeters = Library.PendingMeters;
    TMBusMeter* SelectedMeter = nullptr;      // not owned
    std::unique_ptr<TMBusMeter> ResultMeter;  // after OK: the chosen meter, checked datapoints only
    TTreeNode* MakerRoot = nullptr;
    TTreeNode* UserRoot = nullptr;

    // Expands both roots, then runs the dialog modally (through the dialog hook).
    int ShowModal();
    void FormShow();

    // The manufacturer dialog, then a copy of the meter under the chosen manufacturer, pending;
    // false when the manufacturer dialog was not closed with OK. Does not write.
    bool StoreMeter(const TMBusMeter& meter);
    // Writes the pending meters into the user's file; a failure is shown as an error naming the
    // file (the meters stay pending and go with the next write). True when written.
    bool SaveToFile();
    // The store command: StoreMeter, then SaveToFile whatever the manufacturer dialog said.
    bool AddToDatabase(const TMBusMeter& meter);

    void SetAllChecked(bool checked);
    void MeterTreeChange(QTreeWidgetItem* current);
    void btnOkClick();
    void mnuSelectAllClick() { SetAllChecked(true); }
    void mnuDeselectAllClick() { SetAllChecked(false); }

    // What reading the files skipped, one line each (file, line, what).
    const QStringList& Problems() const { return Library.Problems.Lines(); }

    QTreeWidget* MeterTree = nullptr;
    QTableWidget* ValueList = nullptr;
    QMenu* ValueListMenu = nullptr;
    QSplitter* Splitter = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    const TMBusDatabaseLayout& Layout;
};

// The program's library dialog of the older gateways: made, and its files read, the first time it
// is asked for during the run (see TKeptDialogs; start-up asks once the main window shows) and
// kept; null outside a run unless a caller set it. The newer gateways' one is Mbusdatabase2020.
extern TwinMBusDatabase* winMBusDatabase;
TwinMBusDatabase* MBusDatabaseWindow();
// The datapoint number as a cell of the list.
inline QString DatabaseNumber(int value) { return QString::number(value); }
