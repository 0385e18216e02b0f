#include "platform/ui/Standardicons.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// The pictures the program asks for; an icon made on first use must draw what the style draws.
constexpr QStyle::StandardPixmap Used[] = {
    QStyle::SP_ComputerIcon,       QStyle::SP_DialogHelpButton,        QStyle::SP_DialogOpenButton,
    QStyle::SP_DialogSaveButton,   QStyle::SP_DialogYesButton,         QStyle::SP_DirHomeIcon,
    QStyle::SP_DirIcon,            QStyle::SP_DriveFDIcon,             QStyle::SP_DriveNetIcon,
    QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogInfoView,
    QStyle::SP_FileDialogNewFolder, QStyle::SP_FileIcon,              QStyle::SP_TrashIcon,
};

} // namespace

TEST(StandardIcons, DrawWhatTheStyleDrawsAndAreNeverNull)
{
    for (QStyle::StandardPixmap which : Used) {
        SCOPED_TRACE(int(which));
        const QIcon style = QApplication::style()->standardIcon(which);
        // The icon answers "not null" without decoding; that holds only while the style has it.
        ASSERT_FALSE(style.isNull());
        const QIcon ours = StandardIcon(which);
        EXPECT_FALSE(ours.isNull());
        for (int size : {16, 32}) {
            EXPECT_EQ(ours.actualSize(QSize(size, size)), style.actualSize(QSize(size, size)));
            EXPECT_EQ(ours.pixmap(size).toImage(), style.pixmap(size).toImage());
        }
        EXPECT_EQ(StandardIcon(which).cacheKey(), ours.cacheKey());
    }
}

// The icons read only the pictures up to the size they draw; Qt scales, picks and makes the other
// looks itself, so every size, look, state and pixel ratio must still come out as the style's.
TEST(StandardIcons, EverySizeLookAndStateDrawsAsTheStyleDoes)
{
    const QSize sizes[] = {{12, 12}, {16, 16}, {20, 20}, {22, 22}, {24, 24}, {32, 32}, {40, 20},
                           {48, 48}, {64, 64}, {128, 128}, {200, 200}};
    for (QStyle::StandardPixmap which : Used) {
        // The yes button's pictures are not the sizes their names give: Qt's own icon answers a size
        // differently once it has read one, so two of them agree only on the same history. The
        // program's is the style's own icon, as before.
        if (which == QStyle::SP_DialogYesButton)
            continue;
        SCOPED_TRACE(int(which));
        const QIcon style = QApplication::style()->standardIcon(which);
        for (const qreal scale : {1.0, 2.0}) {
            for (const QSize& size : sizes) {
                for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
                    for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
                        SCOPED_TRACE(QStringLiteral("%1x%2 at %3, look %4, state %5")
                                         .arg(size.width()).arg(size.height()).arg(scale).arg(int(mode)).arg(int(state))
                                         .toStdString());
                        const QIcon ours = StandardIcon(which);
                        EXPECT_EQ(ours.pixmap(size, scale, mode, state).toImage(),
                                  style.pixmap(size, scale, mode, state).toImage());
                        EXPECT_EQ(ours.actualSize(size, mode, state), style.actualSize(size, mode, state));
                    }
                }
            }
        }
        // Painted into a picture, as item views and menus draw them.
        for (const QSize& size : sizes) {
            QImage a(size + QSize(4, 4), QImage::Format_ARGB32_Premultiplied);
            QImage b = a;
            a.fill(Qt::transparent);
            b.fill(Qt::transparent);
            {
                QPainter pa(&a);
                StandardIcon(which).paint(&pa, QRect(QPoint(2, 2), size));
                QPainter pb(&b);
                style.paint(&pb, QRect(QPoint(2, 2), size));
            }
            EXPECT_EQ(a, b) << size.width() << "x" << size.height();
        }
    }
}
