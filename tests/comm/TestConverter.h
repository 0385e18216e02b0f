#pragma once

#include "comm/Baseconverter.h"
#include "support/Testfamilies.h"

#include <QStringList>

// The smallest family: the base behaviour, the restart every family shares included.
class TTestConverter : public TBaseConverter {
public:
    explicit TTestConverter(int16_t typeCode = 0) : TBaseConverter(typeCode) {}
};

// A model of its own for a TTestConverter whose model does not matter to the test:
// TScopedModelRows rows(TestConverterRows).
inline constexpr ModelCatalogueEntry TestConverterRows[] = {{0x7E57, 0x10, "TULK-TEST-CONVERTER", TestFamilyId}};
