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
// control shows as a blank, not as a box. Only what the row shows: the name keeps its characters.
bool BreaksNameLine(QChar c);
QString OneLineText(QString text);
