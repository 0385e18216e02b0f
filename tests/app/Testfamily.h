#pragma once

// A converter family of the tests' own: the base behaviour, and a download that writes three
// registers from 100 through the real Modbus master and reports its progress.

#include "comm/Baseconverter.h"
#include "platform/Exception.h"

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
