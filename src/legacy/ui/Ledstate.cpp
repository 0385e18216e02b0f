#include "legacy/ui/Ledstate.h"

#include "comm/Ownedlist.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

namespace {

// Arcs in Qt's sixteenths of a degree, counter-clockwise from three o'clock.
constexpr int Deg = 16;
constexpr int UpperLeftHalfStart = 45 * Deg;    // from the top-right corner's direction
constexpr int LowerRightHalfStart = 225 * Deg;  // from the bottom-left corner's direction
constexpr int HalfSpan = 180 * Deg;
constexpr int GlintStart = 90 * Deg;            // the top point, round to the left point
constexpr int GlintSpan = 90 * Deg;

constexpr QRgb GreyLamp = 0x808080;
constexpr QRgb LitLamp = 0x00FF00;
constexpr QRgb DarkLamp = 0x008000;

// A box given by its edges, the right and bottom ones excluded.
QRectF Box(int left, int top, int right, int bottom) { return QRectF(left, top, right - left, bottom - top); }

constexpr int RowHeight = 56;
constexpr int RowLampLeft = 8;
constexpr int RowLampStep = 54;
constexpr int RowLampTop = 8;
constexpr int RowLampWidth = 32;
constexpr int RowLampHeight = 40;

} // namespace

TLedGeometry LedGeometry(int clientWidth, int textWidth, int textHeight)
{
    const int cx = clientWidth / 2;
    const int th = textHeight;
    TLedGeometry g;
    g.CenterX = cx;
    g.CaptionClip = Box(2, 2, clientWidth - 2, th + 2);
    g.CaptionAt = QPoint(cx - textWidth / 2, 2);
    g.InnerRing = Box(cx - 9, th + 6, cx + 9, th + 24);
    g.OuterRing = g.InnerRing.adjusted(-1, -1, 1, 1);
    g.Lamp = g.OuterRing.adjusted(3, 3, -3, -3);
    g.Glint = g.Lamp.adjusted(3, 3, -3, -3);
    const QRect glint = g.Glint.toRect();
    g.GlintFrom = QPoint(glint.left() + glint.width() / 2, glint.top());
    g.GlintTo = QPoint(glint.left(), glint.top() + glint.height() / 2);
    return g;
}

// ---- TLedState ----

TLedState::TLedState(QWidget* parent) : QWidget(parent)
{
    const QFontMetrics metrics(font());
    resize(metrics.horizontalAdvance(CaptionText) + 4, metrics.height() + 26);
}

void TLedState::SetState(uint8_t value)
{
    StateValue = value;
    GreyedValue = 0;
    update();
}

void TLedState::SetGreyed(uint8_t value)
{
    GreyedValue = value;
    update();
}

void TLedState::SetCaption(const QString& text)
{
    CaptionText = text;
    update();
}

QColor TLedState::LampColour() const
{
    if (GreyedValue)
        return QColor(GreyLamp);
    return QColor(StateValue ? LitLamp : DarkLamp);
}

// No background: the parent's shows around the drawing.
void TLedState::paintEvent(QPaintEvent*)
{
    if (isHidden())
        return;
    const QFontMetrics metrics(font());
    const TLedGeometry g = LedGeometry(width(), metrics.horizontalAdvance(CaptionText), metrics.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The caption runs its own width from its start (left of the lamp when it is wider than the
    // lamp); only the clip 2 pixels inside the edges cuts it, so its middle shows.
    painter.save();
    painter.setClipRect(g.CaptionClip);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QPointF(g.CaptionAt.x(), g.CaptionAt.y() + metrics.ascent()), CaptionText);
    painter.restore();

    auto ring = [&](const QRectF& box, int penWidth, QPalette::ColorRole upperLeft, QPalette::ColorRole lowerRight) {
        painter.setPen(QPen(palette().color(upperLeft), penWidth));
        painter.drawArc(box, UpperLeftHalfStart, HalfSpan);
        painter.setPen(QPen(palette().color(lowerRight), penWidth));
        painter.drawArc(box, LowerRightHalfStart, HalfSpan);
    };
    ring(g.InnerRing, 2, QPalette::Shadow, QPalette::Midlight);
    ring(g.OuterRing, 1, QPalette::Dark, QPalette::Light);

    painter.setBrush(LampColour());
    painter.setPen(QPen(palette().color(QPalette::Button), 1));
    painter.drawEllipse(g.Lamp);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawArc(g.Glint, GlintStart, GlintSpan);
}

// ---- TLedGroup ----

TLedGroup::TLedGroup(QWidget* parent, int count) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(RowHeight);
    for (int i = 0; i < count; ++i) {
        auto* led = new TLedState(this);
        led->setGeometry(RowLampLeft + RowLampStep * i, RowLampTop, RowLampWidth, RowLampHeight);
        led->SetCaption(QString::number(i + 1));
        led->show();
        Leds.push_back(led);
    }
}

TLedState* TLedGroup::GetLed(int index) const
{
    if (index < 0 || index >= Count())
        ThrowListIndexError(index);
    return Leds[size_t(index)];
}
