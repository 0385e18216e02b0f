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

QString ShownStart(const QString& text, qsizetype most)
{
    if (text.size() <= most)
        return text;
    // A character outside the Basic Multilingual Plane is not split into half a pair.
    const qsizetype length = text.at(most - 1).isHighSurrogate() ? most - 1 : most;
    return text.first(length) + QChar(0x2026);
}

QString OneLineText(const QString& text)
{
    // Most names are short and have nothing to replace: they are handed back without a copy.
    QString shown = ShownStart(text, ShownTextLength);
    const qsizetype cut = shown.size() == text.size() ? shown.size() : shown.size() - 1;
    if (std::any_of(shown.cbegin(), shown.cbegin() + cut, BreaksNameLine))
        std::replace_if(shown.begin(), shown.begin() + cut, BreaksNameLine, QChar(u' '));
    return shown;
}
