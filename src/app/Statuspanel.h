#pragma once

// Panel 1 of the main window's status bar: text over a progress bar whose colours swap where the
// bar ends.

#include <QString>
#include <QWidget>

class TStatusProgressPanel : public QWidget {
public:
    explicit TStatusProgressPanel(QWidget* parent);

    void SetStatus(const QString& text, int tag);
    const QString& GetText() const { return Text; }
    int GetTag() const { return Tag; }

    // Width of the filled part: panel width x tag / 1000, truncated.
    static int FilledWidth(int width, int tag) { return width * tag / 1000; }

protected:
    void resizeEvent(QResizeEvent*) override { Elide(); }
    void paintEvent(QPaintEvent*) override;

private:
    // A text longer than the panel loses its middle, so that its end (which tells how to cancel)
    // still shows; the whole text is the panel's tool tip then.
    void Elide();

    QString Text;
    QString Shown;
    int Tag = 0;
};
