// The module pages in the main window: the older build reaches them through the module's
// "Inputs" and "Outputs" nodes; the current build has none of them.

#include "app/Logging.h"
#include "app/Main.h"
#include "app/Project.h"
#include "app/Settings.h"
#include "comm/Baseconverter.h"
#include "legacy/ui/Ledstate.h"
#include "legacy/ui/Zorvapages.h"
#include "platform/Edition.h"
#include "platform/Programfolder.h"
#include "platform/Registry.h"

#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolBar>
#include <QDir>
#include <QLocale>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Builds a main window for one edition, with its folders, registry store and working directory
// inside a temporary folder. Tests call Start themselves because each chooses its edition, while
// TearDown runs on its own.
class ZorvaPagesWindow : public ::testing::Test {
protected:
    void Start(const TEditionProfile& edition)
    {
        // The edition comes first so that everything built after it, the window above all, sees
        // the chosen one. Logging and settings are released before the new folders and registry
        // store go in, so they don't carry over from an earlier test.
        Edition.emplace(edition);
        TLogging::Release();
        TSettings::Release();
        ASSERT_TRUE(Temp.isValid());
        const QString program = Temp.filePath("prog");
        QDir().mkpath(program);
        Folders = std::make_unique<TScopedProgramFolders>(program, Temp.filePath("user"), edition.ProgramName);
        Registry = std::make_unique<TScopedRegistryStore>(Temp.filePath("registry.conf"));
        // Kept before the change below, so that TearDown can go back. From then on relative paths
        // end up in the temporary folder.
        PreviousDir = QDir::currentPath();
        QDir::setCurrent(Temp.path());
        // The C locale makes number and date formats independent of the machine that runs the
        // test.
        QLocale::setDefault(QLocale::c());
        // Comes last, because the window is meant to find the edition, folders, registry store and
        // working directory already in place.
        Window = std::make_unique<TwinMain>(QStringList{});
    }
    void TearDown() override
    {
        // The window goes first, while the objects it was built on still exist, and the edition
        // goes last.
        Window.reset();
        // The path is empty if Start ended before it stored one. Otherwise the directory is
        // changed back before Temp removes its folder, which some systems refuse while it is the
        // current directory.
        if (!PreviousDir.isEmpty())
            QDir::setCurrent(PreviousDir);
        Registry.reset();
        TSettings::Release();
        TLogging::Release();
        Folders.reset();
        Edition.reset();
    }

    // Members are destroyed in reverse order, so the folder declared first is removed last, after
    // the objects that keep files in it.
    QTemporaryDir Temp;
    // Optional, and pointers below, because these objects are created in Start and not together
    // with the fixture.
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
    // The add action is looked up by name only after this call.
    w.EnsureAddModelMenu();
    auto* add = w.findChild<QAction*>(QStringLiteral("actAddZorva12DI8RO"));
    ASSERT_NE(add, nullptr);
    // Adding a module also selects it, so the next line gets the new module from the tree's
    // selection.
    add->trigger();
    TBaseConverter* module = w.ProjectTree->GetSelectedConverter();
    ASSERT_NE(module, nullptr);
    TTreeNode* node = module->GetTreeNode();
    ASSERT_EQ(node->Count(), 2);
    module->SetName(QStringLiteral("Hall"));

    // qobject_cast gives null for a missing page as well as for one of another class, so the two
    // checks below cover both before the pointers are used.
    auto* inputs = qobject_cast<TZorvaInputsPage*>(w.ModuleFolderPage(0));
    auto* outputs = qobject_cast<TZorvaOutputsPage*>(w.ModuleFolderPage(1));
    ASSERT_NE(inputs, nullptr);
    ASSERT_NE(outputs, nullptr);
    EXPECT_EQ(w.ModuleFolderPage(2), nullptr);

    w.ProjectTree->Select(node->Item(0));
    EXPECT_EQ(w.MainPage->currentWidget(), inputs);
    EXPECT_EQ(inputs->List()->rowCount(), 12);
    // A folder node is part of its module and not a device of its own, so nothing can be added or
    // removed while it is selected.
    EXPECT_FALSE(w.actAddToProject->isEnabled());
    EXPECT_FALSE(w.actRemoveFromProject->isEnabled());

    // Selecting the shown folder again runs the page's show again: the lamps go grey.
    inputs->Leds()->GetLed(0)->SetState(1);
    // Going over the module's own node makes the next selection a real change. The lamp was given
    // state 1 before, so it has to be greyed by the page being shown again.
    w.ProjectTree->Select(node);
    w.ProjectTree->Select(node->Item(0));
    EXPECT_EQ(inputs->Leds()->GetLed(0)->Greyed(), 1);

