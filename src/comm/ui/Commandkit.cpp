#include "comm/ui/Commandkit.h"

#include "comm/ui/Useraction.h"
#include "platform/Numbertext.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QLayout>
#include <QMenu>

#include <algorithm>

namespace {

TPopupMenuHook& MenuHook()
{
    static TPopupMenuHook hook;
    return hook;
}

// Wide enough for any row of commands.
constexpr int RoomForOneRow = 1 << 20;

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

// ---- the wrapping command bar ------------------------------------------------------------------

TCommandBar::TCommandBar(QWidget* parent) : QToolBar(parent)
{
    setMovable(false);
    // The tool bar's own layout would put what does not fit one row behind its overflow button:
    // it keeps the buttons of the actions (widgetForAction), the bar places and shows them.
    layout()->setEnabled(false);
}

TCommandBar* AddCommandBar(QWidget* parent, const QString& name)
{
    auto* bar = new TCommandBar(parent);
    bar->setObjectName(name);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
}

int TCommandBar::Flow(int width, bool place) const
{
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    struct TItem {
        QWidget* Widget;
        QSize Size;
        bool Separator;
    };
    std::vector<TItem> items;
    int rowHeight = 0;
    for (QAction* action : actions()) {
        QWidget* widget = widgetForAction(action);
        if (!widget || !action->isVisible())
            continue;
        items.push_back({widget, widget->sizeHint(), action->isSeparator()});
        rowHeight = std::max(rowHeight, items.back().Size.height());
    }
    const int right = width - margins.right();
    int x = margins.left();
    int y = margins.top();
    bool rowEmpty = true;
    for (const TItem& item : items) {
        if (!rowEmpty && x + item.Size.width() > right) {
            x = margins.left();
            y += rowHeight + spacing;
            rowEmpty = true;
        }
        // A separator that would open a row separates nothing.
        const int itemWidth = item.Separator && rowEmpty ? 0 : item.Size.width();
        if (place) {
            item.Widget->setGeometry(x, y, itemWidth, rowHeight);
            item.Widget->show();
        }
        if (itemWidth > 0) {
            x += itemWidth + spacing;
            rowEmpty = item.Separator ? rowEmpty : false;
        }
    }
    return y + rowHeight + margins.bottom();
}

QSize TCommandBar::sizeHint() const
{
    // The width of one row; the height of the rows the bar's present width takes.
    int width = layout()->contentsMargins().left() + layout()->contentsMargins().right();
    for (QAction* action : actions())
        if (QWidget* button = widgetForAction(action); button && action->isVisible())
            width += button->sizeHint().width() + layout()->spacing();
    const int height = Flow(testAttribute(Qt::WA_Resized) ? this->width() : RoomForOneRow, false);
    return {width, height};
}

QSize TCommandBar::minimumSizeHint() const
{
    // As narrow as the widest button: the others go to further rows.
    int width = 0;
    for (QAction* action : actions())
        if (QWidget* button = widgetForAction(action); button && action->isVisible())
            width = std::max(width, button->sizeHint().width());
    const QMargins margins = layout()->contentsMargins();
    return {width + margins.left() + margins.right(), sizeHint().height()};
}

bool TCommandBar::event(QEvent* event)
{
    const bool handled = QToolBar::event(event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::Show:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        Reflow();
        break;
    default:
        break;
    }
    return handled;
}

void TCommandBar::actionEvent(QActionEvent* event)
{
    QToolBar::actionEvent(event);
    // A command added, gone, renamed, shown or hidden: its row and the rows after it change.
    Reflow();
}

void TCommandBar::Reflow()
{
    // A hidden command's button hides; the others show in their rows.
    for (QAction* action : actions())
        if (QWidget* button = widgetForAction(action); button && !action->isVisible())
            button->hide();
    Flow(width(), true);
    const QSize hint = sizeHint();
    if (hint != ShownHint) {
        ShownHint = hint;
        updateGeometry();
    }
}
