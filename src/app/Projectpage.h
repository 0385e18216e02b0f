#pragma once

// The project page's radio groups are the platform's (platform/ui/Radiogroup.h).

#include "platform/ui/Radiogroup.h"

#include <QGroupBox>
#include <QStringList>

