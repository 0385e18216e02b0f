#pragma once

// A converter family of the tests' own: the base behaviour, and a download that writes three
// registers from 100 through the real Modbus master and reports its progress. Its models join the
// program through TScopedTestFamily(TestFamily, TestFamilyRows).

#include "comm/Baseconverter.h"
#include "platform/Exception.h"
#include "support/Testfamilies.h"

#include <QStringList>

class TTestFamily : public TBaseConverter {
public:
    explicit TTestFamily(int16_t typeCode) : TBaseConverter(typeCode) { SetName(QStringLiteral("Test")); }
    void DownloadConfig() override
    {
        DoStatus(QStringLiteral("Downloading..."), 500);
        ClearTxRegisters();
        const uint16_t values[] = {11, 22, 33};
        PushTxRegisters(values);
        if (!WriteRegisters(DownloadRegister))
            throw Exception(QStringLiteral("Could not write the test configuration!"));
        DoStatus(QStringLiteral("Downloaded"), 1000);
    }

    static constexpr int DownloadRegister = 100;
};

// The family makes a TTestFamily for each of its rows.
inline TBaseConverter* CreateTestFamilyConverter(TModelClass, int typeCode) { return new TTestFamily(int16_t(typeCode)); }
inline constexpr TConverterFamily TestFamily{.Id = TestFamilyId, .Name = "Test", .Create = &CreateTestFamilyConverter};

// Row 0 a plain module, row 1 a model that downloads as a KNX Modbus master does, row 2 one of
// the KNX gateways; each on an identification of its own.
inline constexpr ModelCatalogueEntry TestFamilyRows[] = {
    {0x7E57, 0x1, "TULK-TEST-MODULE", TestFamilyId, TGeneration::Original, TModelClass::BigIO},
    {0x7E57, 0x2, "TULK-TEST-MBMASTER", TestFamilyId, TGeneration::Original, TModelClass::KnxMbMaster},
    {0x7E57, 0x3, "TULK-TEST-KNX", TestFamilyId, TGeneration::Original, TModelClass::Knx},
};
