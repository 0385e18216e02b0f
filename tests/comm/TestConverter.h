#pragma once

#include "comm/Baseconverter.h"
#include "support/Testfamilies.h"

#include <QStringList>

// The smallest family: the base behaviour plus the restart every family shares.
class TTestConverter : public TBaseConverter {
public:
    explicit TTestConverter(int16_t typeCode = 0) : TBaseConverter(typeCode) {}
    void CheckConfig() override {}
    void Restart() override { RestartDevice(); }
    void EraseConfiguration() override {}
    void DownloadConfig() override {}
    void UploadConfig() override {}
    void VerifyConfig() override {}
    void GetInfoText(QStringList& lines) override { lines.clear(); }
    void SetupValueGrid(TStringGrid&, bool) override {}
    int GetRegisterCount() override { return 0; }
    void ReadValues(TStringGrid&) override {}
    void UnlinkTreeNodes() override {}
};

// A model of its own for a TTestConverter whose model does not matter to the test:
// TScopedModelRows rows(TestConverterRows).
inline constexpr ModelCatalogueEntry TestConverterRows[] = {{0x7E57, 0x10, "TULK-TEST-CONVERTER", TestFamilyId}};
