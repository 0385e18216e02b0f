#include "io/ui/Iomodulepages.h"

namespace {

constexpr TModbusSettings k2RISettings = IoModuleSettings("2RI");
constexpr TModbusSettings k4DISettings = IoModuleSettings("4DI");
constexpr TModbusSettings k1ROSettings = IoModuleSettings("1RO");
constexpr TModbusSettings k2RTDSettings = IoModuleSettings("2RTD");
constexpr TModbusSettings k1LEDSettings = IoModuleSettings("1LED");

} // namespace

// ---- 2RI ---------------------------------------------------------------------------------------

TConverterFamilyPage* T2RIPage::Create(TPageHost& host, QWidget* parent) { return new T2RIPage(host, parent); }

T2RIPage::T2RIPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("ts2RI"), &k2RISettings, parent)
{
}

void T2RIPage::ts2RIShow() { Host().SetProjectActions(false, true); }

QList<TConverterFamilyPage::TRefreshStep> T2RIPage::RefreshSteps(const TBaseConverter&)
{
    return {{"Refresh2RIValues", [this] { Refresh2RIValues(); }}};
}

// The 2RI module's live values: its unit fills it.
void T2RIPage::Refresh2RIValues() {}

// ---- 4DI ---------------------------------------------------------------------------------------

TConverterFamilyPage* T4DIPage::Create(TPageHost& host, QWidget* parent) { return new T4DIPage(host, parent); }

T4DIPage::T4DIPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("ts4DI"), &k4DISettings, parent)
{
}

void T4DIPage::ts4DIShow() { Host().SetProjectActions(false, true); }

QList<TConverterFamilyPage::TRefreshStep> T4DIPage::RefreshSteps(const TBaseConverter&)
{
    return {{"Refresh4DIValues", [this] { Refresh4DIValues(); }}};
}

// The 4DI module's live values: its unit fills it.
void T4DIPage::Refresh4DIValues() {}

// ---- 1RO ---------------------------------------------------------------------------------------

TConverterFamilyPage* T1ROPage::Create(TPageHost& host, QWidget* parent) { return new T1ROPage(host, parent); }

T1ROPage::T1ROPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("ts1RO"), &k1ROSettings, parent)
{
}

void T1ROPage::ts1ROShow() { Host().SetProjectActions(false, true); }

QList<TConverterFamilyPage::TRefreshStep> T1ROPage::RefreshSteps(const TBaseConverter&)
{
    return {{"Refresh1ROValues", [this] { Refresh1ROValues(); }}};
}

// The 1RO module's live values: its unit fills it.
void T1ROPage::Refresh1ROValues() {}

// ---- 2RTD --------------------------------------------------------------------------------------

TConverterFamilyPage* T2RTDPage::Create(TPageHost& host, QWidget* parent) { return new T2RTDPage(host, parent); }

T2RTDPage::T2RTDPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("ts2RTD"), &k2RTDSettings, parent)
{
}

void T2RTDPage::ts2RTDShow() { Host().SetProjectActions(false, true); }

QList<TConverterFamilyPage::TRefreshStep> T2RTDPage::RefreshSteps(const TBaseConverter&)
{
    return {{"Refresh2RTDValues", [this] { Refresh2RTDValues(); }}};
}

// The 2RTD module's live values: its unit fills it.
void T2RTDPage::Refresh2RTDValues() {}

// ---- 1LED --------------------------------------------------------------------------------------

TConverterFamilyPage* T1LEDPage::Create(TPageHost& host, QWidget* parent) { return new T1LEDPage(host, parent); }

T1LEDPage::T1LEDPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("ts1LED"), &k1LEDSettings, parent)
{
}

void T1LEDPage::ts1LEDShow() { Host().SetProjectActions(false, true); }

QList<TConverterFamilyPage::TRefreshStep> T1LEDPage::RefreshSteps(const TBaseConverter&)
{
    return {{"Refresh1LEDValues", [this] { Refresh1LEDValues(); }}};
}

// The 1LED module's live values: its unit fills it.
void T1LEDPage::Refresh1LEDValues() {}
