/*
 * Draws a status text over a progress bar. SetStatus and each resize work out the shortened text,
 * and paintEvent draws that stored result.
 */
#include "app/Statuspanel.h"

#include "platform/ui/Plainlabel.h"

#include <QPainter>

#include <algorithm>

TStatusProgressPanel::TStatusProgressPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatusPanel1"));
    setFixedWidth(500);
    setMinimumHeight(fontMetrics().height() + 4);
}

void TStatusProgressPanel::SetStatus(const QString& text, int tag)
{
    Text = text;
    Tag = tag;
    Elide();
}

void TStatusProgressPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    // At the fixed width of 500, a tag of 250 fills 500 * 250 / 1000 = 125 pixels.
    const int filled = FilledWidth(r.width(), Tag);
    const QPoint at(r.left() + 1, r.top() + 2 + fontMetrics().ascent());
    const QRect right(r.left() + filled, r.top(), r.width() - filled, r.height());
    const QRect left(r.left(), r.top(), filled, r.height());
    // The text is drawn twice at the same point under two adjoining clips, so a letter across the
    // bar's end changes colour within itself.
    p.setClipRect(right);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(at, Shown);
    if (filled > 0) {
        p.setClipRect(left);
        p.fillRect(left, QColor(0, 0, 128));   // navy
        p.setPen(Qt::white);
        p.drawText(at, Shown);
    }
}

void TStatusProgressPanel::Elide()
{
    // No bar is wider than a name's shown part, which is all that is measured of a long one.
    const QString start = ShownStart(Text, ShownMessageLength);
    // Keeps the width from going negative on a panel narrower than 2 pixels.
    Shown = fontMetrics().elidedText(start, Qt::ElideMiddle, std::max(0, width() - 2));
    setToolTip(Shown == Text ? QString() : ShownStart(Text, ShownTextLength * 4));
}
