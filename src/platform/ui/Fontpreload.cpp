#include "platform/ui/Fontpreload.h"

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <thread>

namespace {
std::thread Preload;
}

void StartFontPreload()
{
    if (Preload.joinable())
        return;
    try {
        // Loads the configuration the font library keeps as its current one: the one Qt's font
        // database asks for later in this process.
        Preload = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: the font database reads the configuration itself when first used.
    }
}

void WaitForFontPreload()
{
    if (Preload.joinable())
        Preload.join();
}
