// The DALI gateway page in the main window of both programs, at the window sizes users have:
// what each program shows on it, and that nothing on it overlaps or is squashed below what its
// text needs (the page scrolls instead).

#include "app/Main.h"
#include "app/Project.h"
#include "comm/ui/Familypage.h"
#include "dali/Daliconverter.h"
#include "dali/ui/Dalilamppage.h"
#include "dali/ui/Dalipage.h"
#include "legacy/ui/Dalioldtestpanel.h"
#include "platform/Edition.h"
#include "support/ProgramRun.h"
#include "support/ScriptedDialogs.h"
#include "support/Windowpages.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Profile is a function, not an object, so building the table calls nothing; the profile is
// fetched when a test asks for it.
struct TProgram {
    const char* Name;
    const TEditionProfile& (*Profile)();
};
// The suite's parameter is an index into this table, so the Values(0, 1) at the end of the file
// must follow its length.
const TProgram kPrograms[] = {{"Brimlet2025", Edition2025}, {"Brimlet2020", Edition2020}};
const QSize kWindowSizes[] = {{1280, 800}, {1600, 1000}};

// Names are prepended while walking up, so the path reads from the outermost parent down to the
// widget, with top itself left out. A widget without an object name appears under its class name,
// so a fault can still be traced.
QString PathOf(const QWidget* widget, const QWidget* top)
{
    QStringList names;
    for (const QWidget* w = widget; w && w != top; w = w->parentWidget())
        names.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return names.join(QLatin1Char('/'));
}

// Widgets of Qt's own making inside a control (a combo's line edit, a spin box's edit, a tab
// bar's scroll buttons) are the control's business, not the page's.
bool InsideAControl(const QWidget* widget, const QWidget* top)
{
    // The walk starts at the parent, so a combo box directly on the page is still checked while
    // the line edit within it is not.
    for (const QWidget* w = widget->parentWidget(); w && w != top; w = w->parentWidget())
        if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
            || qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w))
            return true;
    return false;
}

// The faults of the page's visible widgets: siblings that overlap, a child that runs out of its
// parent (other than the contents of a scrolled area), an edit or list lower than its text needs
// and a button narrower or lower (a list may be narrower than its longest item: it shows the
// chosen one cut, and its drop-down shows them all).
QStringList LayoutFaults(QWidget* page)
{
    QStringList faults;
    // The search goes through all levels, so widgets nested in group boxes and tabs are checked as
    // well, against their own parent and siblings.
    const QList<QWidget*> all = page->findChildren<QWidget*>();
    // isVisibleTo asks whether the widget would show if the page did. Widgets on a tab in the
    // background fail it, so a caller has to bring forward and check one tab after another.
    auto shown = [&](const QWidget* w) { return w->isVisibleTo(page) && !w->isWindow() && !InsideAControl(w, page); };
    for (QWidget* w : all) {
        if (!shown(w))
            continue;
        QWidget* parent = w->parentWidget();
        // A scroll area's contents are children of its viewport and may be larger than it. The
        // cast is reached only after qobject_cast has found a scroll area one level up.
        const bool scrolled = parent && qobject_cast<QAbstractScrollArea*>(parent->parentWidget())
                              && parent == static_cast<QAbstractScrollArea*>(parent->parentWidget())->viewport();
        if (parent && !scrolled && !parent->rect().contains(w->geometry()))
            faults << QStringLiteral("%1 runs out of its parent").arg(PathOf(w, page));
        // Comparing addresses skips the widget itself and reports an overlapping pair once instead
        // of twice.
        for (QObject* o : parent ? parent->children() : QObjectList{}) {
            auto* other = qobject_cast<QWidget*>(o);
            if (!other || other <= w || !shown(other))
                continue;
            // Sibling geometries share the parent's coordinates, so they compare directly. Widgets
            // that merely touch, say rows 0 to 9 and 10 to 19, do not intersect.
            if (w->geometry().intersects(other->geometry()))
                faults << QStringLiteral("%1 overlaps %2").arg(PathOf(w, page), PathOf(other, page));
        }
        const QSize hint = w->sizeHint();
        const bool edit = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w);
        // Tool buttons, and classes derived from them, are held to no size hint here; they still
        // count for overlap and for running out of the parent.
        const bool button = qobject_cast<QAbstractButton*>(w) && !w->inherits("QToolButton");
        // A button 18 px high with a hint of 22 is reported as "is 18 px high, needs 22".
        if ((edit || button) && w->height() < hint.height())
            faults << QStringLiteral("%1 is %2 px high, needs %3").arg(PathOf(w, page)).arg(w->height()).arg(hint.height());
        if (button && w->width() < hint.width())
            faults << QStringLiteral("%1 is %2 px wide, needs %3").arg(PathOf(w, page)).arg(w->width()).arg(hint.width());
    }
    return faults;
}

// Runs a test once for each program, with that program's edition in force and a main window of its
// own. SetUp builds from the edition up to the window, and TearDown takes the window down first,
// while the things it was built on still exist.
class DaliPageLayout : public TTemporaryProgramRun, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        Program = &kPrograms[GetParam()];
        Edition = std::make_unique<TScopedEdition>(Program->Profile());
        // A fatal failure inside StartProgram would only leave that function; the macro makes
        // SetUp return too, so no window is built on a program that did not start.
        ASSERT_NO_FATAL_FAILURE(StartProgram(Program->Name));
        Boxes = std::make_unique<TScriptedDialogs>();
        // The scripted dialogs are in place before the window is constructed, and TearDown removes
        // them after it.
        Window = std::make_unique<TwinMain>(QStringList{});
    }
    void TearDown() override
    {
        Window.reset();
        Boxes.reset();
        // The edition is not reset here: it stays in force until the fixture itself is destroyed.
        StopProgram();
    }
    // Adds a new gateway to the project at every call and selects it, leaving the earlier ones in
    // the tree. Tests go on using the page reference of their first call after later ones, so the
    // window has to keep the same page for all gateways.
    TDaliPage& ShowGateway(int typeCode)
    {
        TBaseConverter* gateway = Window->ProjectTree->AddDevice(typeCode);
        Window->ProjectTree->Select(gateway->GetTreeNode());
        auto* page = Window->findChild<TDaliPage*>();
        EXPECT_TRUE(page);
        return *page;
    }
    // Saves a picture of the window only when the environment variable is set; its value is the
    // target folder. For the older gateway a file is called, for example,
    // "Brimlet2020-2-1280x800.png".
    void Shot(const QString& name)
    {
        if (!qEnvironmentVariableIsSet("BRIMLET_SCREENSHOTS"))
            return;
        // Pending layout and paint events are handled first, so the picture shows the settled
        // window.
        QCoreApplication::processEvents();
        const QString folder = qEnvironmentVariable("BRIMLET_SCREENSHOTS");
        QDir().mkpath(folder);
        Window->grab().save(folder + "/" + QLatin1String(Program->Name) + "-" + name + ".png");
    }

    // Points into kPrograms and owns nothing.
    const TProgram* Program = nullptr;
    std::unique_ptr<TScopedEdition> Edition;
    std::unique_ptr<TScriptedDialogs> Boxes;
    std::unique_ptr<TwinMain> Window;
};

} // namespace

