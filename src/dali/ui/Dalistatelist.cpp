/*
 * Sets up a tree widget as a flat, read-only table of lamp states, adds rows to it and lets a
 * combo box follow its selection. The delegate installed by the setup colours each row from the
 * check mark that the row function sets in column 0. The combo box is matched by that column's
 * text, so captions must equal its items.
 */
#include "dali/ui/Dalistatelist.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

// The row's colour and weight are decided when it is drawn, from its check mark as it stands.
class TDaliStateRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Read from column 0 whatever cell is drawn, so the whole row shares one colour.
        const bool checked = index.siblingAtColumn(0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const QColor colour = checked ? DaliStateRowChecked : DaliStateRowUnchecked;
        option->font.setBold(true);
        option->palette.setColor(QPalette::Text, colour);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // Grid lines: right and bottom edge of every cell.
        painter->save();
        // Drawn after the cell, so its background cannot cover the lines; save and restore keep
        // this pen from the next cell.
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

void SetupDaliStateList(QTreeWidget* list)
{
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setRootIsDecorated(false);
    // The view does not take ownership of a delegate; the list as parent deletes it.
    list->setItemDelegate(new TDaliStateRowDelegate(list));
}

QTreeWidgetItem* AddDaliStateRow(QTreeWidget* list, const TDaliLampStateRow& row)
{
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, row.Caption);
    item->setCheckState(0, row.Checked ? Qt::Checked : Qt::Unchecked);
    // The mark shows a state, so a click must not change it.
    item->setFlags(item->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEditable));
    for (int c = 0; c < row.SubItems.size(); ++c)
        item->setText(c + 1, row.SubItems[c]);
    return item;
}

void FollowDaliStateSelection(QTreeWidget* list, QComboBox* combo)
{
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, combo,
                     [list, combo](const QItemSelection& selected) {
                         // Holds only the newly selected cells. With several rows the last one
                         // wins, and a caption the box lacks clears it, as findText gives -1.
                         for (const QModelIndex& index : selected.indexes())
                             if (index.column() == 0)
                                 combo->setCurrentIndex(combo->findText(list->model()->data(index).toString(), Qt::MatchExactly));
                     });
}
