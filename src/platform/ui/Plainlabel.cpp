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

QString OneLineText(const QString& text)
{
    const bool cut = text.size() > ShownTextLength;
    // A character outside the Basic Multilingual Plane is not split into half a pair.
    const qsizetype length = cut && text.at(ShownTextLength - 1).isHighSurrogate() ? ShownTextLength - 1 : ShownTextLength;
    // Most names are short and have nothing to replace: they are handed back without a copy.
    QString shown = cut ? text.first(length) : text;
    if (std::any_of(shown.cbegin(), shown.cend(), BreaksNameLine))
        std::replace_if(shown.begin(), shown.end(), BreaksNameLine, QChar(u' '));
    if (cut)
        shown += QChar(0x2026);
    return shown;
}
