#include "platform/ui/Imageformats.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <link.h>

namespace {

int LoadedImageFormatPlugins()
{
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && std::string_view(info->dlpi_name).find("/imageformats/") != std::string_view::npos)
                ++*static_cast<int*>(data);
            return 0;
        },
        &count);
    return count;
}

bool ImageFormatPluginsInstalled()
{
    for (const QString& path : QCoreApplication::libraryPaths())
        if (!QDir(path + QStringLiteral("/imageformats")).entryList({QStringLiteral("*.so")}, QDir::Files).isEmpty())
            return true;
    return false;
}

} // namespace

// Loading ahead leaves the plugins in the process (the first picture then finds them), and the
// program's own PNG pictures still read.
TEST(ImageFormats, LoadedAheadTheyStayAndPicturesStillRead)
{
    LoadImageFormatsAhead();
    if (ImageFormatPluginsInstalled()) {
        EXPECT_GT(LoadedImageFormatPlugins(), 0);
    }
    LoadImageFormatsAhead();   // a second time changes nothing
    const QImage picture(QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-save-16.png"));
    EXPECT_EQ(picture.size(), QSize(16, 16));
}
