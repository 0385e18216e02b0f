#pragma once

// Blocks the calling thread for the given time without pumping messages. The time passes on the
// program's clock (platform/Clock.h), so a test's clock can skip it.
void Sleep(unsigned Milliseconds);
