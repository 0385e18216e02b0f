// The DALI gateway page inside the main window against the fake gateway with a simulated line:
// one test-mode tick per tab of the test bench, the lamp search putting the lamps it finds into
// the project tree in list order, and the lamp and gateway pages in the window of each build.

#include "app/Main.h"
#include "app/Project.h"
#include "comm/Commflags.h"
#include "dali/Daliconverter.h"
#include "dali/Dalitestpage.h"
#include "dali/ui/Dalilamppage.h"
#include "dali/ui/Dalioldlampcombos.h"
#include "dali/ui/Dalipage.h"
#include "comm/ui/Familypage.h"
#include "support/DaliAnswerWait.h"
#include "support/DaliBus.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "platform/Edition.h"
#include "support/LayoutCheck.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"
#include "support/ProgramRun.h"

#include <QAction>
#include <QScrollBar>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

class DaliMainWindow : public TWindowInTemporaryDir {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TWindowInTemporaryDir::SetUp());
        Bus.ReplyNoDali2Devices();
    }
    // A gateway of the type on the fake gateway, selected in the tree.
    TDaliConverter& AddGateway(int typeCode)
    {
        Gateway.Unit().SetModelAddressingItself(typeCode, 0x5000);
        auto* dali = static_cast<TDaliConverter*>(Window->ProjectTree->AddDevice(typeCode));
        Gateway.Attach(*dali);
        Window->ProjectTree->Select(dali->GetTreeNode());
        return *dali;
    }
    TDaliPage& Page() const { return dynamic_cast<TDaliPage&>(*Window->FamilyPage(TPageKind::Dali)); }

    TFakeClock Clock;
    TScriptedDialogs Dialogs;
    TFakeGateway Gateway{TFakeLink::ModbusTcp};
    TDaliBus& Bus = Gateway.Unit().AddBehaviour<TDaliBus>();
};

} // namespace

TEST_F(DaliMainWindow, ATestModeTickReadsWhatItsTabShows)
{
    TDaliConverter& dali = AddGateway(127);
    std::vector<uint16_t> levels(64, 0xFFFF), states(64, 0x0080);
    levels[1] = 5000;
    states[1] = 0x15;
    Gateway.Unit().SetRegisters(DaliLampLevelRegister, levels);
    Gateway.Unit().SetRegisters(DaliLampStatusRegister, states);
    Gateway.Unit().SetRegister(DaliInstanceRegister + 100 + 2, 0x1A4B);
    TDaliPage& page = Page();
    page.PageDALITest->setCurrentWidget(page.TabDALITestBench);
    Window->actConverterTest->trigger();
    ASSERT_TRUE(Dialogs.Boxes.empty()) << Dialogs.Boxes.front().Text.toStdString();
    ASSERT_TRUE(Window->actConverterTest->isChecked());
    EXPECT_TRUE(Window->TestBenchTimer->isActive());

    struct TCase {
        QWidget* Tab;
        bool Reads;
        int LampRows, InstanceRows;
    };
    const TCase cases[] = {
        {page.tabDALIGeneral, true, 0, 0},
        {page.TabDALILampStatus, true, 64, 0},
        {page.TabDALI20AFStatus, true, 0, 8},
        {page.TabDALITestBench, false, 0, 0},
        {page.TabDALIDeviceStatus, false, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Tab->objectName().toStdString());
        page.PageDALITest->setCurrentWidget(c.Tab);
        page.DaliLampStateList->clear();
        page.lvD20Instances->clear();
        Gateway.ClearRequests();
        Window->TestBenchTimerTimer();
        EXPECT_EQ(!Gateway.Requests().empty(), c.Reads);
        EXPECT_EQ(page.DaliLampStateList->topLevelItemCount(), c.LampRows);
        EXPECT_EQ(page.lvD20Instances->topLevelItemCount(), c.InstanceRows);
        EXPECT_FALSE(dali.IsOpen());
        EXPECT_FALSE(Window->IsBusy());
        EXPECT_TRUE(Window->TestBenchTimer->isActive());
        EXPECT_TRUE(Dialogs.Boxes.empty());
    }
    page.PageDALITest->setCurrentWidget(page.TabDALILampStatus);
    Window->TestBenchTimerTimer();
    EXPECT_EQ(page.DaliLampStateList->topLevelItem(1)->text(1), "Error");
    page.PageDALITest->setCurrentWidget(page.TabDALI20AFStatus);
    Window->TestBenchTimerTimer();
    EXPECT_EQ(page.lvD20Instances->topLevelItem(2)->text(1), "0x1A4B - BTN:LP:1,DP:5,SP:1,LONG START,SHORT,PRESSED");

    Window->actConverterTest->trigger();
    EXPECT_FALSE(Window->actConverterTest->isChecked());
    EXPECT_FALSE(Window->TestBenchTimer->isActive());
}

