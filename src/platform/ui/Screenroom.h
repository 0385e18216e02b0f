#pragma once

// Dialogs laid out for a large screen, shown on a small one: a dialog never reaches past the
// room the screen leaves for windows (the screen without its task bars), with its title bar
// included. Where that room is smaller than the dialog's designed size, the dialog takes the
// room and its content scrolls.

#include <QRect>

#include <optional>

class QDialog;
class QWidget;

// The room for windows on the screen where `widget` shows (its parent's screen for a dialog
// with a parent); an empty rectangle when there is no screen.
QRect ScreenRoom(const QWidget& widget);

// While it lives, every window gets `room` instead of its screen's (tests give the program a
// screen of the size they check at).
class TScopedScreenRoom {
public:
    explicit TScopedScreenRoom(const QRect& room);
    ~TScopedScreenRoom();
    TScopedScreenRoom(const TScopedScreenRoom&) = delete;
    TScopedScreenRoom& operator=(const TScopedScreenRoom&) = delete;

private:
    std::optional<QRect> Previous;
};

// The height of the title bar and frame above and below a window: as the window system frames
// the window once it was shown, and at least three lines of the window's font (a title bar and
// the frame's edges as desktops draw them).
int WindowFrameHeight(const QWidget& window);

// Puts the dialog's content (its layout, complete when this is called) into a scroll area and,
// every time the dialog is shown, gives it its designed size (the size it was given, else the
// size its content asks for) bounded by the screen's room: the content scrolls where the room
// is smaller. Once the user has resized the dialog, his size stands for the designed one at its
// next shows.
void KeepDialogWithinScreen(QDialog& dialog);
