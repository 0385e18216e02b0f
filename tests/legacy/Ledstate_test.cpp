// The state lamps of the 12-input/8-relay module: colours as painted, geometry, rows.

#include "legacy/ui/Ledstate.h"
#include "platform/Exception.h"
#include "support/ExceptionOf.h"

#include <QFontMetrics>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The lamp painted alone on a transparent image.
QImage Painted(TLedState& led)
{
    // The format keeps an alpha channel, and the fill leaves every pixel at alpha 0, so a test can
    // tell a pixel the lamp painted from one it left alone.
    QImage image(led.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out DrawWindowBackground, which is among Qt's default
    // flags. With it the palette's window colour would cover the image and the alpha checks would
    // fail.
    led.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Finds the lamp through the same LedGeometry the geometry test pins down. The caption width is
// given as 0 because only the lamp's rectangle is read from the result.
QRgb LampCentre(TLedState& led)
{
    const TLedGeometry g = LedGeometry(led.width(), 0, QFontMetrics(led.font()).height());
    // Beside the glint, inside the lamp.
    const QPoint centre = g.Lamp.center().toPoint() + QPoint(2, 2);
    // The mask drops the alpha byte, so the result compares with plain 0xRRGGBB values. For width
    // 32 and font height 13 the lamp is centred on 16,28 and the pixel read is 18,30, on the far
    // side from the glint's start and end at 16,24 and 12,28.
    return Painted(led).pixel(centre) & 0xFFFFFF;
}

} // namespace

TEST(ZorvaLedState, PaintedColourFollowsStateAndGreyFlag)
{
    QWidget page;
    // The rows fix how state and grey work together: SetState also ends the grey a new lamp starts
    // with, and greying only hides the state, so a lamp set on and greyed comes back bright green
    // when the grey is lifted.
    const struct {
        const char* What;
        std::function<void(TLedState&)> Steps;
        QRgb Colour;
    } cases[] = {
        {"new", [](TLedState&) {}, 0x808080},
        {"set on", [](TLedState& l) { l.SetState(1); }, 0x00FF00},
        {"set off", [](TLedState& l) { l.SetState(0); }, 0x008000},
        {"any non-zero is lit", [](TLedState& l) { l.SetState(7); }, 0x00FF00},
        {"greyed after on", [](TLedState& l) { l.SetState(1); l.SetGreyed(1); }, 0x808080},
        {"ungreyed again", [](TLedState& l) { l.SetState(1); l.SetGreyed(1); l.SetGreyed(0); }, 0x00FF00},
        {"ungreyed without a state", [](TLedState& l) { l.SetGreyed(0); }, 0x008000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TLedState led(&page);
        // A fixed size makes the lamp independent of the width its caption would give it in the
        // current font.
        led.resize(32, 40);
        c.Steps(led);
        // The colour is checked twice, as the lamp reports it and as it lands in the image, so a
        // paint routine that ignored LampColour would be noticed.
        EXPECT_EQ(led.LampColour().rgb() & 0xFFFFFF, c.Colour);
        EXPECT_EQ(LampCentre(led), c.Colour);
    }
}

TEST(ZorvaLedState, NewLampSizeDefaultsAndNoBackground)
{
    QWidget page;
    TLedState led(&page);
    const QFontMetrics metrics(led.font());
    EXPECT_EQ(led.Caption(), "Led");
    EXPECT_EQ(led.State(), 0);
    EXPECT_EQ(led.Greyed(), 1);
    // The 4 is the caption clip's margin of 2 on both sides. With a font 13 high the height is 39,
    // and the outer ring of the worked example ends at 38.
    EXPECT_EQ(led.size(), QSize(metrics.horizontalAdvance("Led") + 4, metrics.height() + 26));
    led.SetCaption("A very long caption");
    // A later caption leaves the size alone; a longer text is clipped instead.
    EXPECT_EQ(led.size(), QSize(metrics.horizontalAdvance("Led") + 4, metrics.height() + 26));
    const QImage image = Painted(led);
    // The bottom corners lie outside the round ring, so only a painted background could give them
    // any alpha.
    EXPECT_EQ(qAlpha(image.pixel(0, image.height() - 1)), 0);
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    // A hidden lamp draws nothing at all.
    led.hide();
    const QImage hidden = Painted(led);
    for (int y = 0; y < hidden.height(); ++y)
        for (int x = 0; x < hidden.width(); ++x)
            ASSERT_EQ(qAlpha(hidden.pixel(x, y)), 0) << x << "," << y;
}

TEST(ZorvaLedState, GeometryOfTheWorkedExampleAndAnOddWidth)
{
    // The arguments are the lamp's width, the caption's width and the font's height. The caption
    // starts at 16 - 7 / 2 = 13 in whole numbers, and the rings lie below the font's height.
    const TLedGeometry g = LedGeometry(32, 7, 13);
    EXPECT_EQ(g.CenterX, 16);
    EXPECT_EQ(g.CaptionClip, QRectF(2, 2, 28, 13));     // 2,2 to 30,15
    EXPECT_EQ(g.CaptionAt, QPoint(13, 2));
    EXPECT_EQ(g.InnerRing, QRectF(7, 19, 18, 18));      // 7,19 to 25,37
    EXPECT_EQ(g.OuterRing, QRectF(6, 18, 20, 20));      // 6,18 to 26,38
    EXPECT_EQ(g.Lamp, QRectF(9, 21, 14, 14));           // 9,21 to 23,35
    EXPECT_EQ(g.Glint, QRectF(12, 24, 8, 8));           // 12,24 to 20,32
    EXPECT_EQ(g.GlintFrom, QPoint(16, 24));
    EXPECT_EQ(g.GlintTo, QPoint(12, 28));
    // An odd width rounds the centre down, 33 / 2 = 16, and a caption 40 wide starts at 16 - 20 =
    // -4. The clip still takes the full width less 4, here 29.
    const TLedGeometry odd = LedGeometry(33, 40, 13);
    EXPECT_EQ(odd.CenterX, 16);
    EXPECT_EQ(odd.CaptionAt, QPoint(-4, 2));            // wider than the lamp: centred, clipped
    EXPECT_EQ(odd.CaptionClip, QRectF(2, 2, 29, 13));
}

// The caption's ink, by column, within the caption's band: a caption wider than the lamp shows
// its middle across the whole clip and nothing outside it; a short one stays centred.
TEST(ZorvaLedState, CaptionIsCentredAndClippedInsideTheEdges)
{
    QWidget page;
    const QFontMetrics metrics(page.font());
    const struct {
        const char* Caption;
        bool FillsTheClip;
    } cases[] = {{"MMMMMMMMMMMM", true}, {"12", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption);
        TLedState led(&page);
        led.resize(33, 40);
        led.SetCaption(c.Caption);
        const QImage image = Painted(led);
        // One flag per column: a column counts as inked as soon as one pixel of the band has
        // alpha.
        std::vector<bool> inked(size_t(image.width()), false);
        // The band must end above the outer ring, which starts 5 below the font's height in the
        // worked example; otherwise the ring's ink would pass for the caption's.
        for (int y = 0; y < metrics.height() + 2; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    inked[size_t(x)] = true;
        for (int x : {0, 1, image.width() - 2, image.width() - 1})
            EXPECT_FALSE(inked[size_t(x)]) << "outside the clip at " << x;
        const int cx = led.width() / 2;
        // Searches the half-open range from `from` up to but not including `to`, so inkIn(2, 5)
        // looks at columns 2, 3 and 4, the first three inside the clip.
        const auto inkIn = [&](int from, int to) { return std::find(inked.begin() + from, inked.begin() + to, true) != inked.begin() + to; };
        EXPECT_TRUE(inkIn(cx - 3, cx + 3)) << "nothing at the centre";
        EXPECT_EQ(inkIn(2, 5), c.FillsTheClip);
        EXPECT_EQ(inkIn(image.width() - 5, image.width() - 2), c.FillsTheClip);
    }
}

TEST(ZorvaLedState, RowsNumberTheirLampsAndRefuseOthers)
{
    QWidget page;
    // With a count of 0 the lamp loop is skipped, and both index checks below still have to
    // refuse.
    for (int count : {12, 8, 0}) {
        SCOPED_TRACE(count);
        TLedGroup row(&page, count);
        EXPECT_EQ(row.height(), 56);
        EXPECT_EQ(row.frameShape(), QFrame::NoFrame);
        ASSERT_EQ(row.Count(), count);
        for (int i = 0; i < count; ++i) {
            TLedState* led = row.GetLed(i);
            EXPECT_EQ(led->parentWidget(), &row);
            // Lamps stand 54 apart and are 32 wide, which leaves 22 between them; the margin of 8
            // above and below a lamp 40 high makes the row's height of 56.
            EXPECT_EQ(led->geometry(), QRect(8 + 54 * i, 8, 32, 40));
            EXPECT_EQ(led->Caption(), QString::number(i + 1));
            EXPECT_EQ(led->Greyed(), 1);
            // The page is never shown, so isVisible would be false here; isHidden asks only
            // whether the lamp itself is hidden.
            EXPECT_FALSE(led->isHidden());
        }
        EXPECT_EQ(ExceptionOf([&] { row.GetLed(count); }), QStringLiteral("List index out of bounds (%1)").arg(count));
        EXPECT_EQ(ExceptionOf([&] { row.GetLed(-1); }), "List index out of bounds (-1)");
    }
    TLedGroup twelve(&page, 12);
    // The last lamp starts at 8 + 54 * 11 = 602 and ends at 634. QRect::right() is the last column
    // inside, hence the + 1.
    EXPECT_EQ(twelve.GetLed(11)->geometry().right() + 1, 634);
}

// To look at the lamps: IO_PAGE_SHOTS=<folder> saves a row of each kind.
TEST(ZorvaLedState, Screenshots)
{
    const QByteArray folder = qgetenv("IO_PAGE_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP();
    QWidget page;
    page.resize(660, 130);
    TLedGroup inputs(&page, 12);
    inputs.setGeometry(0, 0, 660, 56);
    TLedGroup outputs(&page, 8);
    outputs.setGeometry(0, 64, 660, 56);
    for (int i = 0; i < 12; ++i)
        inputs.GetLed(i)->SetState(uint8_t(i % 3 == 0));
    for (int i = 0; i < 8; ++i) {
        // The state goes first, because SetState would lift a grey set before it. Lamp 5 has state
        // 1 and shows grey all the same.
        outputs.GetLed(i)->SetState(uint8_t(i % 2));
        outputs.GetLed(i)->SetGreyed(uint8_t(i == 5));
    }
    page.show();
    page.grab().save(QString::fromLocal8Bit(folder) + "/ZorvaLeds.png");
}
