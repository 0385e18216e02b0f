#include "platform/ui/Imageformats.h"

#include <QBuffer>
#include <QImageReader>

void LoadImageFormatsAhead()
{
    // Choosing a reader for a PNG picture is what loads the plugins; nothing needs to be read.
    QBuffer nothing;
    nothing.open(QIODevice::ReadOnly);
    QImageReader reader(&nothing, "png");
    reader.canRead();
}
