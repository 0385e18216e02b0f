/*
 * Answers with the local time from one replaceable source, or the system clock when none is set;
 * nested TScopedLocalTime objects must end in reverse order.
 */
#include "platform/Localtime.h"

#include <utility>

namespace {

// Read and replaced in the GUI thread only.
std::function<QDateTime()>& Source()
{
    static std::function<QDateTime()> source;
    return source;
}

} // namespace

QDateTime LocalNow()
{
    return Source() ? Source()() : QDateTime::currentDateTime();
}

TScopedLocalTime::TScopedLocalTime(std::function<QDateTime()> source)
    : Previous(std::exchange(Source(), std::move(source)))
{
}

TScopedLocalTime::~TScopedLocalTime()
{
    Source() = std::move(Previous);
}
