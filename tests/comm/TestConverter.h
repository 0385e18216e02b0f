#pragma once

#include "comm/Baseconverter.h"
#include "support/FakeGateway.h"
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

// A TTestConverter on the gateway's first device, opened at once and closed when it goes.
struct TOpenConverter {
    explicit TOpenConverter(TFakeGateway& gateway)
    {
        gateway.Unit().SetModel(0);
        gateway.Attach(Converter);
        Open = Converter.Open(false);
    }
    ~TOpenConverter() { Converter.Close(); }
    TTestConverter Converter{0};
    bool Open = false;
};
