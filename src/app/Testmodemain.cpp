// The main window's test mode, the CSV export of the test-bench grid and the print command of the
// project report.

#include "app/Main.h"

#include "app/Logging.h"
#include "app/Project.h"
#include "app/Projectreport.h"
#include "app/Projectreportpreview.h"
#include "catalogue/Reconst.h"
#include "app/Testmode.h"
#include "comm/Baseconverter.h"
#include "comm/ui/Familypage.h"
#include "comm/ui/Frametestbench.h"
#include "knx/ui/Eibpage.h"
#include "platform/Exception.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QTimer>
#include <QToolBar>

#include <span>

namespace {

// Commands that would talk to an M-Bus gateway held open by test mode, by the names of their
// actions: the window's and its family pages' (a page's command not built yet is skipped).
constexpr const char* MBusLockedActions[] = {
    "actTestConnection", "actConverterDownload", "actMBusScan",     "actMBusScanSerial",
    "actSaveCSV",        "actMBUSEraseCfg",      "actMBUSAppReset", "actEibImport",
};
constexpr const char* MBusLevelActions[] = {"actMBUSActivateLEVEL", "actMBUSDeactivateLEVEL"};
constexpr const char* Dali2LockedActions[] = {"actTestConnection", "actConverterDownload"};

void EnableActions(TwinMain& w, std::span<const char* const> names, bool enabled)
{
    for (const char* name : names)
        if (auto* action = w.findChild<QAction*>(QLatin1String(name)))
            action->setEnabled(enabled);
}

// The converter to leave test mode on: the one it was entered on while the project still holds
// it, else the selected one (the selection may already have moved to the project node).
TBaseConverter* ConverterInTest(const TwinMain& w)
{
    const TProjectTree& tree = *w.ProjectTree;
    for (int i = 0; w.TestModeConverter && i < tree.GetConverterCount(); ++i)
        if (tree.GetConverter(i) == w.TestModeConverter)
            return w.TestModeConverter;
    return tree.IsConverterSelected() ? tree.GetSelectedConverter() : nullptr;
}

} // namespace

void TwinMain::BuildTestMode()
{
    actConverterTest->setStatusTip(QStringLiteral("activate the testing mode"));
    actConverterTest->setToolTip(QStringLiteral("activate the testing mode"));
    // The handler decides from the state before the click, as a direct call sees it.
    connect(actConverterTest, &QAction::triggered, this, [this](bool checked) {
        actConverterTest->setChecked(!checked);
        RunCommand([this] { actConverterTestExecute(); });
    });

    // The converter page's tool bar shows it when that page is built.
    actSaveCSV = AddAction(QStringLiteral("actSaveCSV"), QStringLiteral("Save CSV"), QLatin1String(CsvSaveDialogTitle));
    connect(actSaveCSV, &QAction::triggered, this, [this] { RunCommand([this] { actSaveCSVExecute(); }); });
    connect(actPrintProjectReport, &QAction::triggered, this,
            [this] { RunCommand([this] { actPrintProjectReportExecute(); }); });
}

