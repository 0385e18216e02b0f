/*
 * Leaves the whole wait to ClockSleep; no time is measured here.
 */
#include "platform/Sleep.h"

#include "platform/Clock.h"

void Sleep(unsigned Milliseconds)
{
    ClockSleep(Milliseconds);
}
