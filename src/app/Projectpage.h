#pragma once

// The project page's widgets: the radio group now lives with the platform's widgets.

#include "platform/ui/Radiogroup.h"

#include <QGroupBox>
#include <QStringList>

