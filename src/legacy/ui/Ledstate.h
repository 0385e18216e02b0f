#pragma once

// The state lamps of the 12-input/8-relay module's pages: a round lamp under a short caption,
// lit, dark or grey, in a sunken two-ring bezel with a white glint; and a borderless row of
// numbered lamps.

#include <QFrame>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

// Where a lamp draws, as a function of its client width and its caption's measured size. Boxes
// run from their left/top edge up to, but not including, their right/bottom edge.
struct TLedGeometry {
    int CenterX;
    QRectF CaptionClip;
    QPoint CaptionAt;     // top-left of the caption text
    QRectF InnerRing;     // 18 x 18, pen 2
    QRectF OuterRing;     // 20 x 20, pen 1
    QRectF Lamp;          // 14 x 14
    QRectF Glint;         // 8 x 8; the upper-left quarter of its ellipse is drawn
    QPoint GlintFrom;     // the glint's top point
    QPoint GlintTo;       // ... and its left point
};
TLedGeometry LedGeometry(int clientWidth, int textWidth, int textHeight);

class TLedState : public QWidget {
public:
    explicit TLedState(QWidget* parent);

    // Each only stores and schedules a repaint: several changes in one handler paint once.
    void SetState(uint8_t value);     // 0 dark, anything else lit; clears the grey flag
    void SetGreyed(uint8_t value);    // non-zero paints grey whatever the state
    void SetCaption(const QString& text);

    uint8_t State() const { return StateValue; }
    uint8_t Greyed() const { return GreyedValue; }
    const QString& Caption() const { return CaptionText; }
    // The lamp's colour as it paints now.
    QColor LampColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint8_t StateValue = 0;
    uint8_t GreyedValue = 1;
    QString CaptionText = QStringLiteral("Led");
};

// A row of `count` lamps captioned "1".."count", 56 pixels high, without border; the caller
// places and sizes it.
class TLedGroup : public QFrame {
public:
    TLedGroup(QWidget* parent, int count);

    int Count() const { return int(Leds.size()); }
    // Raises "List index out of bounds (<index>)" outside the row.
    TLedState* GetLed(int index) const;

private:
    std::vector<TLedState*> Leds;   // children of the row
};
