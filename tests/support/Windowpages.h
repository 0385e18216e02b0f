#pragma once

// The main window builds its pages when they are first asked for: tests that look controls up by
// name across the whole window ask for every page first.

#include "app/Familypages.h"
#include "app/Main.h"

inline void ReachEveryPage(TwinMain& window)
{
    window.EnsureConverterPage();
    for (int kind = 1; kind < PageKindCount; ++kind)
        window.FamilyPage(TPageKind(kind));
    for (int kind = 0; kind < NodePageKindCount; ++kind)
        window.NodePage(TNodePageKind(kind));
    for (int index = 0; index < ModuleFolderPageCount; ++index)
        window.ModuleFolderPage(index);
}
