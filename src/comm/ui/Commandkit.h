#pragma once

// What the command handlers of the module pages share: the hold on the action flag, the popup
// command menus at the mouse cursor and the number entries.

#include <QString>
#include <QToolBar>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

// Holds the action flag (UserActionActive) raised for the whole of a command: its menu, its
// input boxes and its transfers. The test-mode refreshes pause meanwhile; the flag goes back to
// what it was on every way out (a dismissed menu, a refused entry, a failed open, an exception),
// so live values never stay frozen after a command.
class TUserActionHold {
public:
    TUserActionHold();
    ~TUserActionHold();
    TUserActionHold(const TUserActionHold&) = delete;
    TUserActionHold& operator=(const TUserActionHold&) = delete;

private:
    bool Previous;
};

// One entry of a command menu: caption and object name; entries are told apart by position. The
// caption "-" is a separator (it keeps its position).
struct TPopupItem {
    QString Caption;
    QString Name;
};

// A command menu, built anew for each use (menuName is its object name), shown at the mouse
// cursor. Returns the position of the chosen entry, nullopt when it was closed without a choice.
std::optional<int> PopupMenu(QWidget* parent, const QString& menuName, const std::vector<TPopupItem>& items);

// Tests answer the menus instead of a modal popup; an empty handler restores the real menus.
using TPopupMenuHook = std::function<std::optional<int>(const QString& menuName, const std::vector<TPopupItem>& items)>;
TPopupMenuHook SetPopupMenuHook(TPopupMenuHook handler);

// Asks for a whole number in an input box with an empty preset. Empty or cancelled: nullopt; a
// text that is not a number raises the conversion's exception (StrToInt), which the command
// frame shows; a number outside minimum..maximum is dropped silently (nullopt).
std::optional<int> AskInteger(QWidget* parent, const QString& caption, const QString& prompt, int minimum, int maximum);

// The command bar of a page: a tool bar whose commands wrap to a further row when the page is too
// narrow for them, so none hides behind an overflow button and none is cut at the page's edge.
// It stays a QToolBar with every command among its actions (a command's button is the bar's
// widgetForAction), so the window's mnemonics and busy mode treat it as any tool bar.
class TCommandBar : public QToolBar {
    Q_OBJECT
public:
    explicit TCommandBar(QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void actionEvent(QActionEvent* event) override;

private:
    // Places the buttons in rows as wide as `width` (when `place`); returns the bar's height.
    int Flow(int width, bool place) const;
    void Reflow();

    QSize ShownHint;
};

// A command bar named `name` on `parent` whose commands show their captions.
TCommandBar* AddCommandBar(QWidget* parent, const QString& name);
