#pragma once

// The DALI gateways as a family: the older gateways and the DALI 1.0 + 2.0 gateways, one class.

#include "comm/Converterfamily.h"

extern const TConverterFamily DaliFamily;

inline constexpr TTraceModule DaliTraceModule{"DALI"};
