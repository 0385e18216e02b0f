/*
 * Checks that a TStringGrid keeps, drops or blanks its texts as its size changes, and that its
 * revision counter tells a real change from an ignored one. Each test sizes its own grid first,
 * since writes outside the current bounds are dropped.
 */
#include "platform/Stringgrid.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(StringGrid, CellsKeepTheirTextsWhenTheGridChangesSize)
{
    TStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(2);
    grid.SetFixedRows(1);
    grid.SetRow(0, {"Modbus register", "Datatype", "Content"});
    grid.SetCell(2, 1, "17");
    grid.SetRowCount(5);
    EXPECT_EQ(grid.Cell(1, 0), "Datatype");
    EXPECT_EQ(grid.Cell(2, 1), "17");
    EXPECT_EQ(grid.Cell(2, 4), "");
    // Shrinking must discard the "17" in column 2, not just hide it, or growing back to three
    // columns would show it again.
    grid.SetColCount(2);
    EXPECT_EQ(grid.Cell(2, 1), "") << "the column is gone";
    grid.SetColCount(3);
    EXPECT_EQ(grid.Cell(2, 1), "") << "and comes back empty";
    EXPECT_EQ(grid.FixedRows(), 1);
}

TEST(StringGrid, OutsideCellsReadEmptyAndIgnoreWrites)
{
    TStringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(2);
    // Read after the sizing calls, so only the writes below can move it.
    const quint64 before = grid.Revision();
    grid.SetCell(2, 0, "x");
    grid.SetCell(0, -1, "x");
    grid.SetColWidth(5, 100);
    EXPECT_EQ(grid.Revision(), before);
    EXPECT_EQ(grid.Cell(-1, 0), "");
    grid.SetRow(1, {"a", "b", "c"});
    EXPECT_EQ(grid.Cell(1, 1), "b");
    EXPECT_GT(grid.Revision(), before);
    grid.SetColAlign(1, TStringGrid::TAlign::Right);
    EXPECT_EQ(grid.ColAlign(1), TStringGrid::TAlign::Right);
    EXPECT_EQ(grid.ColAlign(0), TStringGrid::TAlign::Left);
    grid.Clear();
    EXPECT_EQ(grid.Cell(1, 1), "");
    EXPECT_EQ(grid.RowCount(), 2);
}

TEST(StringGrid, ColumnsAreReplacedWholeInOneChange)
{
    TStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(4);
    for (int row = 0; row < 4; ++row)
        grid.SetRow(row, {"a", "old", "old"});
    const quint64 before = grid.Revision();
    // Starting at column 1, the third list would land in column 3 and is dropped. "h1", "x" fill
    // rows 0 and 1; rows 2 and 3 must turn empty, not keep "old".
    grid.SetColumns(1, {{"h1", "x"}, {"h2", "y", "z", "w", "past the last row"}, {"beyond the grid"}});
    EXPECT_EQ(grid.Revision(), before + 1);
    const QStringList expected[] = {{"a", "h1", "h2"}, {"a", "x", "y"}, {"a", "", "z"}, {"a", "", "w"}};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(grid.Cell(col, row), expected[row][col]) << col << "," << row;
}
