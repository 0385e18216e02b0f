#pragma once

#include "comm/Logsink.h"

// The application log as the family pages and the device commands write to it: the log sink of
// the layers below the application. The shell hands one out; pages never reach the log's own
// class.
using TPageLog = TLogSink;
