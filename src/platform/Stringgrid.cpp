/*
 * Stores the texts row by row in Cells, with Widths and Aligns as parallel lists, one entry per
 * column. The two size setters keep every row and both lists at Cols entries, so the other methods
 * need to check an index only against Cols and Rows. Accepted changes raise Changes, even when the
 * new value equals the old.
 */
#include "platform/Stringgrid.h"

#include <QStringList>

void TStringGrid::SetColCount(int count)
{
    Cols = std::max(0, count);
    for (QVector<QString>& row : Cells)
        row.resize(Cols);
    // Added columns start at width 0, which leaves the choice to the frame.
    Widths.resize(Cols);
    Aligns.resize(Cols, TAlign::Left);
    ++Changes;
}

void TStringGrid::SetRowCount(int count)
{
    Rows = std::max(0, count);
    Cells.resize(Rows);
    // Rows just added hold no cells yet; without this, Cell would index past their end.
    for (QVector<QString>& row : Cells)
        row.resize(Cols);
    ++Changes;
}

QString TStringGrid::Cell(int col, int row) const
{
    if (col < 0 || col >= Cols || row < 0 || row >= Rows)
        return QString();
    return Cells[row][col];
}

void TStringGrid::SetCell(int col, int row, const QString& text)
{
    if (col < 0 || col >= Cols || row < 0 || row >= Rows)
        return;
    Cells[row][col] = text;
    ++Changes;
}

void TStringGrid::SetRow(int row, const QStringList& texts)
{
    // Each text inside the grid counts as its own change: three texts raise Changes by three.
    for (int col = 0; col < texts.size(); ++col)
        SetCell(col, row, texts.at(col));
}

void TStringGrid::SetColumns(int firstCol, const QList<QStringList>& columns)
{
    for (int i = 0; i < columns.size(); ++i) {
        const int col = firstCol + i;
        // With firstCol -1, list 0 is skipped and list 1 fills column 0.
        if (col < 0 || col >= Cols)
            continue;
        const QStringList& texts = columns.at(i);
        for (int row = 0; row < Rows; ++row)
            Cells[row][col] = row < texts.size() ? texts.at(row) : QString();
    }
    ++Changes;
}

void TStringGrid::Clear()
{
    for (QVector<QString>& row : Cells)
        for (QString& cell : row)
            cell.clear();
    ++Changes;
}

int TStringGrid::ColWidth(int col) const
{
    return col >= 0 && col < Cols ? Widths[col] : 0;
}

void TStringGrid::SetColWidth(int col, int width)
{
    if (col >= 0 && col < Cols) {
        Widths[col] = width;
        ++Changes;
    }
}

TStringGrid::TAlign TStringGrid::ColAlign(int col) const
{
    return col >= 0 && col < Cols ? Aligns[col] : TAlign::Left;
}

void TStringGrid::SetColAlign(int col, TAlign align)
{
    if (col >= 0 && col < Cols) {
        Aligns[col] = align;
        ++Changes;
    }
}
