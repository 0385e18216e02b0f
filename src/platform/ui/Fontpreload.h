#pragma once

// The system's font configuration (every configuration file and font cache) takes a good part
// of start-up to read, and the first text the program lays out waits for it. It does not need
// the application object, so it is read on a thread of its own from the first moment, while the
// program loads, makes its application object and builds its first window; the first text then
// finds it ready.

// Starts the reading; called once, as early as possible (before the application object).
void StartFontPreload();
// Waits until the reading started by StartFontPreload has ended; called before the first text
// is laid out (two threads reading at once would both do the whole work).
void WaitForFontPreload();
