#pragma once

// The M-Bus gateways as a family: the older group and the 2020 group, one converter class.

#include "comm/Converterfamily.h"

extern const TConverterFamily MBusFamily;

// The trace file of the M-Bus codec and the gateways' M-Bus traffic.
inline constexpr TTraceModule MBusTraceModule{"MBUS"};