void TwinMain::actConverterTestExecute()
{
    UserActionActive = false;
    const bool on = actConverterTest->isChecked();
    TBaseConverter* converter = on ? ConverterInTest(*this) : SelectedConverter();
    if (!converter) {
        // Its converter is gone from the project: only the window's side is left to end.
        if (on) {
            actConverterTest->setChecked(false);
            TestBenchTimer->stop();
            TestModeConverter = nullptr;
            ShowStatus(nullptr, QLatin1String(TestModeLeavingText), 0);
        }
        return;
    }
    const int type = converter->GetTypeCode();
    // Entering test mode: a failure leaves it again (by running this command once more), shows
    // the error and logs it.
    auto enter = [&](const std::function<void()>& steps) {
        try {
            steps();
            return true;
        } catch (const std::exception& error) {
            actConverterTestExecute();
            const auto* own = dynamic_cast<const Exception*>(&error);
            ShowErrorBox(this, own ? own->Message() : QString::fromUtf8(error.what()), LoadResString(SError));
            if (Logging)
                Logging->LogError(converter, error);
            return false;
        }
    };

    switch (TestModeGroupOf(type)) {
    case TTestModeGroup::None:
        return;
    case TTestModeGroup::MBus: {
        const bool write = TestModeWriteFlag(type);
        if (!CurrentTestBench)
            throw Exception(QLatin1String(NoTestBenchText));
        if (on) {
            actConverterTest->setChecked(false);
            TestModeConverter = nullptr;
            EnableActions(*this, MBusLockedActions, true);
            EnableActions(*this, MBusLevelActions, write);
            CurrentTestBench->SetTestMode(write);
            converter->Close();
            TestBenchTimer->stop();
            ShowStatus(converter, QLatin1String(TestModeLeavingText), 0);
        } else {
            actConverterTest->setChecked(true);
            TestModeConverter = converter;
            EnableActions(*this, MBusLockedActions, false);
            EnableActions(*this, MBusLevelActions, false);
            CurrentTestBench->SetTestMode(true);
            if (!enter([&] {
                    converter->Open(false);
                    ShowStatus(converter, QLatin1String(TestModeVerifyingText), 500);
                    converter->VerifyConfig();
                    ShowStatus(converter, QLatin1String(TestModeStartedText), 1000);
                    TestBenchTimerTimer();
                }))
                return;
        }
        break;
    }
    case TTestModeGroup::Dali2:
        if (on) {
            actConverterTest->setChecked(false);
            TestModeConverter = nullptr;
            EnableActions(*this, Dali2LockedActions, true);
            converter->Close();
            TestBenchTimer->stop();
            ShowStatus(converter, QLatin1String(TestModeLeavingText), 0);
        } else {
            actConverterTest->setChecked(true);
            TestModeConverter = converter;
            EnableActions(*this, Dali2LockedActions, false);
            if (!enter([&] {
                    ShowStatus(converter, QLatin1String(TestModeStartedText), 1000);
                    TestBenchTimerTimer();
                }))
                return;
        }
        break;
    case TTestModeGroup::Page:
        // Each refresh routine opens and closes the converter itself.
        if (on) {
            actConverterTest->setChecked(false);
            TestModeConverter = nullptr;
            TestBenchTimer->stop();
            ShowStatus(converter, QLatin1String(TestModeLeavingText), 0);
        } else {
            actConverterTest->setChecked(true);
            TestModeConverter = converter;
            ShowStatus(converter, QLatin1String(TestModeStartedText), 1000);
            TestBenchTimerTimer();
        }
        return;
    }
    ShowConverterInfo(converter);
}

void TwinMain::TestBenchTimerTimer()
{
    // A running command has the converter: this tick is skipped, the next one polls.
    if (Busy)
        return;
    TestBenchTimer->stop();
    SetBusy(true);
    try {
        TBaseConverter* converter = SelectedConverter();
        TfrmTestBench* bench = CurrentTestBench;
        const int type = converter->GetTypeCode();
        if (PollsTestBenchFrame(type)) {
            if (!bench) {
                SetBusy(false);
                actConverterTest->trigger();
                throw Exception(QLatin1String(NoTestBenchTimerText));
            }
            bench->Poll();
            if (IsEibTestBenchType(type))
                if (auto* eib = dynamic_cast<TEibPage*>(FamilyPageOf(*converter)))
                    eib->ReadEibHistory(*converter);
        }
        if (TConverterFamilyPage* page = FamilyPageOf(*converter))
            page->RefreshValues(*converter);
        ShowConverterInfo(converter);
    } catch (...) {
        // The poll ends here: the timer stays off until test mode is entered again.
        SetBusy(false);
        throw;
    }
    SetBusy(false);
    TestBenchTimer->start();
}

void TwinMain::actSaveCSVExecute()
{
    if (!CurrentTestBench)
        return;
    const QString fileName = AskCsvFileName(this);
    if (fileName.isEmpty())
        return;
    TBaseConverter* converter = SelectedConverter();
    const QChar separator = CsvSeparatorFor(converter ? converter->GetTypeCode() : -1);
    if (!SaveValueGridCsv(CurrentTestBench->Grid(), fileName, separator))
        ShowCsvSaveErrorBox(this, fileName);
}

void TwinMain::actPrintProjectReportExecute()
{
    ShowStatus(nullptr, QString(), 0);
    if (Logging)
        Logging->Log(nullptr, QStringLiteral("Printing project report"));
    TProjectReport report;
    report.Build(*ProjectTree, ApplicationTitle());
    ShowProjectReportPreview(this, report);
}
