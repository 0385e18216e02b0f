// The meter libraries in the program: made at start-up (broken files do not stop it), and the
// add command of an M-Bus converter taking a meter from its group's library.

#include "app/Logging.h"
#include "app/Main.h"
#include "app/Program.h"
#include "app/Project.h"
#include "catalogue/Reconst.h"
#include "app/Settings.h"
#include "comm/ui/Familypage.h"
#include "comm/ui/Frametestbench.h"
#include "mbus/Mbusconverter.h"
#include "mbus/Mbuslibraryread.h"
#include "mbus/ui/Chooseman.h"
#include "mbus/ui/Mbusdatabase.h"
#include "mbus/ui/Mbusdatabase2020.h"
#include "platform/Programfolder.h"
#include "platform/Registry.h"
#include "platform/ui/Screenroom.h"
#include "support/ScriptedDialogs.h"
#include "support/ProgramRun.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

void WriteFile(const QString& path, const QString& xml)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(xml));
}

QString Library(const QString& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<database type=\"MBUS METERS\">" + body + "</database>";
}

QString Meter(const QString& caption, int values)
{
    QString xml = QStringLiteral("<meter caption=\"%1\" primary_adr=\"4\">").arg(caption);
    for (int i = 0; i < values; ++i)
        xml += QStringLiteral("<value index=\"%1\" caption=\"v%1\" exponent=\"0\" datatype=\"2\"/>").arg(i);
    return xml + "</meter>";
}

class MeterLibraries : public TTemporaryProgramRun {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram("Brimlet2025"));
    }
    void TearDown() override
    {
        Window.reset();
        Database2020.reset();
        ChooseMan.reset();
        Database.reset();
        StopProgram();
    }
    QString ProgramFile(const char* name) const { return Temp.filePath(QStringLiteral("prog/") + name); }

    // The windows as start-up makes them.
    void MakeWindows()
    {
        Window = std::make_unique<TwinMain>(QStringList{});
        Database = std::make_unique<TwinMBusDatabase>();
        winMBusDatabase = Database.get();
        ChooseMan = std::make_unique<TwinChooseMan>();
        winChooseMan = ChooseMan.get();
        Database2020 = std::make_unique<TwinMBusDatabase2020>();
        winMBusDatabase2020 = Database2020.get();
    }
    // Start-up reads the libraries on threads of their own once the main window has painted
    // itself, and makes each dialog when its read has ended: the event loop up to then, bounded
    // far beyond any read of these small files, so that a dialog never made fails the test with
    // its name instead of holding it.
    static void RunUntilLibrariesAreRead()
    {
        const bool made = QTest::qWaitFor([] { return winMBusDatabase && winMBusDatabase2020; }, 60000);
        EXPECT_TRUE(made) << "start-up never made the library dialog of"
                          << (winMBusDatabase ? "" : " the older M-Bus group (winMBusDatabase)")
                          << (winMBusDatabase2020 ? "" : " the newer M-Bus group (winMBusDatabase2020)");
    }
    QStringList LogSince(int mark) const
    {
        QStringList texts;
        const QStringList& lines = Window->Logging->Lines();
        for (int i = mark; i < lines.size(); ++i)
            texts << lines[i].mid(lines[i].indexOf(QStringLiteral("} - ")) + 4);
        return texts;
    }

    TScriptedDialogs Dialogs;
    std::unique_ptr<TwinMain> Window;
    std::unique_ptr<TwinMBusDatabase> Database;
    std::unique_ptr<TwinChooseMan> ChooseMan;
    std::unique_ptr<TwinMBusDatabase2020> Database2020;
};

