/*
 * Gathers the module family, the folder pages, the DALI test panel and the help installers in one
 * constant table, so a caller holding the reference reaches them through its members without
 * naming their classes.
 */
#include "legacy/ui/Olderbuild.h"

#include "comm/ui/Editionparts.h"
#include "legacy/Legacyfamily.h"
#include "legacy/ui/Dalioldtestpanel.h"
#include "legacy/ui/Helpbuttons.h"
#include "legacy/ui/Zorvapages.h"

#include <iterator>

namespace {

const TConverterFamily* const kFamilies[] = {&LegacyFamily};

// "Inputs" and "Outputs", the module's folders in their order below it.
constexpr TFamilyPage* (*kFolderPages[])(TPageHost&, QWidget*) = {&TZorvaInputsPage::Create,
                                                                  &TZorvaOutputsPage::Create};

TFamilyPage* CreateModuleFolderPage(int folderIndex, TPageHost& host, QWidget* parent)
{
    // The position in kFolderPages decides: 0 creates the inputs page, 1 the outputs page, while
    // -1 or 2 gives nullptr and creates nothing.
    if (folderIndex < 0 || folderIndex >= int(std::size(kFolderPages)))
        return nullptr;
    return kFolderPages[folderIndex](host, parent);
}

QWidget* CreateDaliTestPanel(TPageHost& host, QWidget* parent) { return new TDaliOldTestPanel(host, parent); }

void ResetDaliTestPanel(QWidget& panel)
{
    // The panel arrives as a plain QWidget; for one of another class the cast yields null and
    // nothing is reset.
    if (auto* older = qobject_cast<TDaliOldTestPanel*>(&panel))
        older->Reset();
}

const TEditionParts kParts{
    .Families = kFamilies,
    .CreateModuleFolderPage = &CreateModuleFolderPage,
    .CreateDaliTestPanel = &CreateDaliTestPanel,
    .ResetDaliTestPanel = &ResetDaliTestPanel,
    .InstallWindowHelp = &InstallWindowHelp,
    .InstallPageHelp = &InstallPageHelp,
};

} // namespace

const TEditionParts& OlderBuildParts() { return kParts; }
