#include "platform/ui/Plainlabel.h"

#include <QLabel>

#include <algorithm>

QLabel* PlainTextLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

bool BreaksNameLine(QChar c)
{
    const char16_t code = c.unicode();
    if (code == u'\t')
        return false;
    // C0 (with CR and LF), DEL and C1 (with NEL, U+0085); then the two Unicode separators.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || c == QChar::LineSeparator
           || c == QChar::ParagraphSeparator;
}

QString OneLineText(QString text)
{
    // Most names have nothing to replace: they are handed back without a copy.
    if (std::any_of(text.cbegin(), text.cend(), BreaksNameLine))
        std::replace_if(text.begin(), text.end(), BreaksNameLine, QChar(u' '));
    return text;
}
