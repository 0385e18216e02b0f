#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// A grid of texts for the register values of the test bench, kept apart from any widget: the
// converter classes fill it (columns, header row, one row per register, live values) and the
// test-bench frame shows it. Row 0 .. FixedRows-1 are header rows; cells are addressed
// (column, row) with the header rows included, as the families number them.
class TStringGrid {
public:
    int ColCount() const { return Cols; }
    int RowCount() const { return Rows; }
    int FixedRows() const { return Fixed; }
    // Changing the size keeps the texts of the cells that remain.
    void SetColCount(int count);
    void SetRowCount(int count);
    void SetFixedRows(int count) { Fixed = count; }

    // Cells outside the grid read as "" and are not written.
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    // A whole row from column 0 on; grows nothing.
    void SetRow(int row, const QStringList& texts);
    void Clear(); // empties every cell, keeps the size
    // Replaces whole columns from firstCol on, in one change: row i of a column gets text i of
    // its list, rows past the list are emptied. A view refreshing on Revision() sees the new
    // columns together, never one filled and the next still old.
    void SetColumns(int firstCol, const QList<QStringList>& columns);

    // Display hints for the frame: width in pixels (0 = the frame decides) and alignment.
    enum class TAlign { Left, Right, Center };
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);
    TAlign ColAlign(int col) const;
    void SetColAlign(int col, TAlign align);

    // Counts every change of size or text, so a view can tell whether to refresh.
    quint64 Revision() const { return Changes; }

private:
    int Cols = 0;
    int Rows = 0;
    int Fixed = 0;
    QVector<QVector<QString>> Cells;   // [row][col]
    QVector<int> Widths;
    QVector<TAlign> Aligns;
    quint64 Changes = 0;
};
