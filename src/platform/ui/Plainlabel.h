#pragma once

#include <QString>

class QLabel;
class QWidget;

// A label for text that may come from outside: a device's answer, a file, a server's reply. Such
// text is shown as it is: a default label reads text that looks like markup as rich text (links,
// images, styles a peer could choose).
QLabel* PlainTextLabel(const QString& text = QString(), QWidget* parent = nullptr);
