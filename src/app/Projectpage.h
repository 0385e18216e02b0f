#pragma once

// Widgets of the project page that Qt has no direct counterpart for.

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

// A group box of radio buttons read and set by item index (-1: none chosen).
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    int ItemIndex() const;
    void SetItemIndex(int index);
    int Count() const;

private:
    QButtonGroup* Buttons;
};
