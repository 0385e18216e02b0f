#pragma once

#include "comm/Baseconverter.h"

#include <QStringList>

// The smallest family: the base behaviour, the restart every family shares included.
class TTestConverter : public TBaseConverter {
public:
    explicit TTestConverter(int16_t typeCode = 0) : TBaseConverter(typeCode) {}
};
