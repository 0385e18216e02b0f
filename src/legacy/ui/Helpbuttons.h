#pragma once

// The older build's help: a HELP button on each page of the help table, the project page's
// explanation of the port scan beside its HELP button, and the project tool bar's help command.
//
// One mechanism for every button (the rows of legacy/Helptopics): a click logs the button's text
// for the selected converter, then, when the selection has the button's tree level and the
// converter's model has a topic, opens the topic's help page through the URL opener. A refused
// address is logged as "ERROR: ...".

class QPushButton;
class QWidget;
class TFamilyPage;
class TPageHost;
struct THelpButtonRow;
struct THelpWindow;

void RunHelpButton(TPageHost& host, const THelpButtonRow& row);

// The button "HELP" of the row, parented to parent; a click runs RunHelpButton in the host's
// command frame.
QPushButton* MakeHelpButton(TPageHost& host, const THelpButtonRow& row, QWidget* parent);

// Reads the "[Help]" settings and puts the project page's button and the command in place.
// Once, when the main window is complete, in a build that supplies it as its part (Olderbuild).
void InstallWindowHelp(const THelpWindow& window);
// Puts the buttons of a page (and of the pages inside it) in place: at the right of the page's
// own help line, else at the top right of the page under its tool bar. Once for each page, as the
// window builds it, in a build that supplies it as its part.
void InstallPageHelp(TPageHost& host, TFamilyPage& page);
