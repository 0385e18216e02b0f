#include "app/Program.h"

#include "app/Logging.h"
#include "app/Main.h"
#include "app/Startup.h"
#include "app/Tcpupdate.h"
#include "dali/Daliconverter.h"
#include "mbus/Mbuslibraryread.h"
#include "mbus/Mbusparser.h"
#include "mbus/ui/Mbusdatabase.h"
#include "mbus/ui/Mbusdatabase2020.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Startupheap.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Fontpreload.h"
#include "platform/ui/Imageformats.h"
#include "platform/ui/Keptdialogs.h"

#include <QApplication>
#include <QProgressBar>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

// No exception may cross the event loop: one that a handler let through is shown like any
// unhandled error, and the program goes on.
class TBrimletApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            ShowUnhandledError(e);
        } catch (...) {
            ShowUnhandledError(QString());
        }
        return false;
    }
};

void SetSplash(TwinStartup& splash, const TStartupSteps& steps, const QString* status, int gauge)
{
    if (status)
        splash.labStatus->setText(*status);
    if (gauge >= 0)
        splash.ProgressBar->setValue(gauge);
    splash.Refresh();
    if (steps.OnSplashRefresh)
        steps.OnSplashRefresh(splash.labStatus->text(), splash.ProgressBar->value(), splash.ProgressBar->maximum());
}

// What reading the meter libraries skipped: every line into the log, and one warning for all.
void ReportLibraryProblems(TLogging& log, QWidget* parent, const QStringList& problems)
{
    if (problems.isEmpty())
        return;
    for (const QString& problem : problems)
        log.LogText(nullptr, QStringLiteral("Meter library"), problem);
    constexpr int Shown = 5;
    QString text = QStringLiteral("Parts of the meter library could not be read and were skipped:\n\n")
                   + QStringList(problems.mid(0, Shown)).join(u'\n');
    if (problems.size() > Shown)
        text += QStringLiteral("\n... and %1 more.").arg(problems.size() - Shown);
    text += QStringLiteral("\n\nThe application log lists them all.");
    ShowMessageBox(parent, {text, QStringLiteral("M-Bus meter library"), TMsgIcon::Warning});
}

// The libraries' dialogs with their files, as start-up reads them ahead.
struct TLibraryDialog {
    const TMBusLibraryFiles& Files;
    TwinMBusDatabase* (*Window)();
};
const TLibraryDialog LibraryDialogs[] = {
    {OlderLibraryFiles, [] { return MBusDatabaseWindow(); }},
    {Library2020Files, []() -> TwinMBusDatabase* { return MBusDatabase2020Window(); }},
};

// The meter libraries are read on threads of their own once the window shows. As each read ends,
// its dialog is made with it on this thread in a pass of the event loop of its own (a dialog
// asked for earlier waits for its read instead), and when no read is pending any more, what the
// reads skipped is reported.
void ReadLibrariesAhead(QWidget* window)
{
    auto reported = std::make_shared<bool>(false);
    for (const TLibraryDialog& dialog : LibraryDialogs) {
        if (&dialog.Files == &Library2020Files && !Edition().HasMBus2020Models)
            continue;
        StartLibraryRead(dialog.Files, [window, &dialog, reported] {
            QMetaObject::invokeMethod(
                window,
                [window, &dialog, reported] {
                    dialog.Window();
                    for (const TLibraryDialog& other : LibraryDialogs)
                        if (LibraryReadPending(other.Files))
                            return;
                    if (std::exchange(*reported, true))
                        return;
                    QStringList problems;
                    for (const TLibraryDialog& each : LibraryDialogs)
                        if (TwinMBusDatabase* library = each.Window())
                            problems += library->Problems();
                    ReportLibraryProblems(*TLogging::Instance(), window, problems);
                },
                Qt::QueuedConnection);
        });
    }
}

// Waits for the reads still running and drops them.
void EndLibraryReads()
{
    for (const TLibraryDialog& dialog : LibraryDialogs)
        TakeLibraryRead(dialog.Files);
}

} // namespace

// The start-up's web-update run: the update shows its status and transfer on the splash window
// of the moment and asks its questions over it.
bool WebUpdateRun(const QString& serverPath)
{
    TWebUpdateUi ui;
    if (TwinStartup* splash = winStartup) {
        const QPointer<TwinStartup> window(splash);
        ui.SetStatus = [window](const QString& text) {
            if (window) {
                window->labStatus->setText(text);
                window->repaint();
            }
        };
        ui.SetGauge = [window](qint64 position, qint64 maximum) {
            if (!window)
                return;
            // The gauge counts in int: a file beyond its range is shown in KiB.
            const int shift = maximum > std::numeric_limits<int>::max() ? 10 : 0;
            window->ProgressBar->setMaximum(maximum < 0 ? 0 : int(maximum >> shift));
            window->ProgressBar->setValue(int(position >> shift));
        };
        ui.Refresh = [window] {
            if (window)
                window->Refresh();
        };
        ui.Ask = [window](const QString& caption, const QString& text) {
            return ShowMessageBox(window, {text, caption, TMsgIcon::Question, TMsgButtons::YesNo,
                                           TMsgResult::Yes})
                   == TMsgResult::Yes;
        };
    }
    return WebUpdateRun(serverPath, ui);
}

