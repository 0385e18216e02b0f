#include "comm/ui/Entrylist.h"

#include "comm/Baseconverter.h"
#include "comm/ui/Pagehost.h"

#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

TEntryList::TEntryList(QStringList headers, QObject* parent) : QAbstractTableModel(parent), Headers(std::move(headers)) {}

void TEntryList::Clear()
{
    beginResetModel();
    Rows.clear();
    endResetModel();
}

void TEntryList::AppendRow(const QStringList& texts)
{
    const int at = RowCount();
    beginInsertRows(QModelIndex(), at, at);
    Rows.push_back({texts, false});
    endInsertRows();
}

void TEntryList::SetRow(int row, const QStringList& texts)
{
    if (row < 0 || row >= RowCount())
        return;
    Rows[size_t(row)].Texts = texts;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TEntryList::SetCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= columnCount())
        return;
    QStringList& texts = Rows[size_t(row)].Texts;
    while (texts.size() <= column)
        texts << QString();
    texts[column] = text;
    emit dataChanged(index(row, column), index(row, column));
}

QString TEntryList::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount())
        return {};
    return Rows[size_t(row)].Texts.value(column);
}

QStringList TEntryList::Texts(int row) const { return row >= 0 && row < RowCount() ? Rows[size_t(row)].Texts : QStringList(); }

void TEntryList::RemoveRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    Rows.erase(Rows.begin() + row);
    endRemoveRows();
}

void TEntryList::SwapTexts(int a, int b)
{
    if (a == b || a < 0 || b < 0 || a >= RowCount() || b >= RowCount())
        return;
    std::swap(Rows[size_t(a)].Texts, Rows[size_t(b)].Texts);
    emit dataChanged(index(std::min(a, b), 0), index(std::max(a, b), columnCount() - 1));
}

void TEntryList::SetStripes()
{
    for (size_t i = 0; i < Rows.size(); ++i)
        Rows[i].Stripe = i % 2 == 0;
    if (!Rows.empty())
        emit dataChanged(index(0, 0), index(RowCount() - 1, columnCount() - 1));
}

bool TEntryList::Stripe(int row) const { return row >= 0 && row < RowCount() && Rows[size_t(row)].Stripe; }

int TEntryList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int TEntryList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(Headers.size()); }

QVariant TEntryList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= RowCount())
        return {};
    const TRow& row = Rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.Texts.value(index.column());
    case StripeRole:
        return row.Stripe;
    case Qt::FontRole: {
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::ForegroundRole:
        return row.Stripe ? QColor(Qt::blue) : QColor(Qt::black);
    default:
        return {};
    }
}

QVariant TEntryList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < Headers.size())
        return Headers.at(section);
    return {};
}

std::vector<int> SelectedRows(const QAbstractItemView* view)
{
    std::vector<int> rows;
    if (!view->selectionModel())
        return rows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void SelectMatchingRows(QAbstractItemView* view, const std::function<bool(int row)>& match)
{
    QAbstractItemModel* model = view->model();
    QItemSelection selection;
    for (int row = 0; row < model->rowCount(); ++row)
        if (match(row))
            selection.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QLineEdit* AddPanelEdit(QGridLayout* grid, int row, const char* name, const QString& label, const QString& text)
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QLatin1String(name));
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

QComboBox* AddPanelList(QGridLayout* grid, int row, const char* name, const QString& label, const QStringList& items)
{
    auto* list = new QComboBox;
    list->setObjectName(QLatin1String(name));
    list->addItems(items);
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(list, row, 1);
    return list;
}

void ShowListCode(QComboBox* list, int code) { list->setCurrentIndex(code >= 0 && code < list->count() ? code : -1); }

int ListCode(const QComboBox* list, int keep) { return list->currentIndex() >= 0 ? list->currentIndex() : keep; }

bool RunUploadCommand(TPageHost& host, const std::function<void()>& refill)
{
    return RunDeviceCommand(host, QLatin1String(UploadConfigTag), [&](TDeviceCommandHost&, TBaseConverter& converter) {
        converter.Open(false);
        converter.UploadConfig();
        refill();
    });
}
