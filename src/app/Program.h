#pragma once

#include "app/Tcpupdate.h"

#include <QString>
#include <QStringList>
#include <functional>

struct TEditionProfile;
class TwinMain;

// The whole program behind each of the two thin mains: fixes the edition, then starts up.
int RunBrimlet(const TEditionProfile& edition, int argc, char** argv);
// What the program does first, before its application object: fixes the edition, keeps the
// start-up heap and starts reading the font configuration on a thread of its own.
void BeginProgram(const TEditionProfile& edition);
// Faults of the DALI-2 device catalogue, read by every new DALI gateway, go to an error box
// "ERROR" (plain text).
void BindDaliCatalogueErrors();

// Start-up after the application object exists: splash window, web update at 25 % and 50 %,
// main window at 75 %, splash gone at 100 %, message loop. The steps the start-up calls outside
// itself come in here, so tests can watch and replace them.
struct TStartupSteps {
    // One web-update run against a server path; true when it fetched an update, which ends the
    // program. Unset: no web update.
    std::function<bool(const QString& serverPath)> WebUpdateRun;
    // The message loop; unset: QApplication::exec.
    std::function<int(TwinMain& window)> MessageLoop;
    // Called after every splash refresh with the status text and gauge position (for tests).
    std::function<void(const QString& status, int gauge, int gaugeMaximum)> OnSplashRefresh;
};
int RunStartup(const QStringList& arguments, const TStartupSteps& steps);

// The web-update run of the start-up, over the splash window (winStartup); the web update's
// own WebUpdateRun(serverPath, ui) does the work.
bool WebUpdateRun(const QString& serverPath);

// The two server paths of the web update, in the order the start-up asks them.
inline const char* const UpdateServerPaths[2] = {WebUpdatePathPrimary, WebUpdatePathSecondary};
