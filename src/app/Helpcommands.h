#pragma once

// The older build's help: a HELP button on each page of the help table, the project page's
// explanation of the port scan beside its HELP button, and the project tool bar's help command.

class TFamilyPage;
class TwinMain;

// Reads the "[Help]" settings and puts the project page's button and the command in place;
// nothing in a build without help buttons. Called once, at the end of the main window's
// construction.
void InstallHelp(TwinMain& window);
// Puts the buttons of a page (and of the pages inside it) in place; called once for each page of
// the window as it is built. Nothing in a build without help buttons.
void InstallPageHelp(TwinMain& window, TFamilyPage& page);
