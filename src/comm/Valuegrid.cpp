/*
 * Prepares a value grid: one function sizes it, empties it and optionally titles columns 0 to 3,
 * the other resets column 4.
 */
#include "comm/Valuegrid.h"

#include "catalogue/Reconst.h"
#include "platform/Stringgrid.h"

void SetupValueGridColumns(TStringGrid& grid, int columns, bool header)
{
    grid.SetColCount(columns);
    grid.Clear();
    if (header) {
        grid.SetCell(0, 0, LoadResString(SModbusRegister));
        grid.SetCell(1, 0, LoadResString(SDatatype));
        grid.SetCell(2, 0, LoadResString(SContent));
        grid.SetCell(3, 0, LoadResString(SDataSource));
    }
}

void ShowCurrentValueColumn(TStringGrid& grid)
{
    for (int row = 0; row < grid.RowCount(); ++row)
        grid.SetCell(4, row, QString());
    // Must follow the loop, which blanks row 0 as well.
    grid.SetCell(4, 0, LoadResString(SCurrentValue));
}
