#pragma once

// Parameterised tests that run once on each link a gateway is reached by; every case is named
// after its link.

#include "support/FakeGateway.h"

#include <gtest/gtest.h>

#include <string>

inline std::string FakeLinkCaseName(const ::testing::TestParamInfo<TFakeLink>& info) { return FakeLinkName(info.param); }

// MB/TCP, RTU over TCP and RTU on a serial line.
inline const auto EveryFakeLink = ::testing::Values(TFakeLink::ModbusTcp, TFakeLink::RtuOverTcp, TFakeLink::Rtu);
