#pragma once

// The older build's HELP buttons: one mechanism for every page that carries one (the rows of
// comm/Helptopics). A click logs the button's text for the selected converter, then, when the
// selection has the button's tree level and the converter's model has a topic, opens the
// topic's help page through the URL opener. A refused address is logged as "ERROR: ...".

class QPushButton;
class QWidget;
class TPageHost;
struct THelpButtonRow;

void RunHelpButton(TPageHost& host, const THelpButtonRow& row);

// The button "HELP" of the row, parented to parent; a click runs RunHelpButton in the host's
// command frame.
QPushButton* MakeHelpButton(TPageHost& host, const THelpButtonRow& row, QWidget* parent);
