#pragma once

// The PC's local date and time as texts that the user sees (time stamps of observed bus frames)
// show it. Read through here so that a test can pin the moment the rows are made.

#include <QDateTime>

#include <functional>

QDateTime LocalNow();

// Tests only: LocalNow answers from the source while the object lives, then the real clock
// again (or the source it replaced).
class TScopedLocalTime {
public:
    explicit TScopedLocalTime(std::function<QDateTime()> source);
    ~TScopedLocalTime();
    TScopedLocalTime(const TScopedLocalTime&) = delete;
    TScopedLocalTime& operator=(const TScopedLocalTime&) = delete;

private:
    std::function<QDateTime()> Previous;
};
