// The main window's application-wide event filter: the mnemonics of tool-bar commands, the ESC
// key that raises the abort flag, and the exit handlers of the controls that run when the focus
// leaves them.

#include "app/Main.h"

#include <QActionEvent>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcutEvent>
#include <QToolBar>

bool TwinMain::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionChanged:
        // A tool button shows its action's icon text, which drops the caption's mnemonic: the
        // caption's own text keeps the underlined letter, and Alt with it runs the command, as
        // the caption promises. Every tool bar, also those pages build later.
        if (qobject_cast<QToolBar*>(watched)) {
            QAction* action = static_cast<QActionEvent*>(event)->action();
            if (action && action->iconText() != action->text()
                && !(QKeySequence::mnemonic(action->text()).isEmpty()
                     && QKeySequence::mnemonic(action->iconText()).isEmpty()))
                action->setIconText(action->text());
        }
        break;
    case QEvent::Shortcut: {
        // Captions of commands shown together may mark the same letter ("&Download config" and
        // "Choose &demo"): Alt with it runs the first of them, the one highest on the window
        // and then leftmost, instead of only moving between them.
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (shortcut->isAmbiguous() && widget && widget->window() == this)
            if (QAction* action = FirstToolBarCommand(shortcut->key())) {
                action->trigger();
                return true;
            }
        break;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // Key preview: ESC released in any control of this window.
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && widget && widget->window() == this)
            AbortRequested = true;
        break;
    }
    case QEvent::FocusOut: {
        // Leaving the control, not the window: switching to another window or opening a popup
        // keeps the focus where it is.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        if (ExitHandlers.contains(watched)) {
            auto handler = ExitHandlers.value(watched);
            RunCommand([&] {
                if (handler)
                    (this->*handler)(static_cast<QLineEdit*>(watched));
                else if (watched == cbLoadLastPrj)
                    SaveCommunicationSettings();
            });
        }
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

QAction* TwinMain::FirstToolBarCommand(const QKeySequence& mnemonic)
{
    QAction* first = nullptr;
    QPoint firstAt;
    for (QToolBar* bar : findChildren<QToolBar*>()) {
        if (!bar->isVisible())
            continue;
        for (QAction* action : bar->actions()) {
            QWidget* button = bar->widgetForAction(action);
            if (!button || !button->isVisible() || !action->isEnabled()
                || QKeySequence::mnemonic(action->text()) != mnemonic)
                continue;
            const QPoint at = button->mapTo(this, QPoint());
            if (!first || at.y() < firstAt.y() || (at.y() == firstAt.y() && at.x() < firstAt.x())) {
                first = action;
                firstAt = at;
            }
        }
    }
    return first;
}

void TwinMain::ConnectExitHandler(QLineEdit* edit, void (TwinMain::*handler)(QLineEdit*))
{
    ExitHandlers.insert(edit, handler);
}

