/*
 * Hands the window and its pages to the build's help functions, and does nothing where the build
 * supplies none.
 */
#include "app/Helpcommands.h"

#include "app/Main.h"
#include "app/Settings.h"
#include "comm/ui/Editionparts.h"

void InstallHelp(TwinMain& window)
{
    const auto install = EditionParts().InstallWindowHelp;
    if (!install)
        return;
    // Without a settings object the installer receives a null ini pointer.
    TSettings* settings = TSettings::Instance();
    install({window, window, settings ? &settings->Ini() : nullptr, window.ProjectToolBar, window.actSupport});
}

void InstallPageHelp(TwinMain& window, TFamilyPage& page)
{
    if (const auto install = EditionParts().InstallPageHelp)
        install(window, page);
}
