#include "platform/ui/Standardicons.h"

#include <QApplication>
#include <QImage>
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
