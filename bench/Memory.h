#pragma once

// Resident memory of the benchmark process, read from /proc/self/status, in KiB.

#include <fstream>
#include <string>

// The value of one status line ("VmRSS:", "VmHWM:"); -1 when the line is missing.
inline long StatusKiB(const char* wanted)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == wanted) {
            status >> value;
            return value;
        }
        status.ignore(1 << 20, '\n');
    }
    return -1;
}

inline long CurrentKiB() { return StatusKiB("VmRSS:"); }
// Peak resident set size since the last ResetPeak().
inline long PeakKiB() { return StatusKiB("VmHWM:"); }

// Lets the next PeakKiB() report the peak of the step that follows only.
inline void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}
