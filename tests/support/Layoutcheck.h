#pragma once

// Layout faults as a user sees them: visible widgets of one parent drawn over each other, and
// visible edits, buttons and the like squeezed below the height they need for their text.
// Pages of a stack (tabs) lie on top of each other by design; only the shown one is visible.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// One text per fault, naming the widgets by object name (or class) and their place.
inline QStringList LayoutFaults(const QWidget& root)
{
    QStringList faults;
    const auto name = [](const QWidget* w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    };
    const auto place = [](const QRect& r) {
        return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    const std::function<void(const QWidget&)> walk = [&](const QWidget& parent) {
        QList<const QWidget*> shown;
        for (const QObject* child : parent.children()) {
            const auto* w = qobject_cast<const QWidget*>(child);
            if (w && !w->isWindow() && w->isVisibleTo(&root) && !w->geometry().isEmpty())
                shown << w;
        }
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QWidget* w = shown[i];
            for (qsizetype j = i + 1; j < shown.size(); ++j)
                if (w->geometry().intersects(shown[j]->geometry()))
                    faults << QStringLiteral("%1 %2 overlaps %3 %4")
                                  .arg(name(w), place(w->geometry()), name(shown[j]), place(shown[j]->geometry()));
            const bool needsItsHeight = qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractButton*>(w)
                                        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
            if (needsItsHeight && w->height() < w->minimumSizeHint().height())
                faults << QStringLiteral("%1 %2 is below its height %3")
                              .arg(name(w), place(w->geometry()))
                              .arg(w->minimumSizeHint().height());
            walk(*w);
        }
    };
    walk(root);
    return faults;
}
