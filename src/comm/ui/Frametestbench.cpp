#include "comm/ui/Frametestbench.h"

#include "catalogue/Modelcatalogue.h"
#include "catalogue/Reconst.h"
#include "comm/Baseconverter.h"
#include "comm/Valuedatatype.h"
#include "platform/Edition.h"
#include "platform/ui/Plainlabel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <span>

namespace {

constexpr int DefaultColumns = 5;
constexpr int DefaultColumnWidth = 200;
constexpr int RowHeight = 17;
constexpr int ValueColumn = 4;
// The newer M-Bus models' grid: meter header data and values side by side.
constexpr std::array<int, 8> NewerMBusWidths = {100, 130, 90, 400, 120, 200, 250, 200};
// The older build's five columns: register, data type, content, data source, current value.
constexpr std::array<int, 5> OlderWidths = {100, 150, 200, 200, 200};

bool IsNewerMBus(int typeCode) { return ModelCatalogue::Entry(typeCode).IsNewerMBus(); }
// The M-Bus models write every value as one plain register, whatever the grid's type column says.
bool WritesPlainRegisters(int typeCode) { return ModelCatalogue::Entry(typeCode).IsMBus(); }

Qt::Alignment ViewAlignment(TStringGrid::TAlign align)
{
    switch (align) {
    case TStringGrid::TAlign::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TStringGrid::TAlign::Center:
        return Qt::AlignCenter;
    case TStringGrid::TAlign::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

void SetColumns(TStringGrid& grid, std::span<const int> widths)
{
    grid.SetColCount(int(widths.size()));
    for (int col = 0; col < int(widths.size()); ++col)
        grid.SetColWidth(col, widths[size_t(col)]);
}

void SetDefaultColumns(TStringGrid& grid)
{
    static constexpr std::array<int, DefaultColumns> widths = {DefaultColumnWidth, DefaultColumnWidth, DefaultColumnWidth,
                                                              DefaultColumnWidth, DefaultColumnWidth};
    SetColumns(grid, widths);
}

} // namespace

TfrmTestBench::TfrmTestBench(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frmTestBench"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    WriteContainer = new QWidget(this);
    WriteContainer->setObjectName(QStringLiteral("WriteContainer"));
    auto* writeLayout = new QHBoxLayout(WriteContainer);
    writeLayout->setContentsMargins(4, 4, 4, 4);
    labWriteValue = new QLabel(QStringLiteral("New value:"), WriteContainer);
    labWriteValue->setObjectName(QStringLiteral("labWriteValue"));
    txtNewValue = new QLineEdit(WriteContainer);
    txtNewValue->setObjectName(QStringLiteral("txtNewValue"));
    btnWriteValue = new QPushButton(QStringLiteral("Write!"), WriteContainer);
    btnWriteValue->setObjectName(QStringLiteral("btnWriteValue"));
    writeLayout->addWidget(labWriteValue);
    writeLayout->addWidget(txtNewValue, 1);
    writeLayout->addWidget(btnWriteValue);
    layout->addWidget(WriteContainer);

    ValueGrid = new QTableWidget(this);
    ValueGrid->setObjectName(QStringLiteral("ValueGrid"));
    ValueGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ValueGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ValueGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ValueGrid->verticalHeader()->setVisible(false);
    ValueGrid->verticalHeader()->setDefaultSectionSize(RowHeight);
    ValueGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Outside test mode the grid takes no input, but it still shows the registers as a list the
    // user reads: it is drawn as when it is enabled, not greyed out.
    QPalette palette = ValueGrid->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        palette.setColor(QPalette::Disabled, QPalette::ColorRole(role),
                         palette.color(QPalette::Active, QPalette::ColorRole(role)));
    ValueGrid->setPalette(palette);
    ValueGrid->setEnabled(false);
    ValueGrid->setVisible(false);
    layout->addWidget(ValueGrid, 1);

    connect(ValueGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int, int) { ValueGridSelectCell(col, row); });
    connect(btnWriteValue, &QPushButton::clicked, this, [this] { btnWriteValueClick(); });

    SetDefaultColumns(Values);
    Values.SetFixedRows(1);
    SetTestMode(false);
    ShowGrid();
}

void TfrmTestBench::SetConverter(TBaseConverter* converter) { Converter = converter; }

void TfrmTestBench::SetupValueGrid()
{
    if (!Converter)
        return;
    const bool olderGrid = Edition().TestBenchOlderGrid;
    if (IsNewerMBus(Converter->GetTypeCode()))
        SetColumns(Values, NewerMBusWidths);
    else if (olderGrid)
        SetColumns(Values, OlderWidths);
    else
        SetDefaultColumns(Values);
    ValueGrid->setVisible(true);
    // The older build keeps a spare row under the registers.
    Values.SetRowCount(std::max(Converter->GetRegisterCount() + (olderGrid ? 2 : 1), 2));
    Values.SetFixedRows(1);
    Converter->SetupValueGrid(Values, true);
    if (Values.ColCount() == DefaultColumns) {
        for (int row = 0; row < Values.RowCount(); ++row)
            Values.SetCell(ValueColumn, row, QString());
        Values.SetCell(ValueColumn, 0, LoadResString(SCurrentValue));
        // The older build right-aligns the current values.
        if (Edition().TestBenchRightAlignsColumn4)
            Values.SetColAlign(ValueColumn, TStringGrid::TAlign::Right);
    }
    ShowGrid();
}

void TfrmTestBench::Poll()
{
    ValueGrid->setVisible(true);
    if (Converter)
        Converter->ReadValues(Values);
    ShowGrid();
}

void TfrmTestBench::SetTestMode(bool on)
{
    ValueGrid->setEnabled(on);
    WriteContainer->setEnabled(false);
    WriteContainer->setVisible(false);
}

void TfrmTestBench::ValueGridSelectCell(int, int row)
{
    if (row < 0)
        return;
    txtNewValue->setText(Values.Cell(ValueColumn, row + Values.FixedRows()));
}

void TfrmTestBench::btnWriteValueClick()
{
    if (!Converter)
        return;
    const int row = ValueGrid->currentRow() + Values.FixedRows();
    if (row < Values.FixedRows() || row >= Values.RowCount())
        return;
    const QString type = WritesPlainRegisters(Converter->GetTypeCode())
                             ? ModbusDataTypeText(dtUInt16)
                             : Values.Cell(1, row);
    Converter->WriteRegisterValue(type, Values.Cell(0, row), txtNewValue->text());
}

void TfrmTestBench::ShowGrid()
{
    // The header row of the texts is the view's header; the other rows are its rows.
    const int fixed = std::max(Values.FixedRows(), 0);
    ValueGrid->setColumnCount(Values.ColCount());
    ValueGrid->setRowCount(std::max(Values.RowCount() - fixed, 0));
    QStringList headers;
    for (int col = 0; col < Values.ColCount(); ++col) {
        headers.append(fixed > 0 ? Values.Cell(col, 0) : QString());
        const int width = Values.ColWidth(col);
        if (width > 0)
            ValueGrid->setColumnWidth(col, width);
    }
    ValueGrid->setHorizontalHeaderLabels(headers);
    // The header cell follows its column's alignment (the older build's right-aligned values).
    for (int col = 0; col < Values.ColCount(); ++col)
        if (QTableWidgetItem* head = ValueGrid->horizontalHeaderItem(col))
            head->setTextAlignment(ViewAlignment(Values.ColAlign(col)));
    for (int row = fixed; row < Values.RowCount(); ++row)
        for (int col = 0; col < Values.ColCount(); ++col) {
            QTableWidgetItem* item = ValueGrid->item(row - fixed, col);
            if (!item) {
                item = new QTableWidgetItem;
                ValueGrid->setItem(row - fixed, col, item);
            }
            // A cell shows its text on one line, as the tree shows a name: the data source column
            // names a meter or group, whose name may have been pasted with a line break.
            item->setText(OneLineText(Values.Cell(col, row)));
            item->setTextAlignment(ViewAlignment(Values.ColAlign(col)));
        }
}
