#pragma once

#include <QIcon>
#include <QStyle>

// The style's standard icon, made once for the whole process and only when it is first drawn.
// Asking the style decodes every size of the icon's pictures anew each time; the tool bars, the
// project tree and the meter library ask for the same few icons again and again.
QIcon StandardIcon(QStyle::StandardPixmap which);
