// The module pages in the main window: the older build reaches them through the module's
// "Inputs" and "Outputs" nodes; the current build has none of them.

#include "app/Logging.h"
#include "app/Main.h"
#include "app/Project.h"
#include "app/Settings.h"
#include "comm/Baseconverter.h"
#include "io/ui/Zorvaledstate.h"
#include "io/ui/Zorvapages.h"
#include "platform/Edition.h"
#include "platform/Programfolder.h"
#include "platform/Registry.h"

#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QDir>
#include <QLocale>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test runs a complete main window on its own folders, settings store and working directory
// under a temporary directory, and calls Start with the edition it wants.
class ZorvaPagesWindow : public ::testing::Test {
protected:
    void Start(const TEditionProfile& edition)
    {
        // The edition comes first, because the folders and the window are built under it.
        Edition.emplace(edition);
        // Drops the shared logging and settings objects of an earlier test, so that the next use
        // creates them anew for this one.
        TLogging::Release();
        TSettings::Release();
        ASSERT_TRUE(Temp.isValid());
        const QString program = Temp.filePath("prog");
        QDir().mkpath(program);
        Folders = std::make_unique<TScopedProgramFolders>(program, Temp.filePath("user"), edition.ProgramName);
        Registry = std::make_unique<TScopedRegistryStore>(Temp.filePath("registry.conf"));
        PreviousDir = QDir::currentPath();
        QDir::setCurrent(Temp.path());
        QLocale::setDefault(QLocale::c());
        // Built last, when edition, folders, registry store and locale are in place.
        Window = std::make_unique<TwinMain>(QStringList{});
    }
    void TearDown() override
    {
        // Taken down in the opposite order: the window goes while everything it uses still exists,
        // and the edition goes last.
        Window.reset();
        // Empty when Start was not run or stopped before noting the directory; there is then
        // nothing to restore.
        if (!PreviousDir.isEmpty())
            QDir::setCurrent(PreviousDir);
        Registry.reset();
        TSettings::Release();
        TLogging::Release();
        Folders.reset();
        Edition.reset();
    }

    // Declared first and so destroyed last, after the objects that use paths inside it.
    QTemporaryDir Temp;
    std::optional<TScopedEdition> Edition;
    std::unique_ptr<TScopedProgramFolders> Folders;
    std::unique_ptr<TScopedRegistryStore> Registry;
    TScriptedDialogs Boxes;
    QString PreviousDir;
    std::unique_ptr<TwinMain> Window;
};

TEST_F(ZorvaPagesWindow, TheModuleFoldersLeadToTheModulePages)
{
    Start(Edition2020());
    TwinMain& w = *Window;
    w.EnsureAddModelMenu();
    auto* add = w.findChild<QAction*>(QStringLiteral("actAddZorva12DI8RO"));
    ASSERT_NE(add, nullptr);
    add->trigger();
    TBaseConverter* module = w.ProjectTree->GetSelectedConverter();
    ASSERT_NE(module, nullptr);
    TTreeNode* node = module->GetTreeNode();
    // The module's two folders, "Inputs" as item 0 and "Outputs" as item 1; the page numbers below
    // follow the same order.
    ASSERT_EQ(node->Count(), 2);
    module->SetName(QStringLiteral("Hall"));

    // The cast gives null for a page of another type, so the checks below also prove which page
    // belongs to which folder.
    auto* inputs = qobject_cast<TZorvaInputsPage*>(w.ModuleFolderPage(0));
    auto* outputs = qobject_cast<TZorvaOutputsPage*>(w.ModuleFolderPage(1));
    ASSERT_NE(inputs, nullptr);
    ASSERT_NE(outputs, nullptr);
    EXPECT_EQ(w.ModuleFolderPage(2), nullptr);

    w.ProjectTree->Select(node->Item(0));
    EXPECT_EQ(w.MainPage->currentWidget(), inputs);
    // One row for each of the module's 12 inputs; the outputs page has 8 in the same way.
    EXPECT_EQ(inputs->List()->rowCount(), 12);
    EXPECT_FALSE(w.actAddToProject->isEnabled());
    EXPECT_FALSE(w.actRemoveFromProject->isEnabled());

    // Selecting the shown folder again runs the page's show again: the lamps go grey.
    inputs->Leds()->GetLed(0)->SetState(1);
    // Goes to the module node and back, so that selecting the folder is a real change of
    // selection.
    w.ProjectTree->Select(node);
    w.ProjectTree->Select(node->Item(0));
    EXPECT_EQ(inputs->Leds()->GetLed(0)->Greyed(), 1);

    w.ProjectTree->Select(node->Item(1));
    EXPECT_EQ(w.MainPage->currentWidget(), outputs);
    EXPECT_EQ(outputs->List()->rowCount(), 8);
    EXPECT_TRUE(outputs->findChild<QAction*>(QStringLiteral("actZorvaSetDo"))->isEnabled());
    // The whole walk through the tree must not have opened a dialog.
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(ZorvaPagesWindow, TheCurrentBuildHasNoModulePages)
{
    // The pages are looked for by folder number and by the object names of their action and lamps,
    // so a page that was built but never linked to a folder would be found too.
    Start(Edition2025());
    TwinMain& w = *Window;
    EXPECT_EQ(w.ModuleFolderPage(0), nullptr);
    EXPECT_EQ(w.ModuleFolderPage(1), nullptr);
    EXPECT_EQ(w.findChild<QAction*>(QStringLiteral("actZorvaReadStates")), nullptr);
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("ZorvaInputLeds")), nullptr);
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("ZorvaOutputLeds")), nullptr);
}

} // namespace
