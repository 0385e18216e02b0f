#pragma once

// The older build's own module (the 12-input/8-relay module) as a family of its own, which only
// the older build lists.

#include "comm/Converterfamily.h"

extern const TConverterFamily LegacyFamily;
