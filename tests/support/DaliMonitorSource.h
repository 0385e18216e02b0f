#pragma once

// The DALI gateway's record of the frames it saw on its line, as a fake-gateway behaviour: the
// seven holding registers from 20000 hold one record (sequence number, direction, bit count,
// value high/low, gap high/low in ms). Each read of the block hands out the oldest waiting record
// and drops it from the queue; with none waiting the block keeps the last record, whose
// unchanged sequence number tells the program that nothing new arrived.
//
//   TDaliMonitorSource& monitor = gateway.Unit().AddBehaviour<TDaliMonitorSource>();
//   monitor.Push(2, 8, 0xFE, 12);     // an answer of 254 received, 12 ms after the frame before
//   bus.SetMonitor(&monitor);         // every frame a TDaliBus puts on its line comes in too

#include "support/FakeGateway.h"

#include <cstdint>
#include <deque>
#include <mutex>

class TDaliMonitorSource : public TFakeDeviceBehaviour {
public:
    static constexpr int Block = 20000;

    struct TRecord {
        uint16_t Sequence = 0;
        uint16_t Direction = 0; // 1 TX, 2 RX, 3 RX collision, 4 TX collision
        uint16_t Kind = 0;      // bit count: 8, 16, 24, 25
        uint32_t Value = 0;
        uint32_t Gap = 0;       // ms
    };

    // Queues a record numbered one above the record queued before it (the first gets 0 unless
    // SetNextSequence said otherwise).
    void Push(uint16_t direction, uint16_t kind, uint32_t value, uint32_t gap = 0);
    // Queues a record with the sequence number it carries.
    void PushRecord(const TRecord& record);
    void SetNextSequence(uint16_t sequence);
    // A frame on the line: a record whose gap is the program-clock time since the last frame.
    void Observed(uint16_t direction, uint16_t kind, uint32_t value);

    // `count` reads of the block from the `nth` read from now on (1 = the next) get no answer;
    // the record waits for the read after them.
    void FailRead(int nth, int count = 1);
    size_t Waiting() const;
    // Reads of the block that reached the gateway (failed ones included).
    int BlockReads() const;

    bool Answers(TFakeDevice& device, const TFakeRequest& request) override;
    void BeforeAnswer(TFakeDevice& device, const TFakeRequest& request) override;

private:
    static bool ReadsBlock(const TFakeRequest& request);

    mutable std::mutex Lock;
    std::deque<TRecord> Queue;
    uint16_t NextSequence = 0;
    int Reads = 0;
    int FailFrom = 0, FailTo = 0; // block reads FailFrom..FailTo - 1 go unanswered
    double LastFrameAt = -1;
};
