#pragma once

#include "comm/ui/Familypage.h"

#include "io/Iomodule.h"

// The "Modbus settings" of an I/O module family (cmb<family>Modbus...): all four, stored in the
// module's own settings.
constexpr TModbusSettings IoModuleSettings(const char* family)
{
    return {
        family, "Changing modbus address", "Changing modbus parity",
        [](TBaseConverter& c, int v) { static_cast<TIOModuleConverter&>(c).ModbusAddress = uint8_t(v); },
        [](TBaseConverter& c, uint32_t v) { static_cast<TIOModuleConverter&>(c).SetModbusBaudrate(v); },
        [](TBaseConverter& c, uint8_t v) { static_cast<TIOModuleConverter&>(c).SetModbusParity(v); },
        [](TBaseConverter& c, uint8_t v) { static_cast<TIOModuleConverter&>(c).SetModbusTwoStopBits(v); },
    };
}

// The family pages of the small I/O modules: the module's own Modbus settings and the test-mode
// refresh of its register list.

// 2RI modules (ts2RI).
class T2RIPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    T2RIPage(TPageHost& host, QWidget* parent);
    void Fill() override { ts2RIShow(); }
    void ts2RIShow();
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void Refresh2RIValues();
};

// 4DI modules (ts4DI).
class T4DIPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    T4DIPage(TPageHost& host, QWidget* parent);
    void Fill() override { ts4DIShow(); }
    void ts4DIShow();
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void Refresh4DIValues();
};

// 1RO modules (ts1RO).
class T1ROPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    T1ROPage(TPageHost& host, QWidget* parent);
    void Fill() override { ts1ROShow(); }
    void ts1ROShow();
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void Refresh1ROValues();
};

// 2RTD modules (ts2RTD).
class T2RTDPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    T2RTDPage(TPageHost& host, QWidget* parent);
    void Fill() override { ts2RTDShow(); }
    void ts2RTDShow();
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void Refresh2RTDValues();
};

// 1LED modules (ts1LED).
class T1LEDPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    T1LEDPage(TPageHost& host, QWidget* parent);
    void Fill() override { ts1LEDShow(); }
    void ts1LEDShow();
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void Refresh1LEDValues();
};
