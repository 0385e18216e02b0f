#pragma once

// An M-Bus gateway of the tests' own for test mode (the window's pages treat it as the M-Bus
// class): three registers from 0 in the value grid, a configuration check that reads register
// 3000, and live values read through the real Modbus master. Failures are scriptable. Its models
// join the program through TScopedTestFamily(BenchFamily, BenchFamilyRows).

#include "mbus/Mbusconverter.h"
#include "support/Testfamilies.h"
#include "comm/Valuedatatype.h"
#include "platform/Exception.h"
#include "platform/Stringgrid.h"

#include <QStringList>

class TBenchFamily : public TMBusConverter {
public:
    explicit TBenchFamily(int16_t typeCode) : TMBusConverter(typeCode) { SetName(QStringLiteral("Bench")); }
    // The device holds a configuration when register 3000 is not 0.
    void VerifyConfig() override
    {
        ++Verifications;
        ClearRxRegisters();
        if (!ReadHoldingRegisters(ConfigRegister, 1) || PopRxRegister() == 0)
            throw Exception(QStringLiteral("Configuration of Bench differs!"));
    }
    void GetInfoText(QStringList& lines) override
    {
        lines.clear();
        lines << QStringLiteral("Bench line");
    }
    void SetupValueGrid(TStringGrid& grid, bool header) override
    {
        grid.SetColCount(5);
        if (header)
            grid.SetRow(0, {QStringLiteral("Modbus register"), QStringLiteral("Datatype"), QStringLiteral("Content"),
                            QStringLiteral("Data source")});
        for (int r = 0; r < ValueCount; ++r)
            grid.SetRow(r + 1, {ModbusReferenceText(r), ModbusDataTypeText(dtUInt16), Captions[r], QStringLiteral("bench")});
    }
    int GetRegisterCount() override { return ValueCount; }
    void ReadValues(TStringGrid& grid) override
    {
        ++Reads;
        if (RaiseOnRead)
            throw Exception(QStringLiteral("Bench read failed!"));
        ClearRxRegisters();
        const bool ok = ReadHoldingRegisters(0, ValueCount);
        for (int r = 0; r < ValueCount; ++r)
            grid.SetCell(4, r + 1, ok ? QString::number(PopRxRegister()) : QStringLiteral("????"));
    }

    static constexpr int ValueCount = 3;
    static constexpr int ConfigRegister = 3000;
    QStringList Captions = {QStringLiteral("Energy"), QStringLiteral("12\" pipe"), QStringLiteral("Flow, total")};
    bool RaiseOnRead = false;
    int Reads = 0;
    int Verifications = 0;
};

inline TBaseConverter* CreateBenchConverter(TModelClass, int typeCode) { return new TBenchFamily(int16_t(typeCode)); }
inline constexpr TConverterFamily BenchFamily{.Id = TestFamilyId, .Name = "Bench", .Create = &CreateBenchConverter};

// Row 0 an older M-Bus gateway, row 1 a 2020 one; each on an identification of its own.
inline constexpr ModelCatalogueEntry BenchFamilyRows[] = {
    {0xBE4C, 0x1, "TULK-BENCH", TestFamilyId, TGeneration::Original, TModelClass::MBus,
     {TPageKind::MBus}, {TTestModeGroup::MBus}, {}, nullptr, {}, {8, 200, -1}},
    {0xBE4C, 0x2, "TULK-BENCH2020", TestFamilyId, TGeneration::MBus2020, TModelClass::MBus,
     {TPageKind::MBus, PageFlag::DeviceSettings}, {TTestModeGroup::MBus}, {}, nullptr, {}, {2, 20, 40}},
};
constexpr int OlderBenchRow = 0;
constexpr int NewerBenchRow = 1;
