// The main window's application-wide event filter: the mnemonics of tool-bar commands, the ESC
// key that raises the abort flag, and the exit handlers of the controls that run when the focus
// leaves them.

#include "app/Main.h"

#include <QActionEvent>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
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
        // Nor a control whose page went away: a command showed another node's page (the user
        // who moves to another node leaves the control before the selection moves), and what
        // was typed was taken over before the command ran (TakeOverPendingEdit). Its handler
        // would act on the node selected now.
        if (auto* control = qobject_cast<QWidget*>(watched); control && !control->isVisibleTo(control->window()))
            break;
        if (ExitHandlers.contains(watched)) {
            auto handler = ExitHandlers.value(watched);
            RunCommand([&] { (this->*handler)(static_cast<QLineEdit*>(watched)); });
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

void TwinMain::TakeOverPendingEdit()
{
    QPointer<QWidget> field = QApplication::focusWidget();
    if (!field || field->window() != this || Busy)
        return;
    // An edit holds nothing to take over when nothing was typed since it was filled (which sets
    // its text) or last taken over. Any other control (a check list, a radio group) keeps no such
    // mark: it is left in any case, and its exit handler records what it shows.
    auto* edit = qobject_cast<QLineEdit*>(field.data());
    if (edit && !edit->isModified())
        return;
    // Every kind of exit handler runs as when the user leaves the field: the window's and the
    // pages' (focus-out events) and the project page's (focus changes), whichever the field has.
    field->clearFocus();
    if (!field)
        return;
    if (edit)
        edit->setModified(false);
    // The user types on where the field was left, if it is still on show.
    if (field->isVisible() && field->isEnabled())
        field->setFocus(Qt::OtherFocusReason);
}

void TwinMain::ConnectExitHandler(QLineEdit* edit, void (TwinMain::*handler)(QLineEdit*))
{
    ExitHandlers.insert(edit, handler);
}

