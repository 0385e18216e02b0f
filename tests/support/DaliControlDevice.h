#pragma once

// The control devices' side of the simulated DALI line: what one 24-bit forward frame
// (IEC 62386-103, instance types of parts 301 to 304) does to the devices, and the backward
// frames of those that answer.

#include "support/DaliBus.h"

#include <cstdint>
#include <deque>
#include <vector>

std::vector<uint8_t> ControlDeviceFrame(std::deque<TDaliBus::TControlDevice>& devices, uint32_t frame, bool twice);
