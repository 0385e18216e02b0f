#pragma once

// A record being decoded, with its step context and a trace that collects its lines.

#include "mbus/Mbusrecord.h"

#include <string>
#include <string_view>
#include <vector>

struct TVifStepBench {
    TVariableDataBlock Record;
    TMBusText Manufacturer;
    std::vector<std::string> Lines;
    TMBusTrace Trace{&Collect, this};
    TMBusTrace NoTrace;

    explicit TVifStepBench(TMBusText manufacturer = {}) : Manufacturer(std::move(manufacturer)) {}

    TMBusStepContext Ctx(int index = 0) { return TMBusStepContext{Record, index, Manufacturer, Trace}; }
    TMBusStepContext Silent(int index = 0) { return TMBusStepContext{Record, index, Manufacturer, NoTrace}; }

    static void Collect(void* context, std::string_view line)
    {
        static_cast<TVifStepBench*>(context)->Lines.emplace_back(line);
    }
};
