#pragma once

#include <QString>

class QLabel;
class QWidget;

// A label for text that may come from outside: a device's answer, a file, a server's reply. Such
// text is shown as it is: a default label reads text that looks like markup as rich text (links,
// images, styles a peer could choose).
QLabel* PlainTextLabel(const QString& text = QString(), QWidget* parent = nullptr);

// A name as a row of a list, tree or grid shows it: on one line, as a name field shows it. Each
// line break (CR, LF, U+2028, U+2029, U+0085) and every other control character (C0, DEL, C1)
// but the tab becomes one blank, so that a name pasted with two lines or read so from a file
// neither cuts its row after the first line ("Meter…") nor makes its row two lines high, and a
// control shows as a blank, not as a box. A text longer than ShownTextLength characters shows
// that many and an ellipsis ("…"): no column is nearly as wide, and a view lays out and measures
// every character it is handed, at every paint and size hint (a name of millions of characters
// took hundreds of megabytes and seconds). Only the part shown is read and copied, so a row costs
// the same whatever the length of its name. Only what the row shows: the name keeps its characters.
inline constexpr qsizetype ShownTextLength = 256;
// The text, or its first `most` characters and an ellipsis where it is longer: what a box or a
// bar that lays out every character it is handed is given of a text that may hold a name of any
// length.
QString ShownStart(const QString& text, qsizetype most);
// What a message box shows at the most: many lines of a problem list, never a name of millions of
// characters, which a box would take seconds to lay out.
inline constexpr qsizetype ShownMessageLength = 16384;
bool BreaksNameLine(QChar c);
QString OneLineText(const QString& text);
