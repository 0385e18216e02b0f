// The pages that ask the build for its parts (the DALI gateway page's test panel, the HELP
// buttons, the module folders' pages) in the main window, for each edition with and without the
// older build's parts: a part shows exactly when its build supplies it, and what the edition's
// own flags decide (the DALI test bench's tabs) stays with the edition.

#include "app/Main.h"
#include "app/Project.h"
#include "comm/Baseconverter.h"
#include "comm/ui/Editionparts.h"
#include "dali/ui/Dalipage.h"
#include "legacy/Tulkzorva12di8ro.h"
#include "legacy/ui/Dalioldtestpanel.h"
#include "legacy/ui/Olderbuild.h"
#include "platform/Edition.h"
#include "support/ProgramRun.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/Windowpages.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Supplies parts to an edition for a scope and gives the edition back what it had.
class TScopedEditionParts {
public:
    TScopedEditionParts(const TEditionProfile& edition, const TEditionParts& parts) : Edition(edition)
    {
        const TScopedEdition in(edition);
        Previous = &EditionParts();
        SupplyEditionParts(edition, parts);
    }
    ~TScopedEditionParts() { SupplyEditionParts(Edition, *Previous); }
    TScopedEditionParts(const TScopedEditionParts&) = delete;
    TScopedEditionParts& operator=(const TScopedEditionParts&) = delete;

private:
    const TEditionProfile& Edition;
    const TEditionParts* Previous = nullptr;
};

const TEditionParts kNoParts{};
constexpr int ZorvaTypeCode = 4;   // the older build's 12-input/8-relay module

struct TCase {
    const char* Name;
    const TEditionProfile& (*Profile)();
    const TEditionParts& (*Parts)();   // null: the build supplies none
    bool TestBenchTabs;                // the current build's test bench with its tabs
    bool OwnParts;                     // the older build's test panel, HELP buttons and module pages
};
const TCase kCases[] = {
    {"Brimlet2020", Edition2020, OlderBuildParts, false, true},
    {"OlderEditionWithoutItsParts", Edition2020, nullptr, false, false},
    {"Brimlet2025", Edition2025, nullptr, true, false},
    {"CurrentEditionWithTheOlderParts", Edition2025, OlderBuildParts, true, true},
};

class EditionPartsInTheWindow : public TTemporaryProgramRun, public ::testing::WithParamInterface<TCase> {
protected:
    void SetUp() override
    {
        const TCase& c = GetParam();
        Edition.emplace(c.Profile());
        Parts.emplace(c.Profile(), c.Parts ? c.Parts() : kNoParts);
        ASSERT_NO_FATAL_FAILURE(StartProgram(c.Profile().ProgramName));
        Window = std::make_unique<TwinMain>(QStringList{});
        Window->resize(1100, 760);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    void TearDown() override
    {
        Window.reset();
        StopProgram();
        Parts.reset();
        Edition.reset();
    }
    // A click on the node in the project tree, as the user selects it.
    void ClickNode(TTreeNode* node)
    {
        QTreeView& view = *Window->ProjectTreeView;
        const QModelIndex index = Window->ProjectTree->indexFromItem(TProjectTree::NodeOf(node));
        view.scrollTo(index);
        const QRect rect = view.visualRect(index);
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect.center());
        QCoreApplication::processEvents();
        ASSERT_EQ(Window->ProjectTree->Selected(), node);
    }
    QList<QPushButton*> HelpButtons() const
    {
        QList<QPushButton*> found;
        for (QPushButton* button : Window->findChildren<QPushButton*>())
            if (button->text() == QLatin1String("HELP"))
                found << button;
        return found;
    }

    std::optional<TScopedEdition> Edition;
    std::optional<TScopedEditionParts> Parts;
    TScriptedDialogs Boxes;
    std::unique_ptr<TwinMain> Window;
};

} // namespace

