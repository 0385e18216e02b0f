#pragma once

// The meter libraries read ahead of their dialogs, each on a thread of its own below the window's
// priority and one after the other, so that the program's window keeps answering while thousands
// of meters are read. The read builds its
// content alone; the thread that started it takes the content whole (TakeLibraryRead) and puts
// it into its library (TMBusLibrary::Adopt). Nothing is shared while the read runs.

#include "mbus/Mbuslibrary.h"

#include <functional>
#include <optional>

// Starts reading the library of the files from the folders as they are now; done is called on
// the reading thread once the content can be taken. Does nothing while a read of the files is
// pending.
void StartLibraryRead(const TMBusLibraryFiles& files, std::function<void()> done = {});
// True from the start of a read of the files until it is taken.
bool LibraryReadPending(const TMBusLibraryFiles& files);
// The content of the read of the files, waiting for it to finish; nothing when no read is pending.
std::optional<TMBusLibraryContent> TakeLibraryRead(const TMBusLibraryFiles& files);
