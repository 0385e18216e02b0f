/*
 * Keeps a flat list of striped rows for item views and builds the read-only grid view that shows
 * them. Rows are appended by AddRow, either singly with an insert signal or in bulk between
 * BeginBuild and EndBuild, where one model reset covers all changes. The Building flag decides
 * this: while it is set, the adders and setters change Rows without signalling. data gives the
 * three texts for display and passes other roles to StripedRowLook, which stands outside the
 * class, like ListHeaderText, so that other list models can share it.
 */
#include "comm/ui/Registerlist.h"

#include "platform/ui/Plainlabel.h"

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QTreeView>

TRegisterList::TRegisterList(QStringList headers, QObject* parent, int leading)
    : QAbstractTableModel(parent), Headers(std::move(headers)), Leading(leading)
{
}

void TRegisterList::BeginBuild()
{
    beginResetModel();
    Building = true;
    Rows.clear();
    Counter = 0;
}

void TRegisterList::EndBuild()
{
    // Without a matching BeginBuild there is no reset to end, so the call does nothing.
    if (!Building)
        return;
    // Lowered before the reset ends, so that a slot reacting to the reset can change a row and
    // have it signalled.
    Building = false;
    endResetModel();
}

void TRegisterList::AddRow(const QString& reference, const QString& value, const QString& description)
{
    // Even counts are striped: the first row added after BeginBuild is, the second is not. A blank
    // counts too, so in "A, blank, B" both A and B are striped.
    AddRow(reference, value, description, Counter % 2 == 0);
}

void TRegisterList::AddRow(const QString& reference, const QString& value, const QString& description, bool stripe)
{
    // The new row's index, taken before the append because views must be told the position before
    // Rows grows. During a build the open model reset already covers the insertion, so no insert
    // signals are sent.
    const int at = int(Rows.size());
    if (!Building)
        beginInsertRows(QModelIndex(), at, at);
    Rows.push_back({reference, value, description, stripe});
    ++Counter;
    if (!Building)
        endInsertRows();
}

void TRegisterList::AddBlank() { AddRow(QString(), QString(), QString()); }

QString TRegisterList::Value(int row) const
{
    // An index outside the list, such as -1, gives an empty text.
    return row >= 0 && row < RowCount() ? Rows[size_t(row)].Value : QString();
}

QString TRegisterList::Reference(int row) const
{
    return row >= 0 && row < RowCount() ? Rows[size_t(row)].Reference : QString();
}

QString TRegisterList::Description(int row) const
{
    return row >= 0 && row < RowCount() ? Rows[size_t(row)].Description : QString();
}

void TRegisterList::SetDescription(int row, const QString& text)
{
    if (row < 0 || row >= RowCount())
        return;
    Rows[size_t(row)].Description = text;
    // The description is the third text column after the leading ones: with Leading 1 it is column
    // 3. Only the display text is announced, since font and colour do not depend on it.
    if (!Building)
        emit dataChanged(index(row, Leading + 2), index(row, Leading + 2), {Qt::DisplayRole});
}

void TRegisterList::SetValue(int row, const QString& text)
{
    if (row < 0 || row >= RowCount())
        return;
    Rows[size_t(row)].Value = text;
    if (!Building)
        emit dataChanged(index(row, Leading + 1), index(row, Leading + 1), {Qt::DisplayRole});
}

void TRegisterList::ResetValues()
{
    // Goes through SetValue, so outside a build each changed row signals its own update.
    for (int row = 0; row < RowCount(); ++row)
        if (!Rows[size_t(row)].Value.isEmpty())
            SetValue(row, QString::fromLatin1(UnreadValue));
}

// Rows have no children; a valid parent must give 0, or a tree view would find the whole list
// again under each row.
int TRegisterList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int TRegisterList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(Headers.size()); }

QVariant TRegisterList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= RowCount())
        return {};
    const TRow& row = Rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // A row on one line, as every list shows it; the row keeps the text, which edits take.
        switch (index.column() - Leading) {
        // The column is counted from the first one after Leading. With Leading 1, column 0 becomes
        // -1 and falls to the default, which leaves the caption column empty.
        case 0: return OneLineText(row.Reference);
        case 1: return OneLineText(row.Value);
        case 2: return OneLineText(row.Description);
        default: return {};
        }
    default:
        // The look depends on the row alone, so leading columns get it too.
        return StripedRowLook(role, row.Stripe, QColor(0, 128, 0), QColor(0, 0, 255));
    }
}

QVariant TRegisterList::headerData(int section, Qt::Orientation orientation, int role) const
{
    return ListHeaderText(Headers, section, orientation, role);
}

QVariant StripedRowLook(int role, bool stripe, const QColor& striped, const QColor& plain)
{
    switch (role) {
    case TRegisterList::StripeRole:
        return stripe;
    case Qt::FontRole: {
        // Only the weight is set; Qt's standard delegate takes the family and size from the view's
        // own font.
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::ForegroundRole:
        return stripe ? striped : plain;
    default:
        return {};
    }
}

QVariant ListHeaderText(const QStringList& headers, int section, Qt::Orientation orientation, int role)
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers.size())
        return headers.at(section);
    return {};
}

namespace {

// Grid lines between the cells, which QTreeView does not draw itself.
class TGridTreeView : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class paints first, so that the lines lie on top of the cells and the
        // selection.
        QTreeView::drawRow(painter, option, index);
        // The same painter goes on to the following rows, so its pen is put back afterwards.
        painter->save();
        painter->setPen(palette().color(QPalette::Mid));
        // Starts left of the viewport by the scrolled distance. With an offset of 30 and a first
        // column of 100 pixels, its line is drawn at x = 69, the column's last pixel.
        int x = -header()->offset();
        for (int c = 0; c < header()->count(); ++c) {
            // Sections are taken by logical index while x adds up from left to right; the two
            // orders agree because MakeListView forbids moving columns.
            x += header()->sectionSize(c);
            painter->drawLine(x - 1, option.rect.top(), x - 1, option.rect.bottom());
        }
        painter->drawLine(option.rect.left(), option.rect.bottom(), option.rect.right(), option.rect.bottom());
        painter->restore();
    }
};

} // namespace

QTreeView* MakeRegisterListView(TRegisterList* list, const char* objectName, std::initializer_list<int> widths,
                                QWidget* parent)
{
    return MakeListView(list, objectName, widths, parent);
}

QTreeView* MakeListView(QAbstractItemModel* list, const char* objectName, std::initializer_list<int> widths,
                        QWidget* parent)
{
    auto* view = new TGridTreeView(parent);
    view->setObjectName(QLatin1String(objectName));
    // Must come before the column widths are set, since the header has no sections until it has a
    // model. The view does not take ownership of the model.
    view->setModel(list);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    // Lets the view measure one row for all, which holds as long as every row shows one line of
    // text.
    view->setUniformRowHeights(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSortingEnabled(false);
    view->header()->setSectionsClickable(false);
    view->header()->setSectionsMovable(false);
    // The selection keeps its colour when the list loses the focus.
    QPalette palette = view->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    view->setPalette(palette);
    int column = 0;
    for (int width : widths)
        view->setColumnWidth(column++, width);
    view->setMinimumHeight(300);
    return view;
}
