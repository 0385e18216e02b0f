#pragma once

// The confirmation questions of the remove command: for a converter by its type code, and for an
// item (meter, lamp, group, DALI-2 device) by its kind (the item rows live with the item kinds,
// comm/Projectitem).

#include "catalogue/Modelcatalogue.h"
#include "comm/Projectitem.h"

#include <QString>

// The question for removing a converter of the type code: a column of the model's catalogue row;
// null when the model has none (the remove command then leaves the converter in the project).
const TRemoveQuestion* ConverterRemoveQuestion(int typeCode);

// The kinds of item the remove command takes (None: nothing is removed).
using TRemovableItem = TItemKind;

// What a selected node of the level and parent-folder image is, below a converter of the type
// code. Level 2: meter, lamp or group by the converter; level 3: by the folder image (3 lamps,
// 4 DALI-2 devices) of the newer DALI gateways. None for anything that is not removed.
TRemovableItem RemovableItemOf(int converterTypeCode, int level, int parentImage);
// The question of the item kind (ItemKindRemoveQuestion).
const TRemoveQuestion* ItemRemoveQuestion(TRemovableItem item);
