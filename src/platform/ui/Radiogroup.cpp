/*
 * Keeps the items as radio buttons whose ids in the button group are their indexes, with no
 * separate list. SetItems numbers them from 0, and the other methods look buttons up by that id.
 */
#include "platform/ui/Radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent, int columns)
    : QGroupBox(caption, parent), Buttons(new QButtonGroup(this)), Columns(std::max(columns, 1))
{
    // Must come before SetItems, which casts layout() to this grid without a check.
    new QGridLayout(this);
    SetItems(items);
    connect(Buttons, &QButtonGroup::idClicked, this, &TRadioGroup::ItemClicked);
}

void TRadioGroup::SetItems(const QStringList& items)
{
    // buttons() returns a list of its own, so removing from the group does not disturb the loop.
    for (QAbstractButton* button : Buttons->buttons()) {
        Buttons->removeButton(button);
        delete button;
    }
    auto* grid = static_cast<QGridLayout*>(layout());
    // Rounds up: 5 items in 2 columns give 3 rows, so item 3 lands in row 0, column 1.
    const int rows = (int(items.size()) + Columns - 1) / Columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        Buttons->addButton(button, i);
        grid->addWidget(button, rows ? i % rows : 0, rows ? i / rows : 0);
    }
}

int TRadioGroup::ItemIndex() const { return Buttons->checkedId(); }

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* button = Buttons->button(index)) {
        button->setChecked(true);
        return;
    }
    // No item of that index: none is chosen.
    Buttons->setExclusive(false);
    // An exclusive group refuses to uncheck its checked button, hence the switch around this loop.
    for (QAbstractButton* button : Buttons->buttons())
        button->setChecked(false);
    Buttons->setExclusive(true);
}

int TRadioGroup::Count() const { return int(Buttons->buttons().size()); }

QString TRadioGroup::ItemText(int index) const
{
    const QAbstractButton* button = Buttons->button(index);
    return button ? button->text() : QString();
}

void TRadioGroup::SetItemText(int index, const QString& text)
{
    if (QAbstractButton* button = Buttons->button(index))
        button->setText(text);
}

QAbstractButton* TRadioGroup::Button(int index) const { return Buttons->button(index); }
