// The M-Bus gateways' family page, offscreen: its value grid outside and inside test mode.

#include "comm/ui/Frametestbench.h"
#include "mbus/Mbusconverter.h"
#include "mbus/ui/Mbuspage.h"
#include "support/RecordingPageHost.h"

#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A newer gateway of 16 meters of 4 values: more rows and columns than the page shows.
std::unique_ptr<TMBusConverter> FullGateway()
{
    auto mbus = std::make_unique<TMBusConverter>(121);
    for (int m = 0; m < 16; ++m) {
        TMBusMeter* meter = mbus->Meters.AddMeter(nullptr, uint8_t(m + 1));
        for (int v = 0; v < 4; ++v)
            meter->Datapoints.AddDatapoint(int16_t(v))->Caption = QStringLiteral("Value %1").arg(v);
    }
    return mbus;
}

// Where a column lies in the grid's viewport, from its left edge.
bool ColumnShown(const QTableWidget& grid, int column)
{
    const int left = grid.columnViewportPosition(column);
    return left >= 0 && left + grid.columnWidth(column) <= grid.viewport()->width();
}

bool RowShown(const QTableWidget& grid, int row)
{
    const int top = grid.rowViewportPosition(row);
    return top >= 0 && top + grid.rowHeight(row) <= grid.viewport()->height();
}

// Clicks the bar's arrow at its far end until it goes no further, as a user would.
void ScrollToTheEnd(QScrollBar& bar)
{
    const QPoint end = bar.orientation() == Qt::Horizontal ? QPoint(bar.width() - 4, bar.height() / 2)
                                                           : QPoint(bar.width() / 2, bar.height() - 4);
    for (int i = 0; i <= bar.maximum() && bar.value() < bar.maximum(); ++i)
        QTest::mouseClick(&bar, Qt::LeftButton, {}, end);
}

} // namespace

// Outside test mode the grid takes no input, but bars of the page stand in for its own: every
// column (the meter's name last) and every row can be scrolled to. In test mode the grid's own
// bars serve again.
TEST(MBusPageValueGrid, EveryColumnAndRowCanBeScrolledToOutsideTestMode)
{
    TRecordingPageHost host;
    const std::unique_ptr<TMBusConverter> mbus = FullGateway();
    host.Selected = mbus.get();
    TMBusPage page(host, nullptr);
    // The page's size in the program's window at 1280x800.
    page.resize(985, 780);
    TfrmTestBench& bench = *page.MBusTestBench;
    bench.SetConverter(mbus.get());
    bench.SetupValueGrid();
    bench.SetTestMode(false);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QTableWidget& grid = *bench.ValueGrid;
    ASSERT_EQ(grid.horizontalHeaderItem(7)->text(), "Meter name");
    ASSERT_FALSE(ColumnShown(grid, 7));
    ASSERT_FALSE(RowShown(grid, grid.rowCount() - 1));
    EXPECT_FALSE(grid.isEnabled()) << "outside test mode the grid takes no input";

    auto* across = page.findChild<QScrollBar*>(QStringLiteral("GridScrollAcross"));
    auto* down = page.findChild<QScrollBar*>(QStringLiteral("GridScrollDown"));
    ASSERT_TRUE(across && down);
    for (QScrollBar* bar : {across, down}) {
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(bar->isEnabled());
        EXPECT_GT(bar->maximum(), 0);
    }
    EXPECT_FALSE(grid.horizontalScrollBar()->isVisible()) << "one bar shows, not two";
    ScrollToTheEnd(*across);
    EXPECT_TRUE(ColumnShown(grid, 7));
    ScrollToTheEnd(*down);
    EXPECT_TRUE(RowShown(grid, grid.rowCount() - 1));

    bench.SetTestMode(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(across->isVisible());
    EXPECT_FALSE(down->isVisible());
    EXPECT_TRUE(grid.horizontalScrollBar()->isVisible());
    EXPECT_EQ(grid.horizontalScrollBar()->value(), grid.horizontalScrollBar()->maximum()) << "where it was scrolled to";
}
