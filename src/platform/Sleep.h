#pragma once

// Blocks the calling thread for the given time without pumping messages.
void Sleep(unsigned Milliseconds);