TEST_P(EditionPartsInTheWindow, TheDaliGatewayPageShowsWhatItsBuildHas)
{
    const TCase& c = GetParam();
    TBaseConverter* gateway = Window->ProjectTree->AddDevice(2);
    TBaseConverter* other = Window->ProjectTree->AddDevice(2);
    ASSERT_NO_FATAL_FAILURE(ClickNode(gateway->GetTreeNode()));
    auto* page = Window->findChild<TDaliPage*>();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(Window->ConverterPage->currentWidget(), page);
    ASSERT_TRUE(page->isVisible());

    // The test bench with its tabs goes with the edition, the older test panel with the parts.
    EXPECT_EQ(page->PageDALITest != nullptr, c.TestBenchTabs);
    EXPECT_EQ(page->findChild<QTabWidget*>() != nullptr, c.TestBenchTabs);
    EXPECT_EQ(page->findChild<QWidget*>("TabDALITestBench") != nullptr, c.TestBenchTabs);
    auto* panel = page->findChild<TDaliOldTestPanel*>();
    EXPECT_EQ(panel != nullptr, c.OwnParts);
    EXPECT_EQ(page->OlderTestPanel, panel);
    EXPECT_EQ(page->findChild<QWidget*>("DaliTestCaption") != nullptr, c.OwnParts);
    if (panel) {
        EXPECT_TRUE(panel->isVisibleTo(page));
    }
    EXPECT_EQ(page->findChild<QPushButton*>("Button6") != nullptr, c.OwnParts);
    ASSERT_NE(page->DaliLampStateList, nullptr);
    EXPECT_EQ(page->DaliLampStateList->isVisibleTo(page), !c.TestBenchTabs);
    if (!c.TestBenchTabs && !c.OwnParts) {
        // The lamp list alone fills the page down to its foot.
        const QRect list(page->DaliLampStateList->mapTo(page->viewport(), QPoint()), page->DaliLampStateList->size());
        EXPECT_GE(list.bottom(), page->viewport()->height() - 12);
        EXPECT_EQ(page->verticalScrollBar()->maximum(), 0);
    }

    // Every show starts each part the page was built with afresh, through the tree again.
    if (panel) {
        panel->SetDestinationIndex(2);
        panel->txtDaliBrightness->setText("17");
    }
    if (page->PageDALITest)
        page->cmbDaliShortAdr->setCurrentIndex(5);
    ASSERT_NO_FATAL_FAILURE(ClickNode(other->GetTreeNode()));
    ASSERT_NO_FATAL_FAILURE(ClickNode(gateway->GetTreeNode()));
    EXPECT_EQ(Window->ConverterPage->currentWidget(), page);
    if (panel) {
        EXPECT_EQ(panel->DestinationIndex(), 0);
        EXPECT_EQ(panel->txtDaliBrightness->text(), "254");
    }
    if (page->PageDALITest) {
        EXPECT_EQ(page->cmbDaliShortAdr->currentIndex(), 0);
    }
    EXPECT_TRUE(Boxes.Boxes.empty());

    // Pictures at the size the programs open with and at 1280x800 (BRIMLET_SCREENSHOTS=<folder>
    // keeps them).
    const TScreenshots shots(Temp.filePath(QStringLiteral("screens")));
    for (const QSize size : {QSize(1100, 760), QSize(1280, 800)}) {
        Window->resize(size);
        shots.Take(*Window, QStringLiteral("%1-dali-%2x%3").arg(QLatin1String(c.Name)).arg(size.width()).arg(size.height()));
    }
}

TEST_P(EditionPartsInTheWindow, TheOtherPagesShowThePartsOnlyWhenSupplied)
{
    const TCase& c = GetParam();
    ReachEveryPage(*Window);
    // The module folders' pages.
    for (int folder = 0; folder < ModuleFolderPageCount; ++folder)
        EXPECT_EQ(Window->ModuleFolderPage(folder) != nullptr, c.OwnParts) << folder;
    // The HELP buttons of the pages and the project page, and the project tool bar's help command.
    EXPECT_EQ(HelpButtons().isEmpty(), !c.OwnParts);
    EXPECT_EQ(Window->findChild<QWidget*>("PortScanContainer") != nullptr, c.OwnParts);
    EXPECT_EQ(Window->findChild<QAction*>("actShowHelp") != nullptr, c.OwnParts);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

// The older build's module is made exactly when the build supplies its family, whatever the
// edition: the add-model menu then holds its entry (hidden, as in the older program), and the entry
// adds the module to the tree with its two folders, each leading to its page. Without the family
// the menu has no entry and the model is refused.
TEST_P(EditionPartsInTheWindow, TheModuleIsMadeExactlyWhenItsFamilyIsSupplied)
{
    const TCase& c = GetParam();
    TProjectTree& tree = *Window->ProjectTree;
    auto* entry = Window->EnsureAddModelMenu()->findChild<QAction*>("actAddZorva12DI8RO");
    EXPECT_EQ(entry != nullptr, c.OwnParts);
    EXPECT_EQ(TProjectTree::IsCreatable(ZorvaTypeCode), c.OwnParts);
    if (!c.OwnParts) {
        EXPECT_THROW(tree.AddDevice(ZorvaTypeCode), EProjectError);
        EXPECT_EQ(tree.GetConverterCount(), 0);
        EXPECT_TRUE(Boxes.Boxes.empty());
        return;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isVisible());
    entry->trigger();
    ASSERT_EQ(tree.GetConverterCount(), 1);
    auto* module = dynamic_cast<TZorva12DI8RO*>(tree.GetConverter(0));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(tree.Selected(), module->GetTreeNode());
    EXPECT_EQ(module->GetTreeNode()->Text(), module->GetCaption());
    ASSERT_EQ(module->GetTreeNode()->Count(), 2);
    for (int folder = 0; folder < 2; ++folder) {
        SCOPED_TRACE(folder);
        ASSERT_NO_FATAL_FAILURE(ClickNode(module->GetTreeNode()->Item(folder)));
        ASSERT_NE(Window->ModuleFolderPage(folder), nullptr);
        EXPECT_EQ(Window->MainPage->currentWidget(), Window->ModuleFolderPage(folder));
    }
    EXPECT_TRUE(Boxes.Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Editions, EditionPartsInTheWindow, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });
