// Where the older build's HELP buttons sit: at the top right of their page, right under the
// page's tool bar, while the page's list or grid still reaches down to the page's foot, at the
// program's own window size and at 1280x800. With BRIMLET_SCREENSHOTS=<folder> every page is kept
// as a picture.

#include "app/Main.h"
#include "app/Project.h"
#include "comm/Baseconverter.h"
#include "dali/Daliconverter.h"
#include "legacy/Helptopics.h"
#include "mbus/Mbusconverter.h"
#include "platform/Edition.h"
#include "support/ProgramRun.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"

#include <QScrollArea>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>

namespace {

class HelpPlacement : public TTemporaryProgramRun {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartProgram("Brimlet2020")); }
    void TearDown() override
    {
        Window.reset();
        StopProgram();
    }

    TScopedEdition Older{Edition2020()};
    TScriptedDialogs Dialogs;
    std::unique_ptr<TwinMain> Window;
};

// A part's rectangle in the page's viewport.
QRect InViewport(QWidget& part, QScrollArea& page)
{
    return QRect(part.mapTo(page.viewport(), QPoint()), part.size());
}

} // namespace

TEST_F(HelpPlacement, HelpSitsTopRightUnderTheToolBarAndTheListStillFillsThePage)
{
    const struct {
        int TypeCode;
        int Level;
        const char* Button;
        const char* Fills;   // the page's list or grid that reaches its foot; null: none does
    } cases[] = {
        {0, 1, "Button4", "MBusTestBench"},
        {0, 2, "Button5", "pnlMBusMeterDatapoints"},
        {2, 1, "Button6", nullptr},   // the test panel is at the foot (its own layout test)
        {2, 2, "Button7", nullptr},
        {6, 1, "Button8", "DMXUniverse"},
        {12, 1, "Button10", "_2RIList"},
        {16, 1, "Button11", nullptr},
        {67, 1, "Button11EO", nullptr},
        {21, 1, "Button12", "_1ROList"},
        {31, 1, "Button13", "_1LEDList"},
        {29, 1, "help2RTD", "_2RTDList"},
        {37, 1, "Button16", "_BIGIOList"},
        {18, 1, "Button500", "_KNX_MBMASTERPollList"},
        {82, 1, "Button4DI10", "_4DIList"},
        {96, 1, "ButtonSLIMIOs12", "_SLIMIOsList"},
        {109, 1, "ButtonSLIMIOs12", "_SLIMIOsList"},   // DMX-SIO
    };
    const TScreenshots shots(QDir::tempPath() + "/brimlet-help-placement");
    for (const QSize size : {QSize(1100, 760), QSize(1280, 800)}) {
        Window = std::make_unique<TwinMain>(QStringList{});
        Window->resize(size);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        for (const auto& c : cases) {
            const QString where = QStringLiteral("%1x%2 type %3 %4").arg(size.width()).arg(size.height()).arg(c.TypeCode).arg(c.Button);
            SCOPED_TRACE(where.toStdString());
            Window->ProjectTree->NewProject();
            TBaseConverter* converter = Window->ProjectTree->AddDevice(c.TypeCode);
            TTreeNode* node = converter->GetTreeNode();
            if (c.Level == 2) {
                if (auto* mbus = dynamic_cast<TMBusConverter*>(converter))
                    mbus->Meters.AddMeter(node, 1);
                else if (auto* dali = dynamic_cast<TDaliConverter*>(converter))
                    dali->lamps->Add(node, 0);
                node = node->Item(0);
            }
            Window->ProjectTree->Select(node);
            for (int i = 0; i < 3; ++i)   // the page's layout settles
                QCoreApplication::processEvents();
            const THelpButtonRow* row = FindHelpButton(QLatin1String(c.Button));
            ASSERT_TRUE(row);
            auto* page = Window->findChild<QScrollArea*>(QLatin1String(row->Page));
            ASSERT_TRUE(page && page->isVisible());
            QPushButton* help = nullptr;
            for (QPushButton* b : page->findChildren<QPushButton*>(QLatin1String(c.Button)))
                if (b->text() == "HELP")
                    help = b;
            ASSERT_TRUE(help && help->isVisible());
            // Right under a tool bar (the page's own, or the converter page's above a family page
            // that opens with none), at the right edge of the page.
            const QRect button(help->mapTo(Window.get(), QPoint()), help->size());
            int barAbove = -1000;
            for (QToolBar* bar : Window->findChildren<QToolBar*>()) {
                const QRect at(bar->mapTo(Window.get(), QPoint()), bar->size());
                if (bar->isVisible() && at.bottom() < button.top() && at.right() > button.left())
                    barAbove = std::max(barAbove, at.bottom());
            }
            EXPECT_GE(barAbove, button.top() - 16) << "HELP at " << button.top() << ", a tool bar ends at " << barAbove;
            const int pageRight = page->widget()->width() - 1;
            const int buttonRight = help->mapTo(page->widget(), QPoint(help->width() - 1, 0)).x();
            EXPECT_GE(buttonRight, pageRight - 24);
            EXPECT_LE(buttonRight, pageRight);
            if (c.Fills) {
                auto* part = page->findChild<QWidget*>(QLatin1String(c.Fills));
                ASSERT_TRUE(part && part->isVisible());
                EXPECT_GE(InViewport(*part, *page).bottom(), page->viewport()->height() - 12)
                    << c.Fills << " ends at " << InViewport(*part, *page).bottom() << " of " << page->viewport()->height();
            }
            if (qEnvironmentVariableIsSet("BRIMLET_SCREENSHOTS"))
                shots.Take(*Window, QString(where).replace(QRegularExpression("[^A-Za-z0-9]+"), "-"));
        }
        Window.reset();
    }
}
