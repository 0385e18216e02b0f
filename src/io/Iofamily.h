#pragma once

// The I/O modules and the DMX gateways as a family.

#include "comm/Converterfamily.h"

extern const TConverterFamily IoFamily;
