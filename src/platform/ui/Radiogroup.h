#pragma once

// A group box of radio buttons read and set by item index (-1: none chosen), laid out in one or
// more columns filled top to bottom.

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr, int columns = 1);
    int ItemIndex() const;
    void SetItemIndex(int index);
    int Count() const;
    QString ItemText(int index) const;
    void SetItemText(int index, const QString& text);
    // Replaces the items (none chosen afterwards).
    void SetItems(const QStringList& items);
    // The button of an item, for tests that click it; null outside the items.
    class QAbstractButton* Button(int index) const;

signals:
    // The user chose an item (also by keyboard); not sent when the program sets the index.
    void ItemClicked(int index);

private:
    QButtonGroup* Buttons;
    int Columns;
};
