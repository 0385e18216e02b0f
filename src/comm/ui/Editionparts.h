#pragma once

// What a build has of its own beyond the shared program: families, and parts of the main window
// that the shell and the shared pages ask for here instead of naming them. The older build's main
// supplies its parts with its edition before anything runs; the current build supplies none. A
// part that was not supplied is null (an empty list), and the shell then shows nothing of it.

#include <span>

class QAction;
class QToolBar;
class QWidget;
class TFamilyPage;
class TIniFile;
class TPageHost;
struct TConverterFamily;
struct TEditionProfile;

// The main window as the build's help sees it when the window is complete.
struct THelpWindow {
    QWidget& Window;
    TPageHost& Host;
    const TIniFile* Settings;   // the program's ini file; null when it has none
    QToolBar* ProjectToolBar;
    QAction* SupportCommand;    // the project tool bar's last command
};

struct TEditionParts {
    // Families the build has besides the shared ones: the program makes their models exactly
    // when they are supplied here.
    std::span<const TConverterFamily* const> Families;
    // The page of a module's folder by the folder's place below the module; null for another place.
    TFamilyPage* (*CreateModuleFolderPage)(int folderIndex, TPageHost& host, QWidget* parent) = nullptr;
    // The DALI gateway page's test panel at the page's foot, and its reset on every show.
    QWidget* (*CreateDaliTestPanel)(TPageHost& host, QWidget* parent) = nullptr;
    void (*ResetDaliTestPanel)(QWidget& panel) = nullptr;
    // HELP: the window's part, once the window is complete, and a page's part as each page is
    // built.
    void (*InstallWindowHelp)(const THelpWindow& window) = nullptr;
    void (*InstallPageHelp)(TPageHost& host, TFamilyPage& page) = nullptr;
};

// The parts of an edition; a later call for the same edition replaces them.
void SupplyEditionParts(const TEditionProfile& edition, const TEditionParts& parts);
// The parts of the edition in force (Edition()); none when its program supplied none.
const TEditionParts& EditionParts();
