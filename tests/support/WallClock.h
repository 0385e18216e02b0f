#pragma once

// A clock whose wall clock the test sets (the day a trace file is for, the moment a file was
// read); its counter stands still and nothing sleeps.

#include "platform/Clock.h"

#include <QDateTime>

#include <atomic>
#include <cstdint>

class TWallClock : public TClock {
public:
    explicit TWallClock(const QDateTime& Now) : Wall(Now.toMSecsSinceEpoch()) {}
    long double Seconds() override { return 100.0L; }
    void Sleep(unsigned) override {}
    int64_t WallMilliseconds() override { return Wall; }
    void Advance(int64_t Milliseconds) { Wall += Milliseconds; }

private:
    std::atomic<int64_t> Wall;
};
