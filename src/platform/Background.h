#pragma once

// Threads that do work ahead of the user (reading the meter libraries after start-up): they yield
// the processor to the main thread, so that the window answers at once even where the machine
// has fewer cores than busy threads.

// Lowers the priority of the calling thread, for the rest of its life, to that of a background
// job (nice 10 on Linux). Does nothing where the system refuses.
void LowerThreadPriority();
