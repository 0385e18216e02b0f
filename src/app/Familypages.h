#pragma once

// The family pages the main window shows, by kind, and where each comes from: one factory per
// page class of a family folder. The kinds (TPageKind) are a column of the model catalogue.

#include "catalogue/Modelcatalogue.h"

class QWidget;
class TConverterFamilyPage;
class TFamilyPage;
class TPageHost;

// The family page of a model (its catalogue row's page): the one dispatch from a type code to a
// page.
TPageKind PageKindOf(int typeCode);

// A new family page of the kind, parented to parent; null for TPageKind::None.
TConverterFamilyPage* CreateFamilyPage(TPageKind kind, TPageHost& host, QWidget* parent);

// The pages of the items of a converter (nodes below it in the project tree).
enum class TNodePageKind { MBusMeter, DaliLamp, EibGroup, DaliDevice };
constexpr int NodePageKindCount = int(TNodePageKind::DaliDevice) + 1;

TFamilyPage* CreateNodePage(TNodePageKind kind, TPageHost& host, QWidget* parent);

// The pages of a 12-input/8-relay module's folders, by the folder's place: "Inputs" 0,
// "Outputs" 1. Null for another place and in a build without the module (the build's own parts
// make them: comm/ui/Editionparts).
constexpr int ModuleFolderPageCount = 2;
TFamilyPage* CreateModuleFolderPage(int folderIndex, TPageHost& host, QWidget* parent);