// The older gateway without lamps has no lamp folder: the search must put the lamps below the
// gateway itself. With a lamp in the project the new ones follow it, nodes in list order.
TEST_F(DaliMainWindow, LampSearchPutsTheLampsFoundIntoTheTree)
{
    Gateway.Unit().AddBehaviour<TDaliSkipAnswerWait>(&Clock);
    for (uint8_t a : {0, 5, 63})
        Bus.AddGear(a);
    // The run stops through ESC after address 8 (a run over all 64 takes long on the fake line).
    const QString escAt = QStringLiteral("Searching for Dali lamp with address 8 ");
    struct TRun {
        bool Older;
        int Type;
    };
    for (const TRun run : {TRun{false, 2}, TRun{false, 127}, TRun{true, 2}}) {
        const int type = run.Type;
        SCOPED_TRACE(std::string(run.Older ? "Brimlet2020 " : "Brimlet2025 ") + std::to_string(type));
        Window.reset();
        std::optional<TScopedEdition> older;
        if (run.Older)
            older.emplace(Edition2020());
        Window = std::make_unique<TwinMain>(QStringList{});
        TDaliConverter& dali = AddGateway(type);
        if (type == 127)
            dali.lamps->Add(dali.LampParentNode(), 5);
        Window->ProjectTree->Select(dali.GetTreeNode());
        QObject::connect(Window.get(), &TwinMain::StatusShown, [&](const QString& text) {
            if (text.startsWith(escAt))
                AbortRequested = true;
        });
        Page().actDaliLampSearch->trigger();
        EXPECT_FALSE(AbortRequested);
        ASSERT_TRUE(Dialogs.Boxes.empty()) << Dialogs.Boxes.front().Text.toStdString();

        const std::vector<int> expected = type == 127 ? std::vector<int>{5, 0} : std::vector<int>{0, 5};
        ASSERT_EQ(dali.lamps->Count(), int(expected.size()));
        TTreeNode* parent = dali.LampParentNode();
        ASSERT_EQ(parent->Count(), int(expected.size()));
        for (int i = 0; i < dali.lamps->Count(); ++i) {
            TDaliLamp* lamp = dali.lamps->GetLamp(i);
            EXPECT_EQ(lamp->short_address, expected[size_t(i)]);
            EXPECT_EQ(parent->Item(i)->Object(), lamp);
        }
        // The tree shows the lamps found: their parent is open.
        TProjectTree& tree = *Window->ProjectTree;
        EXPECT_TRUE(Window->ProjectTreeView->isExpanded(tree.indexFromItem(TProjectTree::NodeOf(parent))));
        // The last lamp found opens its page.
        TDaliLamp* last = dali.lamps->GetLamp(dali.lamps->Count() - 1);
        Window->ProjectTree->Select(last->GetTreeNode());
        auto& lampPage = dynamic_cast<TDaliLampPage&>(*Window->NodePage(TNodePageKind::DaliLamp));
        EXPECT_EQ(Window->MainPage->currentWidget(), &lampPage);
        EXPECT_EQ(lampPage.cmbDaliShortAdr->currentIndex(), last->short_address);
        EXPECT_FALSE(dali.IsOpen());
        EXPECT_FALSE(Window->IsBusy());
        if (run.Older)
            Window.reset();   // before its build's scope ends
    }
}

// The lamp page of each build in the window at 1280x800 and 1600x1000: nothing of the page (the
// colour lamp's scene grid with the boxes under it in the current build) is drawn over anything
// else; what does not fit scrolls.
class DaliLampInTheWindow : public DaliMainWindow, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        if (GetParam())
            Older = std::make_unique<TScopedEdition>(Edition2020());
        DaliMainWindow::SetUp();
    }
    void TearDown() override
    {
        DaliMainWindow::TearDown();
        Older.reset();
    }
    std::unique_ptr<TScopedEdition> Older;
};

TEST_P(DaliLampInTheWindow, NothingOverlapsAtEitherWindowSize)
{
    const bool older = GetParam();
    TDaliConverter& dali = AddGateway(older ? 2 : 127);
    TDaliLamp* lamp = dali.lamps->Add(dali.LampParentNode(), 5);
    lamp->device_type = 8;
    const TScreenshots shots(Dir.filePath(QStringLiteral("screens")));
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    Window->ProjectTree->Select(lamp->GetTreeNode());
    auto& page = dynamic_cast<TDaliLampPage&>(*Window->NodePage(TNodePageKind::DaliLamp));
    for (const QSize size : {QSize(1280, 800), QSize(1600, 1000)}) {
        Window->resize(size);
        for (int t = 0; t < (older ? 1 : page.PageControlDALI_DT8->count()); ++t) {
            page.PageControlDALI_DT8->setCurrentIndex(t);
            QCoreApplication::processEvents();
            const QString where = QStringLiteral("%1 %2x%3 tab %4")
                                      .arg(older ? "Brimlet2020" : "Brimlet2025")
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(t);
            const QStringList faults = LayoutFaults(*page.widget());
            EXPECT_TRUE(faults.isEmpty()) << where.toStdString() << "\n" << faults.join('\n').toStdString();
            shots.Take(*Window, QString(where).replace(' ', '-'));
        }
    }
}

