#pragma once

// Before it uses its own reader for a PNG picture, Qt asks every image format plugin installed
// whether it reads the format, loading each plugin and its libraries (JPEG's among them) on the
// first picture the program reads: the tool bars' standard icons, while the main window is built.
// Start-up does that loading while it waits for the font configuration instead.
void LoadImageFormatsAhead();
