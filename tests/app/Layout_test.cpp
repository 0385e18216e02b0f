// Every page and dialog of both programs, shown as a user sees it at the window sizes a user has:
// no two controls drawn over each other, no edit or button drawn smaller than it needs. One check
// over all of them (tests/support/LayoutCheck) instead of one test per control.

#include "app/Addmodel.h"
#include "app/Main.h"
#include "app/Project.h"
#include "comm/Baseconverter.h"
#include "dali/Daliconverter.h"
#include "dali/ui/Editdaligroups.h"
#include "dali/ui/Initdalilamps.h"
#include "dali/ui/Initdalilamps24.h"
#include "dali/ui/Reorderdalilamps.h"
#include "knx/ui/Eibimportdialog.h"
#include "mbus/ui/Chooseman.h"
#include "mbus/ui/Mbusdatabase.h"
#include "mbus/ui/Mbusdatabase2020.h"
#include "mbus/ui/Mbusdatapoint.h"
#include "mbus/ui/Mbusdatapoint2020.h"
#include "platform/Edition.h"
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

namespace {

struct TWindowSize {
    int Width;
    int Height;
};
constexpr TWindowSize WindowSizes[] = {{1280, 800}, {1600, 1000}};

struct TProgram {
    const char* Name;
    const TEditionProfile& (*Profile)();
};
const TProgram Programs[] = {{"Brimlet2025", &Edition2025}, {"Brimlet2020", &Edition2020}};

class Layout : public TTemporaryProgramRun {
protected:
    void TearDown() override
    {
        Window.reset();
        Dialogs.reset();
        StopProgram();
    }

    void Start(const TProgram& program, const TWindowSize& size)
    {
        Window.reset();
        Dialogs.reset();
        StopProgram();
        ASSERT_NO_FATAL_FAILURE(StartProgram(program.Name));
        Dialogs = std::make_unique<TScriptedDialogs>();
        Window = std::make_unique<TwinMain>(QStringList{});
        Asked = QSize(size.Width, size.Height);
        Window->resize(Asked);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Where = QStringLiteral("%1 at %2x%3").arg(QLatin1String(program.Name)).arg(size.Width).arg(size.Height);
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

    void CheckDialog(QDialog& dialog, const QString& shown)
    {
        // show() lays the dialog out; the DALI gateway dialogs, with no gateway to open, go again
        // as soon as events run, so the check comes first.
        dialog.show();
        Note(shown, LayoutFaultsOfEveryTab(dialog));
        if (QTest::qWaitForWindowExposed(&dialog))
            Picture(dialog, shown);
        else if (dialog.isVisible())
            ADD_FAILURE() << shown.toStdString() << " was not shown";
        dialog.hide();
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
            {"winInitDaliLamp", [] { return std::make_unique<TwinInitDaliLamp>(); }},
            {"winInitDaliLamp24", [] { return std::make_unique<TwinInitDaliLamp24>(); }},
            {"winReorderDaliLamps", [] { return std::make_unique<TwinReorderDaliLamps>(); }},
            {"winEditDaliGroups", [this] { return std::make_unique<TwinEditDaliGroups>(*Window); }},
        };
        for (const auto& [name, make] : dialogs) {
            std::unique_ptr<QDialog> dialog = make();
            CheckDialog(*dialog, name);
        }
    }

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
        }
    }
    EXPECT_TRUE(Faults.isEmpty()) << Faults.size() << " faults:\n" << Faults.join('\n').toStdString();
}

// A list or grid that a page gives the rest of its room reaches down to the page's bottom edge, at
// both window sizes: the KNX Modbus-master poll list, the M-Bus gateway's test bench grid, the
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