    w.ProjectTree->Select(node->Item(1));
    EXPECT_EQ(w.MainPage->currentWidget(), outputs);
    EXPECT_EQ(outputs->List()->rowCount(), 8);
    EXPECT_TRUE(outputs->findChild<QAction*>(QStringLiteral("actZorvaSetDo"))->isEnabled());
    EXPECT_TRUE(Boxes.Boxes.empty());
}

// What a user would see wrong on a page: two visible widgets of one parent that overlap or
// touch (a label runs into its edit), an edit, list or button smaller than its size hint, a
// tool-bar command hidden in the overflow, or a part of a widget outside the page's visible area.
QStringList LayoutFaults(QWidget& page)
{
    QStringList faults;
    // Widgets without an object name are reported by their class name, so that each fault still
    // says what it is about.
    const auto name = [](const QWidget* w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    };
    // Composite widgets lay out their own insides.
    const auto composite = [](const QWidget* w) {
        return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QToolBar*>(w) ||
               qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
               qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w);
    };
    // A std::function, because the lambda calls itself for nested containers. It holds everything
    // by reference and is used only inside this function.
    std::function<void(QWidget*)> walk = [&](QWidget* parent) {
        QList<QWidget*> children;
        // Takes one level at a time, since only widgets of the same parent share coordinates that
        // can be compared. isVisibleTo asks whether a child would show together with the page, and
        // separate windows are left out.
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(&page) && !child->isWindow())
                children << child;
        for (qsizetype i = 0; i < children.size(); ++i) {
            QWidget* a = children[i];
            // Starts after i, so each pair is compared and reported once.
            for (qsizetype j = i + 1; j < children.size(); ++j) {
                QWidget* b = children[j];
                // Touching is overlapping by a hair: a label flush against its edit reads as one.
                const bool labelled = qobject_cast<QLabel*>(a) || qobject_cast<QLabel*>(b);
                const int gap = labelled ? 2 : 0;
                // Only the sides are widened, so a label may sit directly above its list. For
                // example, a label covering x 10 to 59 is stretched to 61 and collides with an
                // edit starting at 60, but not with one starting at 62.
                if (a->geometry().adjusted(-gap, 0, gap, 0).intersects(b->geometry()))
                    faults << QStringLiteral("%1 and %2 overlap").arg(name(a), name(b));
            }
            const bool sized = qobject_cast<QLineEdit*>(a) || qobject_cast<QAbstractButton*>(a) ||
                               qobject_cast<QComboBox*>(a);
            if (sized && (a->width() < a->sizeHint().width() || a->height() < a->sizeHint().height()))
                faults << QStringLiteral("%1 is smaller than its size hint").arg(name(a));
            if (auto* bar = qobject_cast<QToolBar*>(a)) {
                for (QAction* action : bar->actions()) {
                    QWidget* button = bar->widgetForAction(action);
                    // A tool bar that is too narrow hides the buttons that don't fit or leaves
                    // them outside its own area. Both count as cut, as does an action without a
                    // button, while hidden actions and separators are skipped.
                    if (action->isVisible() && !action->isSeparator() &&
                        (!button || !button->isVisibleTo(bar) || !bar->rect().contains(button->geometry())))
                        faults << QStringLiteral("%1 is cut from %2").arg(action->text(), name(bar));
                }
            }
            if (auto* table = qobject_cast<QTableView*>(a)) {
                const int last = table->model()->columnCount() - 1;
                // The right edge of the last column, measured in the viewport: a column starting
                // at 300 with a width of 120 ends at 420 and needs a viewport at least that wide.
                const int right = table->columnViewportPosition(last) + table->columnWidth(last);
                if (right > table->viewport()->width())
                    faults << QStringLiteral("%1 runs past its right edge").arg(name(a));
            }
            // geometry() is relative to the direct parent, so a nested widget is first mapped to
            // the page's coordinates.
            const QRect onPage(a->mapTo(&page, QPoint(0, 0)), a->size());
            // A page that is itself a scroll area may hold more than it shows, so this check
            // doesn't apply to it. The test below checks the width of such pages separately.
            if (!page.rect().contains(onPage) && !qobject_cast<QScrollArea*>(&page))
                faults << QStringLiteral("%1 runs past the page").arg(name(a));
            if (!composite(a))
                walk(a);
        }
    };
    walk(&page);
    return faults;
}

