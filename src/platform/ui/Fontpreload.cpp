#include "platform/ui/Fontpreload.h"

#include "platform/Startupheap.h"

#include <fontconfig/fontconfig.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// A program that ends before it waits (a start-up that fails early) still joins the thread: a
// thread left running when the process's statics are destroyed would abort it.
struct TPreload {
    std::thread Thread;
    std::mutex Mutex;
    std::condition_variable Done;
    bool Started = false;
    bool FontsRead = false;
    ~TPreload()
    {
        if (Thread.joinable())
            Thread.join();
    }
} Preload;

} // namespace

void StartFontPreload()
{
    std::lock_guard<std::mutex> lock(Preload.Mutex);
    if (Preload.Started)
        return;
    try {
        // Loads the configuration the font library keeps as its current one: the one Qt's font
        // database asks for later in this process.
        Preload.Thread = std::thread([] {
            FcInit();
            {
                std::lock_guard<std::mutex> done(Preload.Mutex);
                Preload.FontsRead = true;
            }
            Preload.Done.notify_all();
            // Then, with nothing else to do, the pages start-up's heap is about to use; nobody
            // waits for that.
            PrefaultStartupHeap();
        });
        Preload.Started = true;
    } catch (const std::system_error&) {
        // No thread to spare: the font database reads the configuration itself when first used.
    }
}

void WaitForFontPreload()
{
    std::unique_lock<std::mutex> lock(Preload.Mutex);
    if (Preload.Started)
        Preload.Done.wait(lock, [] { return Preload.FontsRead; });
}
