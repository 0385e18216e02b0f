#pragma once

#include <QIcon>
#include <QStyle>

// The style's standard icon, made once for the whole process and only when it is first drawn.
// Asking the style decodes every size of the icon's pictures anew each time; the tool bars, the
// project tree and the meter library ask for the same few icons again and again. Where Qt's own
// style draws its own pictures, a drawing reads only the sizes up to the one it needs.
QIcon StandardIcon(QStyle::StandardPixmap which);

// Commands for which Qt's own style has no picture (copy, paste, print, mail), drawn from lines
// at the size asked for: nothing to decode, the same in every style and without an icon theme.
enum class TCommandIcon { Copy, Paste, Print, Mail };
QIcon CommandIcon(TCommandIcon which);
