#include "comm/ui/Commandkit.h"

#include "comm/ui/Useraction.h"
#include "platform/Numbertext.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace {

TPopupMenuHook& MenuHook()
{
    static TPopupMenuHook hook;
    return hook;
}

} // namespace

TUserActionHold::TUserActionHold() : Previous(UserActionActive) { UserActionActive = true; }

TUserActionHold::~TUserActionHold() { UserActionActive = Previous; }

std::optional<int> PopupMenu(QWidget* parent, const QString& menuName, const std::vector<TPopupItem>& items)
{
    if (MenuHook())
        return MenuHook()(menuName, items);
    QMenu menu(parent);
    menu.setObjectName(menuName);
    std::vector<QAction*> actions;
    for (const TPopupItem& item : items) {
        QAction* action = item.Caption == QLatin1String("-") ? menu.addSeparator() : menu.addAction(item.Caption);
        action->setObjectName(item.Name);
        actions.push_back(action);
    }
    QAction* chosen = menu.exec(QCursor::pos());
    for (size_t i = 0; i < actions.size(); ++i)
        if (actions[i] == chosen)
            return int(i);
    return std::nullopt;
}

TPopupMenuHook SetPopupMenuHook(TPopupMenuHook handler)
{
    TPopupMenuHook previous = std::move(MenuHook());
    MenuHook() = std::move(handler);
    return previous;
}

std::optional<int> AskInteger(QWidget* parent, const QString& caption, const QString& prompt, int minimum, int maximum)
{
    const QString text = InputBox(parent, caption, prompt, QString());
    if (text.isEmpty())
        return std::nullopt;
    const int value = StrToInt(text);
    if (value < minimum || value > maximum)
        return std::nullopt;
    return value;
}
