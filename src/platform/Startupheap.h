#pragma once

// Start-up makes its windows' picture buffers (the splash's, then the main window's, megabytes
// each) and thousands of small blocks, and every fresh page of memory the process touches costs a
// page fault, which some machines (virtual ones most of all) make dear. While the program starts:
// - the memory allocator keeps large blocks in its heap instead of mapping each on its own, so
//   the splash's buffer, freed when the main window appears, is reused for the first paint;
// - the heap is grown once, by what start-up is going to use, and those pages are faulted in on
//   a second thread (PrefaultStartupHeap) while the first thread loads and builds the windows.
// The usual behaviour returns, and what start-up did not use is given back, once the main window
// has painted itself.

// Called once, as early as possible (before the application object), on the main thread.
void BeginStartupHeap();
// Faults in the heap that BeginStartupHeap grew; meant for a second thread, with nothing else to
// do. Leaves the memory's contents as they are, so the main thread may already be using it, and
// stops when start-up ends (EndStartupHeap waits for the piece in hand).
void PrefaultStartupHeap();
// Called when start-up is over, on the main thread; does nothing unless BeginStartupHeap ran.
void EndStartupHeap();
