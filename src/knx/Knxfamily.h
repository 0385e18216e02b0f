#pragma once

// The KNX, EIB and EnOcean gateways as a family.

#include "comm/Converterfamily.h"

extern const TConverterFamily KnxFamily;

inline constexpr TTraceModule EnOceanTraceModule{"ENOCEAN"};
inline constexpr TTraceModule KnxMbMasterTraceModule{"KNXMBMASTER"};