// Broken library files at start-up: the program starts, the good meters load, the log names
// every skipped part, and one warning says so.
TEST_F(MeterLibraries, BrokenFilesAtStartUpGiveOneWarning)
{
    const QString good = "<manufacturer name=\"Good\">" + Meter("A", 2) + "</manufacturer>";
    WriteFile(ProgramFile("mbus_meters.bxl"),
              Library(good + "<manufacturer name=\"Bad\"><meter caption=\"x\" secondary_adr=\"1\"/>" + Meter("B", 1) +
                      "</manufacturer><manufacturer>" + Meter("lost", 1) + "</manufacturer>"));
    WriteFile(ProgramFile("mbus_meters2020.bxl"), "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]><database/>");
    WriteFile(Temp.filePath("user/mbus_meters_user2020.bxl"), Library(good + "<manufacturer name=\"Cut\">"));

    TStartupSteps hooks;
    int meters = -1, meters2020 = -1;
    QStringList logged;
    hooks.MessageLoop = [&](TwinMain& window) {
        EXPECT_TRUE(window.isVisible());
        RunUntilLibrariesAreRead();
        meters = winMBusDatabase ? winMBusDatabase->LibraryMeters.Count() : -1;
        meters2020 = winMBusDatabase2020 ? winMBusDatabase2020->LibraryMeters.Count() : -1;
        for (const QString& line : window.Logging->Lines())
            if (line.contains("Meter library: "))
                logged << line;
        return 0;
    };
    Dialogs.Answer(TMsgResult::Ok);
    EXPECT_EQ(RunStartup({}, hooks), 0);
    EXPECT_EQ(meters, 2);      // A and B
    EXPECT_EQ(meters2020, 1);  // A of the user's file
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Icon, TMsgIcon::Warning);
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "M-Bus meter library");
    EXPECT_TRUE(Dialogs.Boxes[0].Text.contains("mbus_meters.bxl, line 2: manufacturer \"Bad\", meter 1 was skipped"))
        << Dialogs.Boxes[0].Text.toStdString();
    ASSERT_EQ(logged.size(), 4) << logged.join('\n').toStdString();
    EXPECT_TRUE(logged[1].contains("a manufacturer without \"name\""));
    EXPECT_TRUE(logged[2].contains("mbus_meters2020.bxl: line 1"));
    EXPECT_TRUE(logged[2].contains("document type declarations are not accepted"));
    EXPECT_TRUE(logged[3].contains("mbus_meters_user2020.bxl"));
    // The dialogs are gone with the program.
    EXPECT_EQ(winMBusDatabase, nullptr);
    EXPECT_EQ(winMBusDatabase2020, nullptr);
    EXPECT_EQ(winChooseMan, nullptr);
}

