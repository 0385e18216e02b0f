#pragma once

// The look and selection of the DALI state lists (lamp states, DALI-2 device states, DALI-2
// instances): read-only report lists whose rows a query fills, each drawn bold, green when its
// lamp or device is part of the project (the row's check mark), else blue.

#include "dali/Dalilampops.h"

#include <QColor>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

// The row colours: green for a checked row, blue for the others.
inline constexpr QColor DaliStateRowChecked{0x00, 0x80, 0x00};
inline constexpr QColor DaliStateRowUnchecked{0x00, 0x00, 0xFF};

// Several rows selectable, whole rows, grid lines, nothing editable, rows drawn as above.
void SetupDaliStateList(QTreeWidget* list);
// A row: caption, check mark (the user cannot change it) and the sub-item texts.
QTreeWidgetItem* AddDaliStateRow(QTreeWidget* list, const TDaliLampStateRow& row);
// Selecting a row picks the combo's item whose text is the row's caption (no item when none
// matches): the test bench then addresses the lamp or device of the row.
void FollowDaliStateSelection(QTreeWidget* list, QComboBox* combo);
