// Every page and dialog of both programs, shown as a user sees it at the window sizes a user has
// (the size the programs open with among them), on a screen of that size: no two controls drawn
// over each other, no edit or button drawn smaller than it needs, nothing past a right edge or
// behind a tool bar's » button, no page that scrolls sideways, lists that fill their page, HELP
// at the top, and every dialog within the screen's room with its title bar. One check over all of
// them (tests/support/LayoutCheck) instead of one test per control. The DALI commissioning dialogs
// are opened as the user opens them, from the gateway page's commands against a gateway on the
// test line.

#include "app/Addmodel.h"
#include "app/Main.h"
#include "app/Project.h"
#include "comm/Baseconverter.h"
#include "dali/Daliconverter.h"
#include "knx/ui/Eibimportdialog.h"
#include "mbus/ui/Chooseman.h"
#include "mbus/ui/Mbusdatabase.h"
#include "mbus/ui/Mbusdatabase2020.h"
#include "mbus/ui/Mbusdatapoint.h"
#include "mbus/ui/Mbusdatapoint2020.h"
#include "platform/Edition.h"
#include "platform/ui/Screenroom.h"
#include "support/DaliAnswerWait.h"
#include "support/DaliBus.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/LayoutCheck.h"
#include "support/ProgramRun.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QDialog>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

// 0 x 0: the size the programs open their window with.
struct TWindowSize {
    int Width;
    int Height;
};
constexpr TWindowSize WindowSizes[] = {{0, 0}, {1280, 800}, {1600, 1000}};

// The screen is as large as the window; a task bar takes its foot, and a dialog leaves room for
// a title bar as desktops draw it.
constexpr int TaskBarHeight = 40;
constexpr int TitleBarHeight = 30;

struct TProgram {
    const char* Name;
    const TEditionProfile& (*Profile)();
    int DaliGateway; // the type code the commissioning dialogs are opened on
    std::vector<const char*> DaliCommands;
};
const TProgram Programs[] = {
    {"Brimlet2025", &Edition2025, 128, {"actDaliLampInitNew", "actDaliLampInit24New", "acReorderLamps", "acEditGroups"}},
    {"Brimlet2020", &Edition2020, 2, {"actDaliLampInitNew", "acReorderLamps", "acEditGroups"}}};

class Layout : public TTemporaryProgramRun {
protected:
    void TearDown() override
    {
        Window.reset();
        Dialogs.reset();
        Room.reset();
        StopProgram();
    }

    void Start(const TProgram& program, const TWindowSize& size)
    {
        Window.reset();
        Dialogs.reset();
        Room.reset();
        StopProgram();
        ASSERT_NO_FATAL_FAILURE(StartProgram(program.Name));
        Dialogs = std::make_unique<TScriptedDialogs>();
        Window = std::make_unique<TwinMain>(QStringList{});
        Asked = size.Width > 0 ? QSize(size.Width, size.Height) : Window->size();
        Room = std::make_unique<TScopedScreenRoom>(QRect(0, 0, Asked.width(), Asked.height() - TaskBarHeight));
        Window->resize(Asked);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Where = QStringLiteral("%1 at %2x%3").arg(QLatin1String(program.Name)).arg(Asked.width()).arg(Asked.height());
    }

    // The faults of what the window shows now, every tab of it.
    void CheckWindow(const QString& shown)
    {
        QStringList faults = LayoutFaultsOfEveryTab(*Window);
        // A page that needs more room than the screen leaves makes the window grow past it.
        if (Window->size() != Asked)
            faults << QStringLiteral("%1 grew to %2x%3")
                          .arg(WidgetPath(*Window, *Window))
                          .arg(Window->width())
                          .arg(Window->height());
        Note(shown, faults);
        Picture(*Window, shown);
    }

    // With BRIMLET_SCREENSHOTS set, every view checked is kept as a picture for a look.
    void Picture(QWidget& widget, const QString& shown)
    {
        if (!qEnvironmentVariableIsSet("BRIMLET_SCREENSHOTS"))
            return;
        QString name = Where + "-" + shown;
        name.replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
        TScreenshots(Temp.path()).Take(widget, name);
    }