TEST_P(DaliPageLayout, NothingOverlapsOrIsSquashedAtEitherWindowSize)
{
    Window->show();
    // Geometry is worth measuring only once the window is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    // An older gateway, and a DALI-2 gateway with its settings groups where the program has them.
    std::vector<int> gateways{2};
    if (Program->Profile().HasDali2Devices)
        gateways.push_back(128);
    for (const int typeCode : gateways) {
        for (const QSize& size : kWindowSizes) {
            TDaliPage& page = ShowGateway(typeCode);
            Window->resize(size);
            // Layout work after a resize is partly queued as events; without this the old geometry
            // would be measured.
            QCoreApplication::processEvents();
            const QString at = QStringLiteral("%1-%2x%3").arg(typeCode).arg(size.width()).arg(size.height());
            // A page whose tab widget is absent or hidden counts as one tab, so the loop still
            // checks it once and never touches the null pointer.
            const int tabs = page.PageDALITest && page.PageDALITest->isVisibleTo(&page) ? page.PageDALITest->count() : 1;
            for (int tab = 0; tab < tabs; ++tab) {
                if (tabs > 1)
                    page.PageDALITest->setCurrentIndex(tab);
                QCoreApplication::processEvents();
                // Names the case in failures and in picture files, for example
                // "128-1280x800-tabDALIGeneral".
                const QString where = tabs > 1 ? at + "-" + page.PageDALITest->currentWidget()->objectName() : at;
                Shot(where);
                // Comparing the joined list with an empty text prints all faults of the case in
                // one failure.
                EXPECT_EQ(LayoutFaults(&page).join(QLatin1Char('\n')).toStdString(), "") << where.toStdString();
                // It scrolls down where it must, never sideways.
                EXPECT_EQ(page.horizontalScrollBar()->maximum(), 0) << where.toStdString();
            }
        }
    }
}

TEST_P(DaliPageLayout, ShowsWhatItsProgramHas)
{
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    TDaliPage& page = ShowGateway(2);
    QStringList commands;
    // The list keeps the toolbar's order, so the comparisons below check order and mnemonics as
    // well as wording. An extra separator would show up as an empty text.
    for (QAction* action : page.DaliConverterToolBar->actions())
        commands << action->text();
    QStringList lampCommands{"I&nitialize lamps", "&Search lamps", "&Query lamp states", "&Reorder Lamps", "&Edit Groups"};
    // These object names are checked both ways: all must be missing in the program without the
    // test bench tabs and all present in the other.
    const char* const dali2Controls[] = {"PageDALITest", "tabDALIGeneral", "grpDALIAutoFunctions", "eDALI10AFPollingPause",
                                         "eDALIWDTime", "gD20DeviceConfig", "cbD20DeviceType1", "cbD20DeviceType8",
                                         "TabDALIDeviceStatus", "TabDALI20AFStatus", "cbDALIMonitor", "rbSendDALIN"};
    if (!Program->Profile().HasDaliTestBenchTabs) {
        EXPECT_EQ(commands, lampCommands);
        for (const char* name : dali2Controls)
            EXPECT_EQ(page.findChild<QWidget*>(name), nullptr) << name;
        EXPECT_EQ(page.findChild<QTabWidget*>(), nullptr);
        // One caption bar "Test bench", the lamp list filling the page above it and the test panel
        // at its foot, all in sight without scrolling.
        QStringList captions;
        for (QLabel* label : page.findChildren<QLabel*>())
            if (label->text() == "Test bench" && label->isVisibleTo(&page))
                captions << label->objectName();
        // Hidden labels were filtered out above; comparing object names shows which caption is
        // left, not just how many.
        EXPECT_EQ(captions, QStringList{"DaliTestCaption"});
        for (const QSize& size : {QSize(1250, 880), QSize(1280, 800), QSize(1600, 1000)}) {
            Window->resize(size);
            QCoreApplication::processEvents();
            const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            // A maximum of 0 means the scroll bar has no range, so the whole page fits.
            EXPECT_EQ(page.verticalScrollBar()->maximum(), 0) << at.toStdString();
            ASSERT_TRUE(page.OlderTestPanel->isVisibleTo(&page));
            // Both rectangles are mapped to the viewport, so they can be compared however deeply
            // the widgets are nested.
            const QRect panel(page.OlderTestPanel->mapTo(page.viewport(), QPoint()), page.OlderTestPanel->size());
            const QRect list(page.DaliLampStateList->mapTo(page.viewport(), QPoint()), page.DaliLampStateList->size());
            EXPECT_TRUE(page.viewport()->rect().contains(panel)) << at.toStdString();
            // QRect's bottom is the last row inside, so a panel flush with the edge gives 1: 600 -
            // 599. Together the two checks allow a gap of 0 to 11 px.
            EXPECT_GE(page.viewport()->height() - panel.bottom(), 1);
            EXPECT_LE(page.viewport()->height() - panel.bottom(), 12) << at.toStdString();   // at the foot
            // Allows at most 12 px between list and panel: with the panel's top at 400, the list
            // must reach row 387 or lower.
            EXPECT_GE(list.bottom() + 1, panel.top() - 12) << at.toStdString();             // the list above it
            Shot("page-" + at);
        }
    } else {
        EXPECT_EQ(commands, lampCommands + QStringList({"&Initialize devices", "Se&arch devices", "Q&uery device states"}));
        for (const char* name : dali2Controls)
            EXPECT_NE(page.findChild<QWidget*>(name), nullptr) << name;
        EXPECT_EQ(page.OlderTestPanel, nullptr);
        EXPECT_EQ(page.findChild<TDaliOldTestPanel*>(), nullptr);
    }
}

