#include "mbus/Mbuslibraryread.h"
#include "platform/Background.h"

#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct TRead {
    std::future<TMBusLibraryContent> Content;
    std::thread Thread;
};

// The pending reads by maker file. A read not taken when the program ends is waited for, so that
// no reading thread outlives the process's shut-down.
class TReads {
public:
    ~TReads()
    {
        for (auto& [name, read] : Pending)
            if (read.Thread.joinable())
                read.Thread.join();
    }
    std::mutex Lock;
    std::map<std::string, TRead> Pending;
};

TReads& Reads()
{
    static TReads reads;
    return reads;
}

// One read at a time: two would take two cores from a machine whose third the window needs.
std::mutex Reading;

} // namespace

void StartLibraryRead(const TMBusLibraryFiles& files, std::function<void()> done)
{
    TReads& reads = Reads();
    const std::lock_guard<std::mutex> guard(reads.Lock);
    if (reads.Pending.count(files.MakerFile))
        return;
    // The folders are the program's settings of the moment: asked here, not on the thread.
    const TMBusLibrary library(files);
    std::promise<TMBusLibraryContent> promise;
    TRead& read = reads.Pending[files.MakerFile];
    read.Content = promise.get_future();
    read.Thread = std::thread([promise = std::move(promise), maker = library.MakerPath(), user = library.UserReadPath(),
                               done = std::move(done)]() mutable {
        LowerThreadPriority();
        {
            const std::lock_guard<std::mutex> one(Reading);
            promise.set_value(TMBusLibrary::Read(maker, user));
        }
        if (done)
            done();
    });
}

bool LibraryReadPending(const TMBusLibraryFiles& files)
{
    TReads& reads = Reads();
    const std::lock_guard<std::mutex> guard(reads.Lock);
    return reads.Pending.count(files.MakerFile) > 0;
}

std::optional<TMBusLibraryContent> TakeLibraryRead(const TMBusLibraryFiles& files)
{
    TRead read;
    {
        TReads& reads = Reads();
        const std::lock_guard<std::mutex> guard(reads.Lock);
        const auto it = reads.Pending.find(files.MakerFile);
        if (it == reads.Pending.end())
            return std::nullopt;
        read = std::move(it->second);
        reads.Pending.erase(it);
    }
    TMBusLibraryContent content = read.Content.get();
    read.Thread.join();
    return content;
}
