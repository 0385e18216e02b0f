#pragma once

// The moment a window has painted its first frame: the start-up benchmark's end point, the same
// for Brimlet and for its anchor program (which links nothing of ours, so this is header-only).

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <ctime>
#include <functional>

inline long long FirstFrameMonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Calls `painted` with the monotonic clock once `window` has painted its first frame: its own
// paint event starts the frame, and a high-priority event posted then is delivered as soon as the
// frame is complete (the window's children painted and the frame flushed), before anything the
// frame's painting posted at normal priority.
class TFirstFrame : public QObject {
public:
    TFirstFrame(QWidget& window, std::function<void(long long)> painted) : Painted(std::move(painted))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !Seen) {
            Seen = true;
            watched->removeEventFilter(this);
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }
    void customEvent(QEvent*) override { Painted(FirstFrameMonotonicNs()); }

private:
    std::function<void(long long)> Painted;
    bool Seen = false;
};
