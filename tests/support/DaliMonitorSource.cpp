/*
 * Queues frame records and feeds them one at a time into the registers that a block read returns.
 * Answers counts each such read and decides whether it gets a reply; BeforeAnswer then moves the
 * oldest record into the registers. One mutex guards the queue and counters, so tests and the
 * gateway can use them from different threads.
 */
#include "support/DaliMonitorSource.h"

#include "platform/Clock.h"

void TDaliMonitorSource::Push(uint16_t direction, uint16_t kind, uint32_t value, uint32_t gap)
{
    std::lock_guard guard(Lock);
    Queue.push_back({NextSequence++, direction, kind, value, gap});
}

void TDaliMonitorSource::PushRecord(const TRecord& record)
{
    std::lock_guard guard(Lock);
    Queue.push_back(record);
    // Later pushes count on from here; the cast wraps 65535 to 0.
    NextSequence = uint16_t(record.Sequence + 1);
}

void TDaliMonitorSource::SetNextSequence(uint16_t sequence)
{
    std::lock_guard guard(Lock);
    NextSequence = sequence;
}

void TDaliMonitorSource::Observed(uint16_t direction, uint16_t kind, uint32_t value)
{
    const double now = double(ClockSeconds());
    uint32_t gap = 0;
    {
        // The scope ends before Push, which takes the same non-recursive mutex and would otherwise
        // deadlock.
        std::lock_guard guard(Lock);
        if (LastFrameAt >= 0)
            gap = uint32_t((now - LastFrameAt) * 1000.0);
        LastFrameAt = now;
    }
    Push(direction, kind, value, gap);
}

void TDaliMonitorSource::FailRead(int nth, int count)
{
    std::lock_guard guard(Lock);
    // Reads counts what has already arrived: after 4 reads, FailRead(1, 2) covers reads 5 and 6,
    // and FailTo becomes 7.
    FailFrom = Reads + nth;
    FailTo = FailFrom + count;
}

size_t TDaliMonitorSource::Waiting() const
{
    std::lock_guard guard(Lock);
    return Queue.size();
}

int TDaliMonitorSource::BlockReads() const
{
    std::lock_guard guard(Lock);
    return Reads;
}

bool TDaliMonitorSource::ReadsBlock(const TFakeRequest& request)
{
    // The read must cover the first register: 19999 with count 2 qualifies, 20001 does not.
    return request.Function == 3 && request.Address <= Block && request.Address + request.Count > Block;
}

bool TDaliMonitorSource::Answers(TFakeDevice&, const TFakeRequest& request)
{
    if (!ReadsBlock(request))
        return true;
    std::lock_guard guard(Lock);
    ++Reads;
    return Reads < FailFrom || Reads >= FailTo;
}

void TDaliMonitorSource::BeforeAnswer(TFakeDevice& device, const TFakeRequest& request)
{
    if (!ReadsBlock(request))
        return;
    std::lock_guard guard(Lock);
    if (Queue.empty())
        return; // the block still holds the last record handed out
    const TRecord r = Queue.front();
    Queue.pop_front();
    const uint16_t words[] = {r.Sequence,          r.Direction,          r.Kind,
                              uint16_t(r.Value >> 16), uint16_t(r.Value), uint16_t(r.Gap >> 16),
                              uint16_t(r.Gap)};
    device.SetRegisters(Block, words);
}
