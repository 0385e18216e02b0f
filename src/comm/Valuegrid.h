#pragma once

class TStringGrid;

// The test-bench grid as the converter families set it up: `columns` empty columns and, when
// asked, the header row "Modbus register", "Datatype", "Content", "Data source".
void SetupValueGridColumns(TStringGrid& grid, int columns, bool header);
// The values column (4) emptied, with "Current value" at its top: what the families show when
// their live values are on a page of their own.
void ShowCurrentValueColumn(TStringGrid& grid);
