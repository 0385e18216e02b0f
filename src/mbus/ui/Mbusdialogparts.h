#pragma once

#include <QDialog>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The parts the M-Bus editing dialogs are built from, so they look and answer alike.

// OK (the default button) and Cancel, named as the tests and the keyboard expect.
inline void MakeOkCancelButtons(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel)
{
    ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
}

// The fields on top and the button row at the bottom; spare height goes between them.
inline void StackFieldsAndButtons(QDialog* dialog, QLayout* fields, QLayout* buttons)
{
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);
}