TEST_P(DaliPageLayout, TheAddressListsGoByTheirNames)
{
    ReachEveryPage(*Window);
    auto& gateway = *Window->findChild<TDaliPage*>();
    auto& lamp = *Window->findChild<TDaliLampPage*>();
    // Equality with a list of one proves that the name is unique on the lamp page and that the
    // member points to its holder.
    EXPECT_EQ(lamp.findChildren<QComboBox*>("cmbDaliShortAdr"), QList<QComboBox*>{lamp.cmbDaliShortAdr});
    EXPECT_EQ(Window->findChildren<QComboBox*>("cmbDaliShortAdr").size(), 1);
    EXPECT_EQ(Window->findChildren<QComboBox*>("cmbDaliLampAdr").size(), 1);
    if (gateway.cmbDaliShortAdr) {
        // The gateway page's member is called cmbDaliShortAdr but its object name is
        // cmbDaliLampAdr. If it took the member's name, the window would hold two lists under one
        // name and a lookup by name could find the wrong one.
        EXPECT_EQ(gateway.findChild<QComboBox*>("cmbDaliLampAdr"), gateway.cmbDaliShortAdr);
        EXPECT_EQ(gateway.findChild<QRadioButton*>("rbDALIBrightnessValue")->text(), "Set brightness to xx (yy.y%)");
    }
}

TEST_P(DaliPageLayout, AnOlderGatewayShowsNoDali2SettingsLeftFromTheOneBefore)
{
    if (!Program->Profile().HasDali2Devices)
        GTEST_SKIP() << "the older build has no DALI-2 gateway";
    Window->show();
    TDaliPage& page = ShowGateway(128);
    // A group on a background tab counts as hidden, so this tab is brought forward before
    // visibility is asked.
    page.PageDALITest->setCurrentWidget(page.tabDALIGeneral);
    const QList<QWidget*> groups{page.grpDALIAutoFunctions, page.grpDALIWatchdogTimer, page.gD20DeviceConfig};
    for (QWidget* group : groups)
        EXPECT_TRUE(group->isVisibleTo(&page)) << group->objectName().toStdString();
    // Going back to the DALI-2 gateway after each older one checks that the groups return, and
    // gives the next older type something to hide again.
    for (int typeCode : {2, 3}) {
        ShowGateway(typeCode);
        for (QWidget* group : groups)
            EXPECT_FALSE(group->isVisibleTo(&page)) << typeCode << " " << group->objectName().toStdString();
        ShowGateway(128);
        for (QWidget* group : groups)
            EXPECT_TRUE(group->isVisibleTo(&page)) << group->objectName().toStdString();
    }
}

// Puts the program's name into the test name, as in
// "BothPrograms/DaliPageLayout.ShowsWhatItsProgramHas/Brimlet2025". GoogleTest accepts only
// letters, digits and underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(BothPrograms, DaliPageLayout, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(kPrograms[info.param].Name); });
