#pragma once

// The rows of the DALI bus monitor, newest first: one row per frame the gateway observed, with
// the columns "TYPE", "DATA", "ADDRESS", "DESCRIPTION", "TIMESTAMP" and "GAP". The model holds no
// widgets; the gateway page shows it in a table view and saves it as text.
//
// The poll changes the rows inside a batch: the view hears of all inserts and deletions of one
// poll at its end, as one removal at the bottom and one insertion at the top, so a poll of 100
// frames redraws the list once and a row the user selected stays selected.

#include <QAbstractTableModel>
#include <QStringList>

#include <array>
#include <cstdint>
#include <deque>

struct TMonitorRow {
    enum Column { Type, Data, Address, Description, Timestamp, Gap, ColumnCount };
    std::array<QString, ColumnCount> Texts;
};

// The GAP column: "999ms" below a second, then seconds with three decimals and the user's
// decimal separator ("1.000s").
QString MonitorGapText(uint32_t milliseconds);

class TDaliMonitorList : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The caption of column 0..5.
    static QString ColumnCaption(int column);

    // Rows as the poll sees them (pending changes of a batch included).
    int Count() const;
    // Row i (0 = newest) as the poll sees it.
    const TMonitorRow& Row(int i) const;
    // Deletes the oldest row; nothing when the list is empty.
    void DeleteLast();
    void InsertTop(TMonitorRow row);
    void Clear();

    // A batch collects inserts and deletions until EndBatch tells the view; nested calls count.
    void BeginBatch();
    void EndBatch();
    bool InBatch() const { return BatchDepth > 0; }

    // The saved form: a line of the column captions, then one line per row (newest first), every
    // field in double quotes and the fields separated by ";".
    QStringList ExportLines() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // What the view has been told of.
    std::deque<TMonitorRow> Rows;
    // A batch's changes: new rows (newest first) above Rows, and rows cut from Rows' bottom.
    std::deque<TMonitorRow> Pending;
    size_t CutFromBottom = 0;
    int BatchDepth = 0;
};

// Holds a batch of the list for its scope, so that every way out of a poll, an exception
// included, ends it exactly once. Begin() opens it on first need.
class TMonitorBatch {
public:
    explicit TMonitorBatch(TDaliMonitorList& list) : List(list) {}
    ~TMonitorBatch()
    {
        if (Begun)
            List.EndBatch();
    }
    void Begin()
    {
        if (!Begun) {
            List.BeginBatch();
            Begun = true;
        }
    }
    TMonitorBatch(const TMonitorBatch&) = delete;
    TMonitorBatch& operator=(const TMonitorBatch&) = delete;

private:
    TDaliMonitorList& List;
    bool Begun = false;
};