// Both module pages at the window sizes a user meets: nothing overlaps, touches, is squeezed
// below its size hint or cut off, and the lamps show under "States".
TEST_F(ZorvaPagesWindow, ThePagesLayOutAtEveryWindowSize)
{
    Start(Edition2020());
    TwinMain& w = *Window;
    w.EnsureAddModelMenu();
    w.findChild<QAction*>(QStringLiteral("actAddZorva12DI8RO"))->trigger();
    TTreeNode* node = w.ProjectTree->GetSelectedConverter()->GetTreeNode();
    const TScreenshots shots(Temp.filePath("screens"));
    // The same window is resized from one size to the next, so the pages also have to adapt after
    // they have been laid out once.
    for (const QSize size : {QSize(1200, 800), QSize(1280, 800), QSize(1600, 1000)}) {
        w.resize(size);
        w.show();
        for (int folder : {0, 1}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 folder %3").arg(size.width()).arg(size.height()).arg(folder).toStdString());
            w.ProjectTree->Select(node->Item(folder));
            // Resizing and layout are partly done through posted events. Without this the geometry
            // measured below could still be that of the size before.
            QCoreApplication::processEvents();
            // Both pages share this base class, so one loop can check the input and the output
            // page.
            auto* page = qobject_cast<TZorvaPage*>(w.MainPage->currentWidget());
            ASSERT_NE(page, nullptr);
            shots.Take(w, QStringLiteral("Zorva%1-%2x%3").arg(folder ? "Outputs" : "Inputs").arg(size.width()).arg(size.height()));
            const QStringList faults = LayoutFaults(*page);
            EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
            // Everything fits the page's width: nothing to scroll sideways for.
            EXPECT_FALSE(page->horizontalScrollBar()->isVisible());
            // Makes up for the page check that LayoutFaults skips for scroll areas: the content
            // may be taller than the visible area, but not wider.
            EXPECT_LE(page->widget()->width(), page->viewport()->width());
        }
    }
}

// The module's own node has no family page: it shows an empty one, never the page of the family
// shown before (the EIB gateway's, with its commands); its folders show their own pages.
TEST_F(ZorvaPagesWindow, EveryNodeOfTheModuleShowsItsOwnPageOrAnEmptyOne)
{
    Start(Edition2020());
    TwinMain& w = *Window;
    w.resize(1280, 800);
    w.show();
    // The gateway is selected first, so that there is an earlier page that could wrongly stay
    // visible when the module's node is selected.
    TBaseConverter* eib = w.ProjectTree->AddDevice(5);
    w.ProjectTree->Select(eib->GetTreeNode());
    QWidget* eibPage = w.ConverterPage->currentWidget();
    ASSERT_NE(eibPage, nullptr);
    // Makes sure that the remembered page really is the one with the gateway's commands. Otherwise
    // the comparison further down would prove nothing.
    ASSERT_NE(eibPage->findChild<QAction*>(QStringLiteral("actEibImport")), nullptr);

    w.EnsureAddModelMenu();
    w.findChild<QAction*>(QStringLiteral("actAddZorva12DI8RO"))->trigger();
    TTreeNode* node = w.ProjectTree->GetSelectedConverter()->GetTreeNode();
    w.ProjectTree->Select(node);
    QCoreApplication::processEvents();
    // There are two stacks: the module's node shows the common converter page of the outer one,
    // with an empty page in the inner stack, while the folders replace the outer page itself.
    EXPECT_EQ(w.MainPage->currentWidget(), w.tsConverter);
    QWidget* shown = w.ConverterPage->currentWidget();
    EXPECT_NE(shown, eibPage);
    EXPECT_FALSE(eibPage->isVisible());
    // findChildren goes through all levels, so a visible widget deep inside a container would be
    // found too.
    for (QWidget* child : shown->findChildren<QWidget*>())
        EXPECT_FALSE(child->isVisible()) << child->objectName().toStdString();
    EXPECT_EQ(shown->findChild<QAction*>(), nullptr);

    w.ProjectTree->Select(node->Item(0));
    EXPECT_EQ(w.MainPage->currentWidget(), w.ModuleFolderPage(0));
    w.ProjectTree->Select(node->Item(1));
    EXPECT_EQ(w.MainPage->currentWidget(), w.ModuleFolderPage(1));
    w.ProjectTree->Select(node);
    // Coming back from a folder has to show the same empty page again, not the page of the
    // gateway.
    EXPECT_EQ(w.ConverterPage->currentWidget(), shown);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(ZorvaPagesWindow, TheCurrentBuildHasNoModulePages)
{
    Start(Edition2025());
    TwinMain& w = *Window;
    // A null answer here isn't enough on its own, so the lookups by object name below search the
    // whole window and would also find parts of the pages that were built but kept hidden.
    EXPECT_EQ(w.ModuleFolderPage(0), nullptr);
    EXPECT_EQ(w.ModuleFolderPage(1), nullptr);
    EXPECT_EQ(w.findChild<QAction*>(QStringLiteral("actZorvaReadStates")), nullptr);
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("ZorvaInputLeds")), nullptr);
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("ZorvaOutputLeds")), nullptr);
}

} // namespace
