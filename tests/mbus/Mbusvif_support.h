#pragma once

// A record being decoded, with its step context and a trace that keeps its lines.

#include "MbusTestSupport.h"

#include <string>
#include <vector>

struct TVifStepBench {
    TVariableDataBlock Record;
    TMBusText Manufacturer;
    TTraceCapture Capture;
    std::vector<std::string>& Lines = Capture.Lines;
    TMBusTrace Trace = Capture.Trace();
    TMBusTrace NoTrace;

    explicit TVifStepBench(TMBusText manufacturer = {}) : Manufacturer(std::move(manufacturer)) {}
    TVifStepBench(const TVifStepBench&) = delete;
    TVifStepBench& operator=(const TVifStepBench&) = delete;

    TMBusStepContext Ctx(int index = 0) { return TMBusStepContext{Record, index, Manufacturer, Trace}; }
    TMBusStepContext Silent(int index = 0) { return TMBusStepContext{Record, index, Manufacturer, NoTrace}; }
};
