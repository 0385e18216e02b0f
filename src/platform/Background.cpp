#include "platform/Background.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

void LowerThreadPriority()
{
#if defined(__linux__)
    // On Linux a nice value belongs to the thread named by its id, not to the whole process.
    constexpr int BackgroundNice = 10;
    (void)setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), BackgroundNice);
#endif
}
