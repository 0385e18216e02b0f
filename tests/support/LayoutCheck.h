#pragma once

// What a user sees broken on a shown window, found from the widgets' geometry: two visible
// controls drawn over each other; an edit or a button drawn smaller than it needs (an edit a
// few pixels tall, a button whose caption is cut); a list, tab widget or group shown with no
// room to draw in; a control or label past the right edge of what holds it; a tool bar that
// hides commands behind its » button. And on a page (a scroll area that lays its content out to
// its width: the main window's pages, a dialog's content): no sideways scrolling; a list or grid
// that is the lowest thing on the page and may grow reaches the page's foot; the page's HELP
// button (not one inside a group) lies in the upper third of the page.
//
//   window.show();  ...  const QStringList faults = LayoutFaults(window);
//   EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
//
// Each fault is one line that begins with the path of object names (class names where a widget
// has none) from the widget checked down to the control, so a list of known faults can be told
// by page. Pending layout requests are carried out first.

#include <QString>
#include <QStringList>

class QWidget;

// The faults of `root` and every visible widget below it, in the state shown now; a root that is
// not shown is a fault of its own.
QStringList LayoutFaults(QWidget& root);

// The same for every tab of every tab widget below `root` in turn (tabs of tabs included), each
// fault once; every tab widget is left on the tab it showed.
QStringList LayoutFaultsOfEveryTab(QWidget& root);

// The path of object names from `root` down to `widget`, as the faults name it.
QString WidgetPath(const QWidget& root, const QWidget& widget);
