// The wrapping command bar of the pages: at any width every command shows, inside the bar, with
// no overflow button; what does not fit a row goes to the next one.

#include "comm/ui/Commandkit.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct TBarWindow {
    TBarWindow()
    {
        auto* layout = new QVBoxLayout(&Window);
        Bar = AddCommandBar(&Window, QStringLiteral("KitBar"));
        for (int i = 0; i < 12; ++i) {
            Bar->addAction(QStringLiteral("Command number %1").arg(i + 1));
            if (i % 4 == 3)
                Bar->addSeparator();
        }
        layout->addWidget(Bar);
        layout->addStretch(1);
    }

    void ShowAt(int width)
    {
        Window.resize(width, 300);
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Every command's button shows whole inside the bar; returns how many rows they take.
    int CheckedRows()
    {
        QSet<int> rows;
        for (QAction* action : Bar->actions()) {
            QWidget* button = Bar->widgetForAction(action);
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QString name = action->text() + QStringLiteral(" at width %1").arg(Window.width());
            EXPECT_TRUE(button && button->isVisible()) << name.toStdString();
            if (!button)
                continue;
            EXPECT_TRUE(Bar->rect().contains(button->geometry())) << name.toStdString();
            EXPECT_GE(button->width(), button->sizeHint().width()) << name.toStdString();
            rows.insert(button->y());
        }
        auto* overflow = Bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(!overflow || !overflow->isVisible()) << "overflow button at width " << Window.width();
        EXPECT_LE(Bar->geometry().right(), Window.width()) << "bar past the window's edge";
        return int(rows.size());
    }

    QWidget Window;
    TCommandBar* Bar = nullptr;
};

TEST(CommandBar, WrapsToFurtherRowsInsteadOfAnOverflowButton)
{
    TBarWindow w;
    ASSERT_NO_FATAL_FAILURE(w.ShowAt(3000));
    EXPECT_EQ(w.CheckedRows(), 1);
    const int oneRow = w.Bar->height();

    // Narrower and narrower, then back: the bar's height follows its rows.
    int rowsBefore = 1;
    int heightBefore = oneRow;
    for (int width : {1100, 700, 400, 250}) {
        ASSERT_NO_FATAL_FAILURE(w.ShowAt(width));
        const int rows = w.CheckedRows();
        EXPECT_GT(rows, rowsBefore) << width;
        EXPECT_GT(w.Bar->height(), heightBefore) << width;
        rowsBefore = rows;
        heightBefore = w.Bar->height();
    }
    ASSERT_NO_FATAL_FAILURE(w.ShowAt(3000));
    EXPECT_EQ(w.CheckedRows(), 1);
    EXPECT_EQ(w.Bar->height(), oneRow);
}

TEST(CommandBar, KeepsItsRowsWhenACommandChangesOrHides)
{
    TBarWindow w;
    ASSERT_NO_FATAL_FAILURE(w.ShowAt(500));
    const int rows = w.CheckedRows();
    ASSERT_GT(rows, 1);
    // Busy mode disables every command: the tool bar lays itself out again.
    for (QAction* action : w.Bar->actions())
        action->setEnabled(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.CheckedRows(), rows);
    // A command that hides leaves no gap and takes no room.
    for (QAction* action : w.Bar->actions())
        if (!action->isSeparator())
            action->setVisible(action->text().endsWith(QLatin1Char('1')));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.CheckedRows(), 1);
}

} // namespace
