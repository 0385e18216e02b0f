#pragma once

// The older build's help: a HELP button on each page of the help table, the project page's
// explanation of the port scan beside its HELP button, and the project tool bar's help command.

class TwinMain;

// Reads the "[Help]" settings and puts the buttons and the command in place; nothing in a build
// without help buttons. Called once, at the end of the main window's construction.
void InstallHelp(TwinMain& window);
