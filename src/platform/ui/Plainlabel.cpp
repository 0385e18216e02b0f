#include "platform/ui/Plainlabel.h"

#include <QLabel>

QLabel* PlainTextLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}
