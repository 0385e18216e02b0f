#pragma once

// What a user sees broken on a shown window, found from the widgets' geometry: two visible
// controls drawn over each other, or an edit or a button drawn smaller than it needs (an edit a
// few pixels tall, a button whose caption is cut).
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

// The faults of `root` and every visible widget below it, in the state shown now.
QStringList LayoutFaults(QWidget& root);

// The same for every tab of every tab widget below `root` in turn (tabs of tabs included), each
// fault once; every tab widget is left on the tab it showed.
QStringList LayoutFaultsOfEveryTab(QWidget& root);

// The path of object names from `root` down to `widget`, as the faults name it.
QString WidgetPath(const QWidget& root, const QWidget& widget);