    // A dialog is checked as it stands on the screen; one that does not show is a fault.
    void CheckDialog(QDialog& dialog, const QString& shown)
    {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog) || !dialog.isVisible()) {
            Note(shown, {QStringLiteral("%1 was not shown").arg(dialog.objectName())});
            dialog.hide();
            return;
        }
        Note(shown, LayoutFaultsOfEveryTab(dialog));
        const QRect room = ScreenRoom(dialog);
        if (dialog.width() > room.width() || dialog.height() + TitleBarHeight > room.height())
            Note(shown, {QStringLiteral("%1 is %2x%3: with a title bar of %4 px it does not fit the screen's room of %5x%6")
                             .arg(dialog.objectName())
                             .arg(dialog.width())
                             .arg(dialog.height())
                             .arg(TitleBarHeight)
                             .arg(room.width())
                             .arg(room.height())});
        Picture(dialog, shown);
        dialog.hide();
    }

    // The DALI commissioning dialogs, each from its command on the gateway page of a gateway on
    // the test line, as the user opens them: the dialogs that hold the gateway while shown open
    // it first.
    void CheckCommissioningDialogs(const TProgram& program)
    {
        TFakeClock clock; // the dialogs' waits on the line pass at once
        TFakeGateway gateway;
        TDaliBus& bus = gateway.Unit().AddBehaviour<TDaliBus>();
        gateway.Unit().AddBehaviour<TDaliSkipAnswerWait>(&clock);
        gateway.Unit().SetModelAddressingItself(program.DaliGateway, 0x5000);
        bus.ReplyNoDali2Devices();
        bus.AddGear(0);
        TBaseConverter* converter = Window->ProjectTree->AddDevice(program.DaliGateway);
        gateway.Attach(*converter);
        Window->ProjectTree->Select(converter->GetTreeNode());
        for (const char* command : program.DaliCommands) {
            const QString shown = QStringLiteral("command %1").arg(QLatin1String(command));
            auto* action = Window->findChild<QAction*>(QLatin1String(command));
            if (!action || !action->isEnabled()) {
                Note(shown, {QStringLiteral("the DALI gateway page has no enabled command %1").arg(QLatin1String(command))});
                continue;
            }
            bool ran = false;
            Dialogs->Boxes.clear();
            Dialogs->RunDialog([&](QDialog& dialog) {
                ran = true;
                CheckDialog(dialog, QStringLiteral("%1, %2").arg(shown, dialog.objectName()));
                return int(QDialog::Rejected);
            });
            action->trigger();
            if (!ran) {
                QStringList boxes;
                for (const TMessageBoxRequest& box : Dialogs->Boxes)
                    boxes << box.Caption + ": " + box.Text;
                Note(shown, {QStringLiteral("showed no dialog %1").arg(boxes.join("; "))});
            }
        }
        Window->ProjectTree->Select(Window->ProjectTree->Root());
        Window->ProjectTree->NewProject();
    }

    void Note(const QString& shown, const QStringList& faults)
    {
        for (const QString& fault : faults)
            Faults << QStringLiteral("%1, %2: %3").arg(Where, shown, fault);
    }

    // The Add command on the selected node: an item for a converter, a lamp or device for a folder.
    void AddItem() { Window->RunCommand([this] { Window->actAddToProjectExecute(); }); }

    // Every node below `node`, each selected in turn; a folder that takes new items gets one.
    void CheckNodes(TTreeNode* node, const QString& shown)
    {
        for (int i = 0; i < node->Count(); ++i) {
            TTreeNode* child = node->Item(i);
            Window->ProjectTree->Select(child);
            if (child->Count() == 0 && ItemKindPage(child->Kind()) == TMainPage::Converter)
                AddItem();
            Window->ProjectTree->Select(child);
            const QString item = QStringLiteral("%1, item %2").arg(shown, child->Text());
            CheckWindow(item);
            // A lamp page shows the controls of the lamp's device type.
            if (auto* lamp = dynamic_cast<TDaliLamp*>(child->Object()))
                for (int deviceType : {1, 6, 8}) {
                    lamp->SetDeviceType(deviceType);
                    Window->ProjectTree->Select(node);
                    Window->ProjectTree->Select(child);
                    CheckWindow(QStringLiteral("%1 of device type %2").arg(item).arg(deviceType));
                }
            CheckNodes(child, shown);
        }
    }

    void CheckEveryModel()
    {
        std::set<int> typeCodes;
        for (const auto& items : {AddModelItems(), AddModelMenuEntries()})
            for (const TAddModelItem& item : items)
                if (TProjectTree::IsCreatable(item.TypeCode))
                    typeCodes.insert(item.TypeCode);
        Window->ProjectTree->Select(Window->ProjectTree->Root());
        CheckWindow(QStringLiteral("project page"));
        for (int typeCode : typeCodes) {
            const QString shown = QStringLiteral("model %1").arg(typeCode);
            TBaseConverter* converter = Window->ProjectTree->AddDevice(typeCode);
            Window->ProjectTree->Select(converter->GetTreeNode());
            CheckWindow(shown);
            // The converter's own item (meter, lamp, group), then every node below it.
            AddItem();
            CheckNodes(converter->GetTreeNode(), shown);
            Window->ProjectTree->Select(Window->ProjectTree->Root());
            Window->ProjectTree->NewProject();
        }
    }

    void CheckEveryDialog()
    {
        const std::vector<std::pair<QString, std::function<std::unique_ptr<QDialog>()>>> dialogs = {
            {"winChooseMan", [] { return std::make_unique<TwinChooseMan>(); }},
            {"winMBusDatabase", [] { return std::make_unique<TwinMBusDatabase>(); }},
            {"winMBusDatabase2020", [] { return std::make_unique<TwinMBusDatabase2020>(); }},
            {"winMBusDatapoint", [] { return std::make_unique<TwinMBusDatapoint>(); }},
            {"winMBusDatapoint2020", [] { return std::make_unique<TwinMBusDatapoint2020>(); }},
            {"winEibImport", [] { return std::make_unique<TwinEibImport>(); }},
        };
        for (const auto& [name, make] : dialogs) {
            std::unique_ptr<QDialog> dialog = make();
            CheckDialog(*dialog, name);
        }
    }

    std::unique_ptr<TScopedScreenRoom> Room;
    std::unique_ptr<TScriptedDialogs> Dialogs;
    std::unique_ptr<TwinMain> Window;
    QString Where;
    QSize Asked;
    QStringList Faults;
};

} // namespace

