#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The splash window: an 800 x 600 borderless picture with the date label and a progress gauge;
// start-up shows it modeless while it works, the about command shows a new one modally with a
// Close button instead of the gauge.
class TwinStartup : public QDialog {
    Q_OBJECT
public:
    explicit TwinStartup(QWidget* owner = nullptr);

    // Update and repaint the window, then let the application process pending messages.
    void Refresh();
    void btnCloseClick();

    QLabel* Image1 = nullptr;       // the picture, stretched over the client area
    QLabel* Label1 = nullptr;       // "Version a.b.c.d" (outside the client area, as designed)
    QLabel* labStatus = nullptr;    // status text (outside the client area, as designed)
    QLabel* Label2 = nullptr;       // "June 2025"
    QProgressBar* ProgressBar = nullptr;
    QPushButton* btnClose = nullptr;
};

// The splash window of the moment (start-up or the last about box).
extern TwinStartup* winStartup;
