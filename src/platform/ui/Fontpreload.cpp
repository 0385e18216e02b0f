#include "platform/ui/Fontpreload.h"

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <thread>

namespace {

// A program that ends before it waits (a start-up that fails early) still joins the thread: a
// thread left running when the process's statics are destroyed would abort it.
struct TPreload {
    std::thread Thread;
    ~TPreload()
    {
        if (Thread.joinable())
            Thread.join();
    }
} Preload;

} // namespace

void StartFontPreload()
{
    if (Preload.Thread.joinable())
        return;
    try {
        // Loads the configuration the font library keeps as its current one: the one Qt's font
        // database asks for later in this process.
        Preload.Thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: the font database reads the configuration itself when first used.
    }
}

void WaitForFontPreload()
{
    if (Preload.Thread.joinable())
        Preload.Thread.join();
}
