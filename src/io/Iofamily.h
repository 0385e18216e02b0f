#pragma once

// The I/O modules and the DMX gateways as a family.

#include "comm/Converterfamily.h"

extern const TConverterFamily IoFamily;

// The older build's own module (the 12-input/8-relay module): a family of its own, which only the
// older build lists.
extern const TConverterFamily LegacyIoFamily;
