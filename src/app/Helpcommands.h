#pragma once

// The main window's help as far as its build has one of its own (the older build's HELP buttons
// and help command): the shell hands its window and each page to the build's parts.

class TFamilyPage;
class TwinMain;

// Once, at the end of the main window's construction.
void InstallHelp(TwinMain& window);
// Once for each page of the window, as it is built (and the pages inside it).
void InstallPageHelp(TwinMain& window, TFamilyPage& page);