int RunStartup(const QStringList& arguments, const TStartupSteps& steps)
{
    TLogging* log = TLogging::Instance();
    std::unique_ptr<TwinStartup> splash;
    std::unique_ptr<TwinMain> window;
    // The dialog windows are made when first used and then live as long as the application (the
    // main window's commands use them); the meter libraries' are asked for once the main window
    // shows.
    TKeptDialogs keptDialogs;
    auto fail = [&](const QString& message) {
        log = TLogging::Instance();
        log->LogText(nullptr, QStringLiteral("ERROR"), message);
        winStartup = nullptr;
        splash.reset();
        ShowUnhandledError(message);
        return 0;
    };
    // However start-up ends, no library read is left running to report to a window that is gone.
    struct TReadsEnd {
        ~TReadsEnd() { EndLibraryReads(); }
    };
    try {
        const TReadsEnd readsEnd;
        CreateTableClipboards();   // before any window
        LoadImageFormatsAhead();   // while the font configuration is still being read
        WaitForFontPreload();      // the splash is the first text
        splash = std::make_unique<TwinStartup>();
        winStartup = splash.get();
        splash->ProgressBar->setMaximum(100);
        splash->ProgressBar->setVisible(true);
        splash->show();
        SetSplash(*splash, steps, nullptr, -1);

        const QString checking = QStringLiteral("Checking for Updates...");
        SetSplash(*splash, steps, &checking, 25);
        if (steps.WebUpdateRun && steps.WebUpdateRun(QString::fromLatin1(UpdateServerPaths[0]))) {
            winStartup = nullptr;
            return 0;
        }
        SetSplash(*splash, steps, nullptr, 50);
        if (steps.WebUpdateRun && steps.WebUpdateRun(QString::fromLatin1(UpdateServerPaths[1]))) {
            winStartup = nullptr;
            return 0;
        }
        SetSplash(*splash, steps, nullptr, 75);
        const QString loading = QStringLiteral("Loading user interface...");
        SetSplash(*splash, steps, &loading, -1);

        SetApplicationTitle(QStringLiteral("TULK'S Brimlet"));
        window = std::make_unique<TwinMain>(arguments);

        SetSplash(*splash, steps, nullptr, 100);
        winStartup = nullptr;
        splash.reset();

        window->show();
        // The meter libraries read their files once the window has painted itself, and what they
        // skipped is reported then: the user sees the window without waiting for the files.
        window->AfterFirstPaint([parent = window.get()] {
            EndStartupHeap();
            ReadLibrariesAhead(parent);
        });
        const int result = steps.MessageLoop ? steps.MessageLoop(*window) : QApplication::exec();
        // A read still running ends before the window it reports to.
        EndLibraryReads();
        // A meter whose write failed during the run gets a last write while the window can still
        // tell when that fails too.
        for (TwinMBusDatabase* library : {winMBusDatabase, static_cast<TwinMBusDatabase*>(winMBusDatabase2020)})
            if (library && !library->PendingMeters.empty())
                library->SaveToFile();
        window.reset();   // the ordered shut-down
        keptDialogs.Close();
        return result;
    } catch (const std::exception& e) {
        window.reset();
        keptDialogs.Close();
        return fail(ExceptionText(e));
    } catch (...) {
        window.reset();
        keptDialogs.Close();
        return fail(QString());
    }
}

void BindDaliCatalogueErrors()
{
    TDaliConverter::OnCatalogueError = [](const QString& text) {
        ShowErrorBox(QApplication::activeWindow(), text, QStringLiteral("ERROR"));
    };
}

void BeginProgram(const TEditionProfile& edition)
{
    FixEdition(edition);
    BeginStartupHeap();
    StartFontPreload();
}

int RunBrimlet(const TEditionProfile& edition, int argc, char** argv)
{
    BeginProgram(edition);
    TLogging::Instance();   // before anything else: start-up failures are logged
    TBrimletApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(edition.ProgramName));
    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();

    TStartupSteps steps;
    steps.WebUpdateRun = [](const QString& serverPath) { return WebUpdateRun(serverPath); };
    // Start-up check for scripts and tests: no web update (it may wait for a server), report the
    // shown window and leave.
    if (qEnvironmentVariableIsSet("BRIMLET_SMOKE")) {
        steps.WebUpdateRun = nullptr;
        steps.MessageLoop = [&app](TwinMain& window) {
            QTimer::singleShot(0, &app, [&] {
                std::printf("%s %s\n", window.isVisible() ? "shown" : "hidden", qPrintable(window.windowTitle()));
                std::fflush(stdout);
                app.quit();
            });
            return QApplication::exec();
        };
    }
    BindDaliCatalogueErrors();
    MBusParserUnitInit();
    const int result = RunStartup(arguments, steps);
    MBusParserUnitFinal();
    return result;
}