TEST_F(Layout, NoControlOverlapsOrIsCutOnAnyPageOrDialog)
{
    for (const TProgram& program : Programs) {
        TScopedEdition edition(program.Profile());
        for (const TWindowSize& size : WindowSizes) {
            ASSERT_NO_FATAL_FAILURE(Start(program, size));
            CheckEveryModel();
            CheckEveryDialog();
            CheckCommissioningDialogs(program);
        }
    }
    EXPECT_TRUE(Faults.isEmpty()) << Faults.size() << " faults:\n" << Faults.join('\n').toStdString();
}

// A list or grid that a page gives the rest of its room reaches down to the page's bottom edge, at
// every window size: the KNX Modbus-master poll list, the M-Bus gateway's test bench grid, the
// EIB gateway's history under its test bench.
TEST_F(Layout, ListsAndGridsFillTheRestOfTheirPage)
{
    const struct {
        int TypeCode;
        const char* Page;
        const char* Part;
    } cases[] = {{18, "tsKNX_MBMASTER", "_KNX_MBMASTERPollList"},
                 {117, "tsMBus", "MBusTestBench"},
                 {5, "tsEib", "EibHistoryGrid"}};
    for (const TWindowSize& size : WindowSizes) {
        ASSERT_NO_FATAL_FAILURE(Start(Programs[0], size));
        for (const auto& c : cases) {
            TBaseConverter* converter = Window->ProjectTree->AddDevice(c.TypeCode);
            Window->ProjectTree->Select(converter->GetTreeNode());
            LayoutFaults(*Window);   // settles the layouts
            auto* page = Window->findChild<QAbstractScrollArea*>(c.Page);
            auto* part = page ? page->findChild<QWidget*>(c.Part) : nullptr;
            ASSERT_TRUE(part && part->isVisible()) << c.Part;
            const int bottom = part->mapTo(page->viewport(), QPoint(0, part->height())).y();
            EXPECT_GE(bottom, page->viewport()->height() - 12)
                << Where.toStdString() << ": " << c.Part << " ends at " << bottom << " of " << page->viewport()->height();
        }
    }
}
