#include "platform/Sleep.h"

#include <chrono>
#include <thread>

void Sleep(unsigned Milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}