// A page shown for another node opens at its top-left: the scroll position the user left one
// lamp's page (or one gateway's page) at does not carry over to the next.
TEST_P(DaliLampInTheWindow, APageShownForAnotherNodeStartsAtItsTop)
{
    const bool older = GetParam();
    TDaliConverter& first = AddGateway(older ? 2 : 127);
    auto& second = dynamic_cast<TDaliConverter&>(*Window->ProjectTree->AddDevice(older ? 2 : 127));
    TDaliLamp* lamps[2] = {first.lamps->Add(first.LampParentNode(), 5), first.lamps->Add(first.LampParentNode(), 6)};
    for (TDaliLamp* lamp : lamps)
        lamp->device_type = 8;
    const TScreenshots shots(Dir.filePath(QStringLiteral("screens")));
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    // The page on show: an item page of the window, or the family page of the converter page.
    const auto shownPage = [this]() -> TFamilyPage* {
        QWidget* page = Window->MainPage->currentWidget();
        if (page == Window->tsConverter)
            page = Window->ConverterPage->currentWidget();
        return qobject_cast<TFamilyPage*>(page);
    };
    struct TCase {
        const char* What;
        TTreeNode* From;
        TTreeNode* To;
    };
    const TCase cases[] = {
        {"lamp", lamps[0]->GetTreeNode(), lamps[1]->GetTreeNode()},
        {"gateway", first.GetTreeNode(), second.GetTreeNode()},
    };
    // The older build's pages fit the program's window sizes: a lower window makes them scroll.
    const std::vector<QSize> sizes =
        older ? std::vector<QSize>{QSize(1100, 500)} : std::vector<QSize>{QSize(1100, 760), QSize(1280, 800)};
    for (const QSize size : sizes) {
        Window->resize(size);
        for (const TCase& c : cases) {
            const QString where =
                QStringLiteral("%1 %2 %3x%4").arg(older ? "Brimlet2020" : "Brimlet2025", c.What).arg(size.width()).arg(size.height());
            SCOPED_TRACE(where.toStdString());
            Window->ProjectTree->Select(c.From);
            QCoreApplication::processEvents();
            TFamilyPage* page = shownPage();
            ASSERT_TRUE(page);
            QScrollBar* vertical = page->verticalScrollBar();
            QScrollBar* horizontal = page->horizontalScrollBar();
            ASSERT_GT(vertical->maximum(), 0) << "the page does not scroll here: nothing would be looked at";
            vertical->triggerAction(QAbstractSlider::SliderToMaximum);
            horizontal->triggerAction(QAbstractSlider::SliderToMaximum);
            QCoreApplication::processEvents();
            ASSERT_LT(page->widget()->mapTo(page->viewport(), QPoint(0, 0)).y(), 0);

            Window->ProjectTree->Select(c.To);
            QCoreApplication::processEvents();
            ASSERT_EQ(shownPage(), page);
            EXPECT_EQ(vertical->value(), vertical->minimum());
            EXPECT_EQ(horizontal->value(), horizontal->minimum());
            // The view shows the page's top-left corner.
            EXPECT_EQ(page->widget()->mapTo(page->viewport(), QPoint(0, 0)), QPoint(0, 0));
            shots.Take(*Window, QString(where).replace(' ', '-') + "-next");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, DaliLampInTheWindow, ::testing::Values(false, true));

namespace {

// A project file's text (UTF-16 LE after its byte order mark) and back.
QString ProjectText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll().mid(2);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

void WriteProjectText(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("\xFF\xFE", 2);
    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

} // namespace

// A project that the current build saved with a DALI lamp whose scenes it never read (written as
// 0xFFFFFFFF) opens in the older build through its open command: those scenes show as
// deactivated (255), the one that was read keeps its level. Any other scene level outside 0 to 255
// is still refused with the message that names the attribute, and the project stays as it was.
TEST(OlderBuildOpensTheCurrentBuildsProject, ScenesNeverReadShowAsDeactivated)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TScopedCurrentDir inDir(dir.path());
    ASSERT_TRUE(inDir.IsEntered()) << dir.path().toStdString();
    const QString path = dir.filePath("current.bpj");
    {
        TScopedEdition current(Edition2025());
        TProjectTree tree;
        auto* dali = static_cast<TDaliConverter*>(tree.AddDevice(2));
        TDaliLamp* lamp = dali->lamps->Add(dali->LampParentNode(), 4);
        lamp->SetCaption("Hall");
        lamp->SetScene(3, 100, 8);
        tree.SetFileName(path);
        ASSERT_TRUE(tree.SaveToFile());
    }
    const QString saved = ProjectText(path);
    ASSERT_TRUE(saved.contains("scene0=\"0xFFFFFFFF\"")) << saved.toStdString();
    ASSERT_TRUE(saved.contains("scene3=\"0x00000064\"")) << saved.toStdString();
    {
        TScopedEdition older(Edition2020());
        TScriptedDialogs dialogs;
        TwinMain window(QStringList{});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        TProjectTree& tree = *window.ProjectTree;

        // The file as the current build wrote it, and with a scene the user's older build wrote
        // as a plain -1.
        QString minusOne = saved;
        minusOne.replace("scene5=\"0xFFFFFFFF\"", "scene5=\"-1\"");
        ASSERT_TRUE(minusOne.contains("scene5=\"-1\"")) << "the edit found no scene5 to change";
        const QString minusOnePath = dir.filePath("minus-one.bpj");
        ASSERT_NO_FATAL_FAILURE(WriteProjectText(minusOnePath, minusOne));
        ASSERT_EQ(ProjectText(minusOnePath), minusOne) << "the file does not hold the edit";
        for (const QString& opened : {path, minusOnePath}) {
            SCOPED_TRACE(opened.toStdString());
            dialogs.ChooseFile(opened);
            window.actOpenProject->trigger();
            ASSERT_TRUE(dialogs.Boxes.empty()) << dialogs.Boxes.front().Text.toStdString();
            ASSERT_EQ(tree.GetConverterCount(), 1);
            EXPECT_EQ(tree.FileName, opened);
            TDaliLamp* lamp = static_cast<TDaliConverter*>(tree.GetConverter(0))->lamps->GetLamp(0);
            EXPECT_EQ(lamp->caption, "Hall");
            tree.Select(lamp->GetTreeNode());
            auto& page = dynamic_cast<TDaliLampPage&>(*window.NodePage(TNodePageKind::DaliLamp));
            ASSERT_EQ(window.MainPage->currentWidget(), &page);
            ASSERT_NE(page.OlderLevels, nullptr);
            for (uint32_t s = 0; s < 16; ++s) {
                SCOPED_TRACE(s);
                EXPECT_EQ(lamp->GetSceneLevel(s), s == 3 ? 100 : 255);
                EXPECT_EQ(page.OlderLevels->cmbDaliScene[s]->currentText(), s == 3 ? "100" : "deactivated");
            }
            dialogs.Answer(TMsgResult::Yes);
            window.actNewProject->trigger();
            dialogs.Boxes.clear();
        }

        // What stays refused: every other value outside 0 to 255.
        dialogs.ChooseFile(path);
        window.actOpenProject->trigger();
        ASSERT_EQ(tree.GetConverterCount(), 1);
        const struct {
            const char* Written;
            const char* Read;
        } refused[] = {{"256", "256"}, {"0xFFFFFFFE", "4294967294"}, {"-2", "-2"}, {"0x100", "256"}};
        const QString broken = dir.filePath("broken.bpj");
        for (const auto& r : refused) {
            SCOPED_TRACE(r.Written);
            QString text = saved;
            const QString edited = QStringLiteral("scene0=\"%1\"").arg(QLatin1String(r.Written));
            text.replace("scene0=\"0xFFFFFFFF\"", edited);
            ASSERT_TRUE(text.contains(edited)) << "the edit found no scene0 to change";
            ASSERT_NO_FATAL_FAILURE(WriteProjectText(broken, text));
            ASSERT_EQ(ProjectText(broken), text) << "the file does not hold the edit";
            dialogs.Boxes.clear();
            dialogs.ChooseFile(broken);
            window.actOpenProject->trigger();
            ASSERT_EQ(dialogs.Boxes.size(), 1u);
            const QString expected = QStringLiteral("attribute \"scene0\" is out of range (0 to 255): %1").arg(QLatin1String(r.Read));
            EXPECT_TRUE(dialogs.Boxes[0].Text.contains(expected)) << dialogs.Boxes[0].Text.toStdString();
            EXPECT_EQ(tree.GetConverterCount(), 1);
            EXPECT_EQ(tree.FileName, path);
        }
    }
}
