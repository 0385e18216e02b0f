// A dialog laid out for a large screen, shown on screens of several sizes: it keeps its designed
// size where the room allows, takes the room (its title bar included) where not, and its content
// then scrolls instead of being cut.
#include "platform/ui/Screenroom.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A column of buttons 700 px high at the least, designed at 500 x 787.
class TTallDialog : public QDialog {
public:
    TTallDialog()
    {
        auto* layout = new QVBoxLayout(this);
        for (int i = 0; i < 10; ++i) {
            auto* button = new QPushButton(QStringLiteral("Button %1").arg(i), this);
            button->setMinimumHeight(70);
            layout->addWidget(button);
        }
        Last = qobject_cast<QPushButton*>(layout->itemAt(9)->widget());
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
        resize(500, 787);
        KeepDialogWithinScreen(*this);
    }
    QScrollArea* Scroller() const { return findChild<QScrollArea*>(); }
    QPushButton* Last = nullptr;
};

} // namespace

TEST(ScreenRoom, ADialogIsShownWithinTheRoomAndItsContentScrollsWhereItNeedsMore)
{
    const struct {
        QSize Room;
        QSize Shown;    // 0: the room's, less the frame (width) or the title bar (height)
        bool Scrolls;
    } cases[] = {
        {{1600, 960}, {500, 787}, false},  // room enough: as designed
        {{1280, 760}, {500, 0}, false},    // shorter than designed, still all of the content
        {{1100, 600}, {500, 0}, true},     // less than the content needs: it scrolls
        {{400, 600}, {0, 0}, true},        // narrower too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Room.width());
        TScopedScreenRoom room(QRect(QPoint(0, 0), c.Room));
        TTallDialog dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const int titleBar = WindowFrameHeight(dialog);
        EXPECT_GE(titleBar, 3 * dialog.fontMetrics().height());
        const int frameWidth = dialog.frameGeometry().width() - dialog.width();
        EXPECT_EQ(dialog.width(), c.Shown.width() ? c.Shown.width() : c.Room.width() - frameWidth);
        EXPECT_EQ(dialog.height(), c.Shown.height() ? c.Shown.height() : c.Room.height() - titleBar);
        EXPECT_LE(dialog.height() + titleBar, c.Room.height());
        ASSERT_NE(dialog.Scroller(), nullptr);
        EXPECT_EQ(dialog.Scroller()->verticalScrollBar()->isVisible(), c.Scrolls);
        EXPECT_EQ(dialog.Scroller()->horizontalScrollBar()->isVisible(), false);
        // The last button is there to be scrolled to, at its full height, never squeezed.
        EXPECT_GE(dialog.Last->height(), 70);
        EXPECT_TRUE(dialog.Last->isVisible());
    }
}

// A dialog kept for the program's run and shown again: the size the user gave it holds, cut to
// the room where the room is smaller; a size cut so is no choice of his and does not stay.
TEST(ScreenRoom, ADialogShownAgainKeepsTheSizeTheUserGaveIt)
{
    TScopedScreenRoom large(QRect(0, 0, 1600, 960));
    TTallDialog dialog;
    const auto showAndHide = [&dialog](const QSize& userSize = QSize()) {
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const QSize shown = dialog.size();
        if (userSize.isValid())
            dialog.resize(userSize);
        dialog.hide();
        return shown;
    };
    EXPECT_EQ(showAndHide(QSize(640, 740)), QSize(500, 787));
    EXPECT_EQ(showAndHide(), QSize(640, 740));
    EXPECT_EQ(showAndHide(), QSize(640, 740));
    {
        TScopedScreenRoom small(QRect(0, 0, 600, 500));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const int frameWidth = dialog.frameGeometry().width() - dialog.width();
        EXPECT_EQ(dialog.size(), QSize(std::min(640, 600 - frameWidth), 500 - WindowFrameHeight(dialog)));
        // The scroll bar comes with the layout's next pass.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.Scroller()->verticalScrollBar()->isVisible(); }, 5000));
        dialog.hide();
    }
    EXPECT_EQ(showAndHide(), QSize(640, 740));
}

TEST(ScreenRoom, WithoutAGivenRoomTheScreensRoomHolds)
{
    QDialog dialog;
    EXPECT_EQ(ScreenRoom(dialog), dialog.screen()->availableGeometry());
    {
        TScopedScreenRoom room(QRect(0, 0, 640, 480));
        EXPECT_EQ(ScreenRoom(dialog), QRect(0, 0, 640, 480));
    }
    EXPECT_EQ(ScreenRoom(dialog), dialog.screen()->availableGeometry());
}