TEST_F(MeterLibraries, GoodFilesStartWithoutAWord)
{
    WriteFile(ProgramFile("mbus_meters.bxl"), Library("<manufacturer name=\"Good\">" + Meter("A", 2) + "</manufacturer>"));
    TStartupSteps hooks;
    int meters = -1;
    hooks.MessageLoop = [&](TwinMain&) {
        RunUntilLibrariesAreRead();
        meters = winMBusDatabase ? winMBusDatabase->LibraryMeters.Count() : -1;
        return 0;
    };
    EXPECT_EQ(RunStartup({}, hooks), 0);
    EXPECT_EQ(meters, 1);
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

// A library dialog asked for while start-up reads the libraries waits for its read and holds the
// whole library; what the reads skipped is still reported once, when the last one has ended.
TEST_F(MeterLibraries, ADialogAskedForWhileTheLibraryIsReadHoldsItWhole)
{
    QString body;
    for (int i = 0; i < 200; ++i)
        body += Meter(QStringLiteral("M%1").arg(i), 3);
    WriteFile(ProgramFile("mbus_meters.bxl"), Library("<manufacturer name=\"Many\">" + body + "</manufacturer>"));
    WriteFile(ProgramFile("mbus_meters2020.bxl"), Library("<manufacturer>" + Meter("lost", 1) + "</manufacturer>"));
    TStartupSteps hooks;
    int meters = -1;
    hooks.MessageLoop = [&](TwinMain&) {
        EXPECT_TRUE(QTest::qWaitFor([] { return LibraryReadPending(OlderLibraryFiles); }, 60000))
            << "start-up never began to read the older group's library";
        TwinMBusDatabase* library = MBusDatabaseWindow();
        meters = library ? library->LibraryMeters.Count() : -1;
        RunUntilLibrariesAreRead();
        return 0;
    };
    Dialogs.Answer(TMsgResult::Ok);
    EXPECT_EQ(RunStartup({}, hooks), 0);
    EXPECT_EQ(meters, 200);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(Dialogs.Boxes[0].Text.contains("a manufacturer without \"name\" was skipped")) << Dialogs.Boxes[0].Text.toStdString();
}

// The add command on an M-Bus converter runs the library of the converter's group: OK adds the
// chosen meter with the checked datapoints, Cancel a new meter; both lay out the grid again.
TEST_F(MeterLibraries, AddToAnMBusConverterTakesAMeterFromItsGroupsLibrary)
{
    WriteFile(ProgramFile("mbus_meters.bxl"), Library("<manufacturer name=\"Old\">" + Meter("Older meter", 3) + "</manufacturer>"));
    WriteFile(ProgramFile("mbus_meters2020.bxl"), Library("<manufacturer name=\"New\">" + Meter("Newer meter", 3) + "</manufacturer>"));
    MakeWindows();
    struct TCase {
        int TypeCode;
        TwinMBusDatabase* Library;
        const char* Meter;
        bool GridShows; // the newer gateways' value grid has no rows of its own yet
    } cases[] = {{0, Database.get(), "Older meter", true}, {117, Database2020.get(), "Newer meter", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.TypeCode);
        auto* mbus = dynamic_cast<TMBusConverter*>(Window->ProjectTree->AddDevice(c.TypeCode));
        ASSERT_TRUE(mbus);
        Window->ProjectTree->Select(mbus->GetTreeNode());
        TfrmTestBench& bench = *Window->FamilyPage(TPageKind::MBus)->TestBench();
        ASSERT_EQ(bench.GetConverter(), mbus);
        const int mark = int(Window->Logging->Lines().size());

        bench.Grid().SetCell(4, 0, "stale");
        Dialogs.RunDialog([&](QDialog& dialog) {
            EXPECT_EQ(&dialog, c.Library);
            EXPECT_TRUE(c.Library->MeterTree->topLevelItem(0)->isExpanded());
            // A manufacturer makes its meters' rows when it is opened.
            QTreeWidgetItem* manufacturer = c.Library->MeterTree->topLevelItem(0)->child(0);
            manufacturer->setExpanded(true);
            c.Library->MeterTree->setCurrentItem(manufacturer->child(0));
            c.Library->ValueList->item(0, 0)->setCheckState(Qt::Unchecked);
            QTest::mouseClick(c.Library->btnOk, Qt::LeftButton);
            return dialog.result();
        });
        Window->actAddToProject->trigger();
        ASSERT_EQ(mbus->Meters.Count(), 1);
        const TMBusMeter& taken = *mbus->Meters.GetMeter(0);
        EXPECT_EQ(taken.Caption, c.Meter);
        EXPECT_EQ(taken.PrimaryAddress, 4);
        ASSERT_EQ(taken.Datapoints.Count(), 2);
        EXPECT_EQ(taken.Datapoints.GetDatapoint(0)->Caption, "v1");
        EXPECT_EQ(mbus->GetTreeNode()->Item(0)->Text(), c.Meter);
        if (c.GridShows) {
            EXPECT_EQ(bench.Grid().Cell(4, 0), LoadResString(SCurrentValue));  // laid out again

        bench.Grid().SetCell(4, 0, "stale");
        }
        Dialogs.RunDialog([&](QDialog& dialog) {
            QTest::mouseClick(c.Library->btnCancel, Qt::LeftButton);
            return dialog.result();
        });
        Window->actAddToProject->trigger();
        ASSERT_EQ(mbus->Meters.Count(), 2);
        EXPECT_EQ(mbus->Meters.GetMeter(1)->Caption, "Meter 2");
        EXPECT_EQ(mbus->Meters.GetMeter(1)->Datapoints.Count(), 0);
        if (c.GridShows) {
            EXPECT_EQ(bench.Grid().Cell(4, 0), LoadResString(SCurrentValue));  // laid out again
        EXPECT_EQ(LogSince(mark), (QStringList{"Adding m-bus meter from database", "Adding new m-bus meter"}));
        }
        EXPECT_EQ(Dialogs.Dialogs, (std::vector<QString>{c.Library->objectName(), c.Library->objectName()}));
        Dialogs.Dialogs.clear();
    }
}

// The library dialog is made once at start-up and shown at every add: the size the user gave it
// holds at its next shows, cut to the room of a smaller screen.
TEST_F(MeterLibraries, TheLibraryShownAgainKeepsTheSizeTheUserGaveIt)
{
    WriteFile(ProgramFile("mbus_meters.bxl"), Library("<manufacturer name=\"Old\">" + Meter("Older meter", 3) + "</manufacturer>"));
    MakeWindows();
    auto* mbus = dynamic_cast<TMBusConverter*>(Window->ProjectTree->AddDevice(0));
    ASSERT_TRUE(mbus);
    Window->ProjectTree->Select(mbus->GetTreeNode());
    TScopedScreenRoom large(QRect(0, 0, 1600, 960));
    // The dialog's own modal loop, as the user meets it: the size is set as it shows.
    const TDialogHook scripted = SetDialogHook(TDialogHook());
    // The add command with the library up: its size as shown, then the user's resize (if any) and Cancel.
    const auto shownByAdd = [&](const QSize& userSize) {
        QSize shown;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (!Database->isVisible())
                return;
            user.stop();
            shown = Database->size();
            if (userSize.isValid())
                Database->resize(userSize);
            QTest::mouseClick(Database->btnCancel, Qt::LeftButton);
        });
        user.start(10);
        Window->actAddToProject->trigger();
        EXPECT_FALSE(Database->isVisible());
        return shown;
    };
    EXPECT_EQ(shownByAdd(QSize(800, 600)), QSize(975, 697));
    EXPECT_EQ(shownByAdd(QSize()), QSize(800, 600));
    {
        TScopedScreenRoom small(QRect(0, 0, 1000, 560));
        const QSize shown = shownByAdd(QSize());
        EXPECT_EQ(shown, QSize(800, 560 - WindowFrameHeight(*Database)));
    }
    EXPECT_EQ(shownByAdd(QSize()), QSize(800, 600));
    SetDialogHook(scripted);
    EXPECT_EQ(mbus->Meters.Count(), 4); // Cancel adds a new meter each time
}

} // namespace
