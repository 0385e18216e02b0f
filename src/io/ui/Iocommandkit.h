#pragma once

// The device side of the I/O-module pages: open and close the selected module, refresh a
// register list by its map's plan, and the writes of the page commands with their status texts.

#include "io/Bigioplans.h"
#include "io/Iomodulemaps.h"

#include <QString>
#include <optional>
#include <span>
#include <vector>

class QWidget;
class TBaseConverter;
struct TSlimIOCommand;
class TPageHost;
class TRegisterList;

// Opens the selected module (identification read, the module's settings not read back); a
// failure raises the open's exception. Close never raises.
TBaseConverter& OpenSelectedIOModule(TPageHost& host);
void CloseSelectedIOModule(TPageHost& host);

// Builds the list from the map's rows, every row "0x????,?" until read.
void BuildRegisterList(TRegisterList& list, std::span<const TRegisterRow> rows);

// One test-mode cycle: open, run the plan into the list, close. A failed open or transfer sets
// every read value back to "0x????,?" and shows the map's error text at progress 1000. Rows the
// list does not hold are skipped.
void RefreshRegisterList(TPageHost& host, TRegisterList& list, const TIOModuleMap& map);

// The value column of a register list as the live-value refreshes of the model write it.
TLiveRows LiveRows(TRegisterList& list);

// A page command's write of values from `first` (function 6 for one value, else 16) on the
// selected module, opened and closed around it: on failure the map's error text at 1000, on
// success successText (after the close) unless it is empty. True when written.
bool WriteModuleRegisters(TPageHost& host, const TIOModuleMap& map, int first, std::span<const int> values,
                          const QString& successText = QString());

// What a menu command of the I/O pages writes after its question or entry: the words for its
// register, nullopt when the user said No, left the entry empty or entered a number out of
// range. A text that is no number raises the conversion error.
std::optional<std::vector<int>> AskCommandWords(QWidget* parent, const TSlimIOCommand& command);
