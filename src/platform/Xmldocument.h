#pragma once

// The XML layer: reading (platform/Xmlreader.h) and writing (platform/Xmlwriter.h).
#include "platform/Xmlreader.h"
#include "platform/Xmlwriter.h"
