// The converter page of the main window: connection settings, converter information, and the
// family pages with the device-side Modbus settings.

#include "app/Main.h"

#include "app/Logging.h"
#include "app/Modeldescriptions.h"
#include "app/Project.h"
#include "catalogue/Reconst.h"
#include "dali/Daliconverter.h"
#include "dali/Dalipagedata.h"
#include "io/Iomodule.h"
#include "knx/Eibconverter.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"
#include "io/Dmxconverter.h"
#include "mbus/Mbusconverter.h"
#include "platform/Registry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString RegistryKey = QStringLiteral("\\SOFTWARE\\TULK\\Brimlet\\1.0");

// ---- the family page of each type code: one table ---------------------------------------------

enum class TFamily {
    None, MBus, Dali, Eib, DMX, RI2, DI4, KNX, KNX_MBMASTER, ENOCEAN, RTD2, RO1, SLIMIOs, LED1, BIGIOs
};

enum TPageFlag : unsigned {
    TestConnectionOn = 1u << 0,
    TestOn = 1u << 1,
    TestOff = 1u << 2,
    DaliLampActions = 1u << 3,
    HideMBusModbus = 1u << 4,
    HideKnxParityStops = 1u << 5,
    HideEnoceanModbus = 1u << 6,
    MBusBench = 1u << 7,
    EibBench = 1u << 8,
};

struct TFamilyPageRow {
    int First;
    int Last;
    TFamily Family;
    unsigned Flags;
    const char* Title;   // the converter's Title (KNX, KNX Modbus-master and EnOcean classes)
};

constexpr unsigned IoModule = TestConnectionOn | TestOn;

constexpr TFamilyPageRow kFamilyPages[] = {
    {0, 1, TFamily::MBus, MBusBench, nullptr},
    {8, 9, TFamily::MBus, MBusBench, nullptr},
    {117, 121, TFamily::MBus, MBusBench, nullptr},
    {61, 64, TFamily::MBus, HideMBusModbus | MBusBench, nullptr},
    {122, 126, TFamily::MBus, HideMBusModbus | MBusBench, nullptr},
    {2, 3, TFamily::Dali, TestConnectionOn | DaliLampActions | TestOff, nullptr},
    {127, 128, TFamily::Dali, TestConnectionOn | DaliLampActions | TestOn, nullptr},
    {5, 5, TFamily::Eib, EibBench, nullptr},
    {11, 11, TFamily::Eib, EibBench, nullptr},
    {6, 7, TFamily::DMX, TestConnectionOn | TestOff, nullptr},
    {12, 13, TFamily::RI2, IoModule, nullptr},
    {90, 91, TFamily::RI2, IoModule, nullptr},
    {82, 83, TFamily::DI4, IoModule, nullptr},
    {92, 93, TFamily::DI4, IoModule, nullptr},
    {21, 22, TFamily::RO1, IoModule, nullptr},
    {29, 30, TFamily::RTD2, IoModule, nullptr},
    {71, 71, TFamily::RTD2, IoModule, nullptr},
    {88, 89, TFamily::RTD2, IoModule, nullptr},
    {31, 32, TFamily::LED1, IoModule, nullptr},
    {106, 107, TFamily::LED1, IoModule, nullptr},
    {16, 16, TFamily::KNX, IoModule, "TULK-KNX-MODBUS"},
    {17, 17, TFamily::KNX, IoModule, "TULK-KNX-ASCII"},
    {66, 66, TFamily::KNX, IoModule | HideKnxParityStops, "TULK-KNX-ETH old"},
    {111, 111, TFamily::KNX, IoModule, "TULK-KNX-SIO"},
    {112, 112, TFamily::KNX, IoModule, "TULK-KNX-ETH"},
    {18, 18, TFamily::KNX_MBMASTER, IoModule, "TULK-KNX-MBMASTER"},
    {14, 14, TFamily::ENOCEAN, IoModule, "TULK-ENOCEAN-MODBUS"},
    {15, 15, TFamily::ENOCEAN, IoModule, "TULK-ENOCEAN-ASCII"},
    {67, 67, TFamily::ENOCEAN, IoModule | HideEnoceanModbus, "TULK-ENOCEAN-ETH"},
    {113, 113, TFamily::ENOCEAN, IoModule, "TULK-ENO-SIO"},
    {114, 114, TFamily::ENOCEAN, IoModule | HideEnoceanModbus, "TULK-ENO-ETH"},
    {94, 105, TFamily::SLIMIOs, IoModule, nullptr},
    {109, 110, TFamily::SLIMIOs, IoModule, nullptr},
    {129, 134, TFamily::SLIMIOs, IoModule, nullptr},
    {37, 45, TFamily::BIGIOs, IoModule, nullptr},
    {49, 49, TFamily::BIGIOs, IoModule, nullptr},
    {53, 55, TFamily::BIGIOs, IoModule, nullptr},
    {57, 58, TFamily::BIGIOs, IoModule, nullptr},
    {72, 72, TFamily::BIGIOs, IoModule, nullptr},
    {74, 74, TFamily::BIGIOs, IoModule, nullptr},
    {84, 84, TFamily::BIGIOs, IoModule, nullptr},
    {108, 108, TFamily::BIGIOs, IoModule, nullptr},
    {115, 116, TFamily::BIGIOs, IoModule, nullptr},
    {135, 136, TFamily::BIGIOs, IoModule, nullptr},
    {138, 139, TFamily::BIGIOs, IoModule, nullptr},
    {141, 142, TFamily::BIGIOs, IoModule, nullptr},
    {145, 145, TFamily::BIGIOs, IoModule, nullptr},
    {151, 153, TFamily::BIGIOs, IoModule, nullptr},
    {176, 178, TFamily::BIGIOs, IoModule, nullptr},
    {180, 181, TFamily::BIGIOs, IoModule, nullptr},
    {249, 249, TFamily::BIGIOs, IoModule, nullptr},
    {251, 252, TFamily::BIGIOs, IoModule, nullptr},
};

const TFamilyPageRow* FamilyPageRow(int typeCode)
{
    for (const TFamilyPageRow& row : kFamilyPages)
        if (typeCode >= row.First && typeCode <= row.Last)
            return &row;
    return nullptr;
}

TFamily FamilyOf(int typeCode)
{
    const TFamilyPageRow* row = FamilyPageRow(typeCode);
    return row ? row->Family : TFamily::None;
}

// ---- the device-side Modbus settings of each family page --------------------------------------

struct TFamilySettingsRow {
    const char* Name;        // part of the control names: cmb<Name>Modbus<Kind>
    TFamily Family;
    bool HasBaud;
    bool HasParityStops;
    const char* AddressTag;
    const char* ParityTag;
    void (*SetAddress)(TBaseConverter&, int);
    void (*SetBaud)(TBaseConverter&, uint32_t);
    void (*SetParity)(TBaseConverter&, uint8_t);
    void (*SetStops)(TBaseConverter&, uint8_t);
};

template <class T> T& As(TBaseConverter& c) { return static_cast<T&>(c); }

constexpr TFamilySettingsRow kFamilySettings[] = {
    {"MBus", TFamily::MBus, true, true, "Changing modbus address", "Changing modbus parity",
     [](TBaseConverter& c, int v) { As<TMBusConverter>(c).ModbusAddress = uint8_t(v); },
     [](TBaseConverter& c, uint32_t v) { As<TMBusConverter>(c).SetModbusBaudrate(v); },
     [](TBaseConverter& c, uint8_t v) { As<TMBusConverter>(c).SetModbusParity(v); },
     [](TBaseConverter& c, uint8_t v) { As<TMBusConverter>(c).SetModbusTwoStopBits(v); }},
    {"Dali", TFamily::Dali, true, true, "Changing modbus address", "Changing modbus parity",
     [](TBaseConverter& c, int v) { As<TDaliConverter>(c).modbus_adr = uint8_t(v); },
     [](TBaseConverter& c, uint32_t v) { As<TDaliConverter>(c).SetModbusBaudrate(v); },
     [](TBaseConverter& c, uint8_t v) { As<TDaliConverter>(c).SetModbusParity(v); },
     [](TBaseConverter& c, uint8_t v) { As<TDaliConverter>(c).SetModbusTwoStopBits(v); }},
    {"KNX", TFamily::KNX, true, true, "Changing KNX modbus address", "Changing KNX modbus parity",
     [](TBaseConverter& c, int v) { As<TKNXConverter>(c).ModbusAddress = uint8_t(v); },
     [](TBaseConverter& c, uint32_t v) { As<TKNXConverter>(c).SetModbusBaudrate(int32_t(v)); },
     [](TBaseConverter& c, uint8_t v) { As<TKNXConverter>(c).SetModbusParity(v); },
     [](TBaseConverter& c, uint8_t v) { As<TKNXConverter>(c).SetModbusTwoStopBits(v); }},
    {"KNX_MBMASTER", TFamily::KNX_MBMASTER, false, true, "Changing KNX MBMASTER modbus address",
     "Changing KNX MBMASTER modbus parity",
     [](TBaseConverter& c, int v) { c.SetMasterAddress(uint8_t(v)); }, nullptr,
     [](TBaseConverter& c, uint8_t v) { As<TKNXMBMASTERConverter>(c).SetModbusParity(v); },
     [](TBaseConverter& c, uint8_t v) { As<TKNXMBMASTERConverter>(c).SetModbusTwoStopBits(v); }},
    {"ENOCEAN", TFamily::ENOCEAN, true, true, "Changing ENOCEAN modbus address", "Changing ENOCEAN modbus parity",
     [](TBaseConverter& c, int v) { As<TENOCEANConverter>(c).ModbusAddress = uint8_t(v); },
     [](TBaseConverter& c, uint32_t v) { As<TENOCEANConverter>(c).SetModbusBaudrate(v); },
     [](TBaseConverter& c, uint8_t v) { As<TENOCEANConverter>(c).SetModbusParity(v); },
     [](TBaseConverter& c, uint8_t v) { As<TENOCEANConverter>(c).SetModbusTwoStopBits(v); }},
    {"DMX", TFamily::DMX, false, true, "Changing modbus address", "Changing modbus parity",
     [](TBaseConverter& c, int v) { As<TDMXConverter>(c).ModbusAddress = uint8_t(v); }, nullptr,
     [](TBaseConverter& c, uint8_t v) { As<TDMXConverter>(c).SetModbusParity(v); },
     [](TBaseConverter& c, uint8_t v) { As<TDMXConverter>(c).SetModbusTwoStopBits(v); }},
#define BRIMLET_IO_MODULE_SETTINGS(name, family)                                                       \
    {name, family, true, true, "Changing modbus address", "Changing modbus parity",                     \
     [](TBaseConverter& c, int v) { As<TIOModuleConverter>(c).ModbusAddress = uint8_t(v); },            \
     [](TBaseConverter& c, uint32_t v) { As<TIOModuleConverter>(c).SetModbusBaudrate(v); },            \
     [](TBaseConverter& c, uint8_t v) { As<TIOModuleConverter>(c).SetModbusParity(v); },               \
     [](TBaseConverter& c, uint8_t v) { As<TIOModuleConverter>(c).SetModbusTwoStopBits(v); }}
    BRIMLET_IO_MODULE_SETTINGS("2RI", TFamily::RI2),
    BRIMLET_IO_MODULE_SETTINGS("4DI", TFamily::DI4),
    BRIMLET_IO_MODULE_SETTINGS("1RO", TFamily::RO1),
    BRIMLET_IO_MODULE_SETTINGS("SLIMIOs", TFamily::SLIMIOs),
    BRIMLET_IO_MODULE_SETTINGS("1LED", TFamily::LED1),
    BRIMLET_IO_MODULE_SETTINGS("2RTD", TFamily::RTD2),
#undef BRIMLET_IO_MODULE_SETTINGS
    {"Eib", TFamily::Eib, false, false, "Changing modbus address", nullptr,
     [](TBaseConverter& c, int v) { As<TEibConverter>(c).ModbusAddress = uint8_t(v); }, nullptr, nullptr, nullptr},
};

const TFamilySettingsRow* FamilySettingsRow(const QString& name)
{
    for (const TFamilySettingsRow& row : kFamilySettings)
        if (name == QLatin1String(row.Name))
            return &row;
    return nullptr;
}

// The older serial M-Bus gateways keep a line-speed code instead of a bit rate: the codes the
// maker's other gateways use (0 9600, 1 19200, 2 38400, 3 57600).
constexpr int kOlderMBusSpeedCodes[] = {9600, 19200, 38400, 57600};

bool IsOlderSerialMBus(int typeCode) { return typeCode == 0 || typeCode == 1 || typeCode == 8 || typeCode == 9; }

uint8_t ParityCode(const QString& text)
{
    if (text == QLatin1String("EVEN"))
        return 1;
    if (text == QLatin1String("ODD"))
        return 2;
    return 0;
}

uint8_t StopsCode(const QString& text) { return text == QLatin1String("2 stopbits") ? 1 : 0; }

int ParityIndex(int parity) { return parity == 1 || parity == 2 ? parity : 0; }
int StopsIndex(int stops) { return stops == 1 ? 1 : 0; }

QLabel* PlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    return label;
}

} // namespace

// ---- building the page ------------------------------------------------------------------------

QComboBox* TwinMain::FamilyCombo(const QString& family, const QString& kind) const
{
    return FamilyCombos.value(family + QLatin1Char('/') + kind);
}

QLabel* TwinMain::FamilyLabel(const QString& family, const QString& kind) const
{
    return FamilyLabels.value(family + QLatin1Char('/') + kind);
}

QWidget* TwinMain::AddFamilyPage(const char* name, void (TwinMain::*filler)(), const QString& modbusFamily,
                                 const QStringList& kinds)
{
    // Each family page scrolls, so a family with many controls never clips on a small screen.
    auto* page = new QScrollArea(ConverterPage);
    page->setObjectName(QLatin1String(name));
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(page);
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!kinds.isEmpty()) {
        auto* group = new QGroupBox(QStringLiteral("Modbus settings"), inner);
        auto* grid = new QGridLayout(group);
        static const QHash<QString, QString> captions{{QStringLiteral("Adr"), QStringLiteral("Modbus address:")},
                                                      {QStringLiteral("Br"), QStringLiteral("Modbus baudrate:")},
                                                      {QStringLiteral("Pa"), QStringLiteral("Modbus parity:")},
                                                      {QStringLiteral("St"), QStringLiteral("Modbus stopbits:")}};
        int column = 0;
        for (const QString& kind : kinds) {
            auto* label = new QLabel(captions.value(kind), group);
            label->setObjectName(QStringLiteral("lbl%1Modbus%2").arg(modbusFamily, kind));
            auto* combo = new QComboBox(group);
            combo->setObjectName(QStringLiteral("cmb%1Modbus%2").arg(modbusFamily, kind));
            combo->setMinimumContentsLength(8);
            ConnectComboHandler(combo);
            grid->addWidget(label, 0, column);
            grid->addWidget(combo, 1, column);
            ++column;
            FamilyCombos.insert(modbusFamily + QLatin1Char('/') + kind, combo);
            FamilyLabels.insert(modbusFamily + QLatin1Char('/') + kind, label);
        }
        grid->setColumnStretch(column, 1);
        layout->addWidget(group);
    }
    auto* content = new QVBoxLayout;
    layout->addLayout(content);
    layout->addStretch(1);
    FamilyContent.insert(page, content);
    page->setWidget(inner);
    ConverterPage->addWidget(page);
    RegisterPage(page, filler);
    return page;
}

void TwinMain::BuildConverterPage()
{
    tsConverter = new QWidget(MainPage);
    tsConverter->setObjectName(QStringLiteral("tsConverter"));
    auto* layout = new QVBoxLayout(tsConverter);
    auto combo = [this](QWidget* parent, const char* name) {
        auto* c = new QComboBox(parent);
        c->setObjectName(QLatin1String(name));
        ConnectComboHandler(c);
        return c;
    };
    auto edit = [](QWidget* parent, const char* name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        return e;
    };

    // Upper part: how the PC reaches the converter, and what it is.
    auto* top = new QHBoxLayout;
    auto* connection = new QGroupBox(QStringLiteral("Local COM port settings"), tsConverter);
    auto* grid = new QGridLayout(connection);
    cmbUnit = combo(connection, "cmbUnit");
    cmbDevice = combo(connection, "cmbDevice");
    cmbBaudrate = combo(connection, "cmbBaudrate");
    cmbParity = combo(connection, "cmbParity");
    cmbStops = combo(connection, "cmbStops");
    txtIp = edit(connection, "txtIp");
    txtPort = edit(connection, "txtPort");
    ConnectExitHandler(txtIp, &TwinMain::ConverterChangeOnExit);
    ConnectExitHandler(txtPort, &TwinMain::ConverterChangeOnExit);
    grid->addWidget(PlainLabel(QStringLiteral("Modbus unit:"), connection), 0, 0);
    grid->addWidget(cmbUnit, 0, 1);
    grid->addWidget(PlainLabel(QStringLiteral("Device:"), connection), 1, 0);
    grid->addWidget(cmbDevice, 1, 1);
    grid->addWidget(PlainLabel(QStringLiteral("Baudrate:"), connection), 2, 0);
    grid->addWidget(cmbBaudrate, 2, 1);
    grid->addWidget(PlainLabel(QStringLiteral("IP-Address:"), connection), 0, 2);
    grid->addWidget(txtIp, 0, 3);
    grid->addWidget(PlainLabel(QStringLiteral("Port:"), connection), 1, 2);
    grid->addWidget(txtPort, 1, 3);
    grid->addWidget(PlainLabel(QStringLiteral("Parity:"), connection), 2, 2);
    grid->addWidget(cmbParity, 2, 3);
    grid->addWidget(PlainLabel(QStringLiteral("Stopbits:"), connection), 3, 2);
    grid->addWidget(cmbStops, 3, 3);
    top->addWidget(connection, 1);

    auto* common = new QGroupBox(tsConverter);
    auto* form = new QFormLayout(common);
    labSwVersion = new QLabel(common);
    labSwVersion->setObjectName(QStringLiteral("labSwVersion"));
    labError = new QLabel(common);
    labError->setObjectName(QStringLiteral("labError"));
    txtConvName = edit(common, "txtConvName");
    ConnectExitHandler(txtConvName, &TwinMain::ChangeNodeNameOnExit);
    connect(txtConvName, &QLineEdit::returnPressed, this, [this] {
        RunCommand([this] { ChangeNodeNameOnExit(txtConvName); });
        txtConvName->clearFocus();
    });
    labDeviceType = new QLabel(common);
    labDeviceType->setObjectName(QStringLiteral("labDeviceType"));
    labDeviceType->setWordWrap(true);
    form->addRow(QStringLiteral("Software version:"), labSwVersion);
    form->addRow(QStringLiteral("State:"), labError);
    form->addRow(QStringLiteral("Name:"), txtConvName);
    form->addRow(labDeviceType);
    top->addWidget(common, 1);
    layout->addLayout(top);

    // Lower part: the family page.
    auto* specific = new QLabel(QStringLiteral("Device specific"), tsConverter);
    specific->setFrameShape(QFrame::StyledPanel);
    specific->setStyleSheet(QStringLiteral("font-weight: bold; padding: 2px;"));
    layout->addWidget(specific);
    CommonConverterToolBar = new QToolBar(QStringLiteral("Converter"), tsConverter);
    CommonConverterToolBar->setObjectName(QStringLiteral("CommonConverterToolBar"));
    CommonConverterToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    CommonConverterToolBar->addActions({actConverterDownload, actTestConnection, actConverterTest});
    layout->addWidget(CommonConverterToolBar);
    ConverterPage = new QStackedWidget(tsConverter);
    ConverterPage->setObjectName(QStringLiteral("ConverterPage"));
    layout->addWidget(ConverterPage, 1);

    const QStringList all{QStringLiteral("Adr"), QStringLiteral("Br"), QStringLiteral("Pa"), QStringLiteral("St")};
    const QStringList noBaud{QStringLiteral("Adr"), QStringLiteral("Pa"), QStringLiteral("St")};

    tsMBus = AddFamilyPage("tsMBus", &TwinMain::tsMBusShow, QStringLiteral("MBus"), all);
    cmbMBusModbusAdr = FamilyCombo(QStringLiteral("MBus"), QStringLiteral("Adr"));
    {
        auto* group = new QGroupBox(QStringLiteral("M-Bus settings"), tsMBus);
        auto* g = new QGridLayout(group);
        cmbMBusBr = combo(group, "cmbMBusBr");
        txtMBusTimeout = edit(group, "txtMBusTimeout");
        txtMBusPollTimeout = edit(group, "txtMBusPollTimeout");
        eMBUSStart = edit(group, "eMBUSStart");
        eMBUSEnd = edit(group, "eMBUSEnd");
        for (QLineEdit* e : {txtMBusTimeout, txtMBusPollTimeout, eMBUSStart, eMBUSEnd})
            ConnectExitHandler(e, &TwinMain::ConverterChangeOnExit);
        g->addWidget(PlainLabel(QStringLiteral("M-Bus baudrate:"), group), 0, 0);
        g->addWidget(cmbMBusBr, 1, 0);
        g->addWidget(PlainLabel(QStringLiteral("M-Bus timeout:"), group), 0, 1);
        g->addWidget(txtMBusTimeout, 1, 1);
        g->addWidget(PlainLabel(QStringLiteral("M-Bus poll timeout:"), group), 0, 2);
        g->addWidget(txtMBusPollTimeout, 1, 2);
        g->addWidget(PlainLabel(QStringLiteral("Search from:"), group), 0, 3);
        g->addWidget(eMBUSStart, 1, 3);
        g->addWidget(PlainLabel(QStringLiteral("to:"), group), 0, 4);
        g->addWidget(eMBUSEnd, 1, 4);
        FamilyContent.value(tsMBus)->addWidget(group);
    }

    tsDali = AddFamilyPage("tsDali", &TwinMain::tsDaliShow, QStringLiteral("Dali"), all);
    {
        QVBoxLayout* content = FamilyContent.value(tsDali);
        auto* row = new QHBoxLayout;
        grpDALIAutoFunctions = new QGroupBox(QStringLiteral("Auto functions"), tsDali);
        grpDALIAutoFunctions->setObjectName(QStringLiteral("grpDALIAutoFunctions"));
        auto* af = new QFormLayout(grpDALIAutoFunctions);
        auto check = [](QWidget* parent, const char* name, const QString& text) {
            auto* c = new QCheckBox(text, parent);
            c->setObjectName(QLatin1String(name));
            return c;
        };
        cbDALIAutoFunctionsRun = check(grpDALIAutoFunctions, "cbDALIAutoFunctionsRun", QStringLiteral("Auto functions running"));
        cbDALI10AFLampLevel = check(grpDALIAutoFunctions, "cbDALI10AFLampLevel", QStringLiteral("DALI 1.0 lamp level polling"));
        cbDALI10AFLampStatus = check(grpDALIAutoFunctions, "cbDALI10AFLampStatus", QStringLiteral("DALI 1.0 lamp status polling"));
        cbDALI20AFInstancePolling = check(grpDALIAutoFunctions, "cbDALI20AFInstancePolling", QStringLiteral("DALI 2.0 instance polling"));
        eDALI10AFPollingPause = edit(grpDALIAutoFunctions, "eDALI10AFPollingPause");
        eDALI20AFPollingPause = edit(grpDALIAutoFunctions, "eDALI20AFPollingPause");
        af->addRow(cbDALIAutoFunctionsRun);
        af->addRow(cbDALI10AFLampLevel);
        af->addRow(cbDALI10AFLampStatus);
        af->addRow(cbDALI20AFInstancePolling);
        af->addRow(QStringLiteral("DALI 1.0 polling pause:"), eDALI10AFPollingPause);
        af->addRow(QStringLiteral("DALI 2.0 polling pause:"), eDALI20AFPollingPause);
        row->addWidget(grpDALIAutoFunctions);

        grpDALIWatchdogTimer = new QGroupBox(QStringLiteral("Watchdog timer"), tsDali);
        grpDALIWatchdogTimer->setObjectName(QStringLiteral("grpDALIWatchdogTimer"));
        auto* wd = new QGridLayout(grpDALIWatchdogTimer);
        eDALIWDTime = edit(grpDALIWatchdogTimer, "eDALIWDTime");
        wd->addWidget(PlainLabel(QStringLiteral("Watchdog time (s):"), grpDALIWatchdogTimer), 0, 0);
        wd->addWidget(eDALIWDTime, 0, 1);
        for (int n = 0; n < 4; ++n) {
            auto make = [&](const QString& name) {
                auto* c = new QComboBox(grpDALIWatchdogTimer);
                c->setObjectName(name);
                c->setMinimumContentsLength(10);
                c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                return c;
            };
            cbDALIWDTCmdAdr[size_t(n)] = make(QStringLiteral("cbDALIWDTCmd%1Adr").arg(n + 1));
            cbDALIWDTCmdCmd[size_t(n)] = make(QStringLiteral("cbDALIWDTCmd%1Cmd").arg(n + 1));
            cbDALIWDTCmdBrightness[size_t(n)] = make(QStringLiteral("cbDALIWDTCmd%1Brightness").arg(n + 1));
            wd->addWidget(PlainLabel(QStringLiteral("Action %1:").arg(n + 1), grpDALIWatchdogTimer), n + 1, 0);
            wd->addWidget(cbDALIWDTCmdAdr[size_t(n)], n + 1, 1);
            wd->addWidget(cbDALIWDTCmdCmd[size_t(n)], n + 1, 2);
            wd->addWidget(cbDALIWDTCmdBrightness[size_t(n)], n + 1, 3);
        }
        row->addWidget(grpDALIWatchdogTimer, 1);
        content->addLayout(row);

        gD20DeviceConfig = new QGroupBox(QStringLiteral("DALI 2.0 input devices"), tsDali);
        gD20DeviceConfig->setObjectName(QStringLiteral("gD20DeviceConfig"));
        auto* d20 = new QGridLayout(gD20DeviceConfig);
        for (int i = 0; i < 8; ++i) {
            auto* c = new QComboBox(gD20DeviceConfig);
            c->setObjectName(QStringLiteral("cbD20DeviceType%1").arg(i + 1));
            c->setMinimumContentsLength(16);
            c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            cbD20DeviceType[size_t(i)] = c;
            d20->addWidget(PlainLabel(QStringLiteral("Input %1:").arg(i + 1), gD20DeviceConfig), i / 2, (i % 2) * 2);
            d20->addWidget(c, i / 2, (i % 2) * 2 + 1);
        }
        content->addWidget(gD20DeviceConfig);

        auto* test = new QGroupBox(QStringLiteral("DALI test"), tsDali);
        auto* t = new QGridLayout(test);
        cmbDaliShortAdr = new QComboBox(test);
        cmbDaliShortAdr->setObjectName(QStringLiteral("cmbDaliShortAdr"));
        cmbDaliGroupAdr = combo(test, "cmbDaliGroupAdr");
        for (int g = 1; g <= 16; ++g)
            cmbDaliGroupAdr->addItem(QString::number(g));
        cmbDaliCommand = new QComboBox(test);
        cmbDaliCommand->setObjectName(QStringLiteral("cmbDaliCommand"));
        cmbDaliCommand->setMinimumContentsLength(24);
        cmbDaliCommand->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cbDALIMonitor = new QCheckBox(QStringLiteral("DALI monitor"), test);
        cbDALIMonitor->setObjectName(QStringLiteral("cbDALIMonitor"));
        t->addWidget(PlainLabel(QStringLiteral("Short address:"), test), 0, 0);
        t->addWidget(cmbDaliShortAdr, 0, 1);
        t->addWidget(PlainLabel(QStringLiteral("Group:"), test), 0, 2);
        t->addWidget(cmbDaliGroupAdr, 0, 3);
        t->addWidget(PlainLabel(QStringLiteral("Command:"), test), 1, 0);
        t->addWidget(cmbDaliCommand, 1, 1, 1, 3);
        t->addWidget(cbDALIMonitor, 2, 0, 1, 2);
        t->setColumnStretch(4, 1);
        content->addWidget(test);
    }

    tsEib = AddFamilyPage("tsEib", &TwinMain::tsEibShow, QStringLiteral("Eib"), {QStringLiteral("Adr")});
    {
        auto* form = new QFormLayout;
        txtEibPhysicalAdr = edit(tsEib, "txtEibPhysicalAdr");
        ConnectExitHandler(txtEibPhysicalAdr, &TwinMain::ConverterChangeOnExit);
        form->addRow(QStringLiteral("Physical address:"), txtEibPhysicalAdr);
        EibHistoryGrid = new QTableWidget(17, 3, tsEib);
        EibHistoryGrid->setObjectName(QStringLiteral("EibHistoryGrid"));
        EibHistoryGrid->horizontalHeader()->hide();
        EibHistoryGrid->verticalHeader()->hide();
        EibHistoryGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        const int rowHeight = EibHistoryGrid->fontMetrics().height() + 6;
        EibHistoryGrid->verticalHeader()->setMinimumSectionSize(rowHeight);
        EibHistoryGrid->verticalHeader()->setDefaultSectionSize(rowHeight);
        EibHistoryGrid->setMinimumHeight(rowHeight * 17 + 4);
        FamilyContent.value(tsEib)->addLayout(form);
        FamilyContent.value(tsEib)->addWidget(EibHistoryGrid);
    }

    tsDMX = AddFamilyPage("tsDMX", &TwinMain::tsDMXShow, QStringLiteral("DMX"), noBaud);
    {
        auto* form = new QFormLayout;
        DMXLen = combo(tsDMX, "DMXLen");
        form->addRow(QStringLiteral("DMX length:"), DMXLen);
        FamilyContent.value(tsDMX)->addLayout(form);
    }
    ts2RI = AddFamilyPage("ts2RI", &TwinMain::ts2RIShow, QStringLiteral("2RI"), all);
    ts4DI = AddFamilyPage("ts4DI", &TwinMain::ts4DIShow, QStringLiteral("4DI"), all);
    tsKNX = AddFamilyPage("tsKNX", &TwinMain::tsKNXShow, QStringLiteral("KNX"), all);
    {
        auto* form = new QFormLayout;
        tbKNXAddress = edit(tsKNX, "tbKNXAddress");
        ConnectExitHandler(tbKNXAddress, &TwinMain::ConverterTextChange);
        connect(tbKNXAddress, &QLineEdit::returnPressed, this, [this] { RunCommand([this] { ConverterTextChange(tbKNXAddress); }); });
        form->addRow(QStringLiteral("KNX physical address:"), tbKNXAddress);
        FamilyContent.value(tsKNX)->addLayout(form);
    }
    tsKNX_MBMASTER = AddFamilyPage("tsKNX_MBMASTER", &TwinMain::tsKNXMBMASTERShow, QStringLiteral("KNX_MBMASTER"), noBaud);
    {
        auto* form = new QFormLayout;
        tbKNX_MBMASTERAddress = edit(tsKNX_MBMASTER, "tbKNX_MBMASTERAddress");
        ConnectExitHandler(tbKNX_MBMASTERAddress, &TwinMain::ConverterTextChange);
        connect(tbKNX_MBMASTERAddress, &QLineEdit::returnPressed, this,
                [this] { RunCommand([this] { ConverterTextChange(tbKNX_MBMASTERAddress); }); });
        form->addRow(QStringLiteral("KNX physical address:"), tbKNX_MBMASTERAddress);
        FamilyContent.value(tsKNX_MBMASTER)->addLayout(form);
    }
    tsENOCEAN = AddFamilyPage("tsENOCEAN", &TwinMain::tsENOCEANShow, QStringLiteral("ENOCEAN"), all);
    ts2RTD = AddFamilyPage("ts2RTD", &TwinMain::ts2RTDShow, QStringLiteral("2RTD"), all);
    ts1RO = AddFamilyPage("ts1RO", &TwinMain::ts1ROShow, QStringLiteral("1RO"), all);
    tsSLIMIOs = AddFamilyPage("tsSLIMIOs", &TwinMain::tsSLIMIOsShow, QStringLiteral("SLIMIOs"), all);
    ts1LED = AddFamilyPage("ts1LED", &TwinMain::ts1LEDShow, QStringLiteral("1LED"), all);
    tsBIGIOs = AddFamilyPage("tsBIGIOs", &TwinMain::tsBIGIOsShow, QString(), {});

    MainPage->addWidget(tsConverter);
    RegisterPage(tsConverter, &TwinMain::tsConverterShow);
}

// ---- filling ----------------------------------------------------------------------------------

void TwinMain::UpdateInterfaceControls(const QString& device)
{
    const bool tcp = device == QLatin1String("TCP/IP") || device == QLatin1String("MB/TCP");
    cmbBaudrate->setEnabled(!tcp);
    cmbParity->setEnabled(!tcp);
    cmbStops->setEnabled(!tcp);
    txtIp->setEnabled(tcp);
    txtPort->setEnabled(tcp);
}

void TwinMain::tsConverterShow()
{
    TBaseConverter* converter = SelectedConverter();
    if (!converter)
        return;
    cmbUnit->setCurrentIndex(converter->GetUnitAddress() < cmbUnit->count() ? converter->GetUnitAddress() : -1);
    cmbDevice->setCurrentIndex(cmbDevice->findText(converter->GetDevice(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    UpdateInterfaceControls(converter->GetDevice());
    cmbBaudrate->setCurrentIndex(cmbBaudrate->findText(QString::number(converter->GetBaudRate()), Qt::MatchExactly));
    cmbParity->setCurrentIndex(ParityIndex(converter->GetParity()));
    cmbStops->setCurrentIndex(StopsIndex(converter->GetStopBits()));
    if (converter->GetDevice() == QLatin1String("MB/TCP"))
        converter->EnableModbusTcp();
    else
        converter->DisableModbusTcp();
    txtIp->setText(converter->GetIp());
    txtPort->setText(converter->GetPort());
    txtConvName->setText(converter->GetName());
    ShowConverterInfo(converter);

    ConverterPage->setVisible(true);
    actConverterDownload->setEnabled(true);
    actConverterTest->setEnabled(true);
    CurrentTestBench = nullptr;
    for (const char* family : {"MBus", "KNX", "ENOCEAN"})
        for (const char* kind : {"Br", "Pa", "St"}) {
            FamilyCombo(QLatin1String(family), QLatin1String(kind))->setVisible(true);
            FamilyLabel(QLatin1String(family), QLatin1String(kind))->setVisible(true);
        }

    const TFamilyPageRow* row = FamilyPageRow(converter->GetTypeCode());
    if (!row)
        return;   // no family page: the one shown last stays
    auto showKinds = [this](const char* family, std::initializer_list<const char*> kinds, bool visible) {
        for (const char* kind : kinds) {
            FamilyCombo(QLatin1String(family), QLatin1String(kind))->setVisible(visible);
            FamilyLabel(QLatin1String(family), QLatin1String(kind))->setVisible(visible);
        }
    };
    if (row->Flags & HideMBusModbus)
        showKinds("MBus", {"Br", "Pa", "St"}, false);
    if (row->Flags & HideKnxParityStops)
        showKinds("KNX", {"Pa", "St"}, false);
    if (row->Flags & HideEnoceanModbus)
        showKinds("ENOCEAN", {"Br", "Pa", "St"}, false);
    if (row->Flags & TestConnectionOn)
        actTestConnection->setEnabled(true);
    if (row->Flags & DaliLampActions) {
        actDaliLampInitNew->setEnabled(true);
        actDaliLampSearch->setEnabled(true);
    }
    if (row->Flags & TestOn)
        actConverterTest->setEnabled(true);
    if (row->Flags & TestOff)
        actConverterTest->setEnabled(false);
    if (row->Flags & MBusBench)
        CurrentTestBench = MBusTestBench;
    if (row->Flags & EibBench)
        CurrentTestBench = EibTestBench;
    if (row->Title) {
        const QString title = QString::fromLatin1(row->Title);
        if (row->Family == TFamily::KNX)
            As<TKNXConverter>(*converter).SetTitle(title);
        else if (row->Family == TFamily::KNX_MBMASTER)
            As<TKNXMBMASTERConverter>(*converter).SetTitle(title);
        else if (row->Family == TFamily::ENOCEAN)
            As<TENOCEANConverter>(*converter).SetTitle(title);
    }
    // Indexed by TFamily.
    static constexpr QWidget* TwinMain::*pages[] = {
        nullptr,           &TwinMain::tsMBus,  &TwinMain::tsDali, &TwinMain::tsEib,          &TwinMain::tsDMX,
        &TwinMain::ts2RI,  &TwinMain::ts4DI,   &TwinMain::tsKNX,  &TwinMain::tsKNX_MBMASTER, &TwinMain::tsENOCEAN,
        &TwinMain::ts2RTD, &TwinMain::ts1RO,   &TwinMain::tsSLIMIOs, &TwinMain::ts1LED,      &TwinMain::tsBIGIOs,
    };
    ShowPage(this->*pages[int(row->Family)]);
}

namespace {

// The four Modbus combos of a family page from the converter's device-side settings.
void ShowFamilySettings(const TwinMain& w, const char* family, int address, uint32_t baud, int parity, int stops)
{
    w.FamilyCombo(QLatin1String(family), QStringLiteral("Adr"))->setCurrentIndex(address - 1);
    QComboBox* speed = w.FamilyCombo(QLatin1String(family), QStringLiteral("Br"));
    speed->setCurrentIndex(0);
    const int at = speed->findText(QString::number(baud), Qt::MatchExactly);
    if (at >= 0)
        speed->setCurrentIndex(at);
    w.FamilyCombo(QLatin1String(family), QStringLiteral("Pa"))->setCurrentIndex(ParityIndex(parity));
    w.FamilyCombo(QLatin1String(family), QStringLiteral("St"))->setCurrentIndex(StopsIndex(stops));
}

} // namespace

void TwinMain::ShowConverterInfo(TBaseConverter* converter)
{
    if (!converter)
        return;
    if (converter->IsIdentified()) {
        labSwVersion->setText(converter->GetVersion());
        const int state = converter->GetIdentification().StateCode();
        if (state < 5)
            labError->setText(StateTexts.value(state));
    } else {
        labSwVersion->setText(QStringLiteral("????"));
        labError->setText(QStringLiteral("????"));
    }
    labDeviceType->setText(ModelDescription(*converter));

    const int type = converter->GetTypeCode();
    if (type >= 100 && type <= 105) {
        auto& io = As<TIOModuleConverter>(*converter);
        ShowFamilySettings(*this, "SLIMIOs", io.ModbusAddress, io.BaudRate, io.Parity, io.StopBits);
    } else if (TMBusConverter::IsNewerGroup(type)) {
        auto& mbus = As<TMBusConverter>(*converter);
        ShowFamilySettings(*this, "MBus", mbus.ModbusAddress, mbus.ModbusBaudrate, mbus.ModbusParity,
                           mbus.ModbusTwoStopBits);
        cmbMBusBr->setCurrentIndex(mbus.MBusBaudCode < cmbMBusBr->count() ? mbus.MBusBaudCode : -1);
        txtMBusTimeout->setText(QString::number(mbus.MBusTimeout));
        txtMBusPollTimeout->setText(QString::number(mbus.MBusPollTimeout));
    } else if (type == 127 || type == 128) {
        auto& dali = As<TDaliConverter>(*converter);
        ShowFamilySettings(*this, "Dali", dali.modbus_adr, uint32_t(dali.modbus_br), dali.modbus_pa, dali.modbus_st);

        if (converter->GetVersion() == QLatin1String("????")) {
            converter->SetVersionText(QStringLiteral("5.0.0"));
            labSwVersion->setText(converter->GetVersion());
        }
        grpDALIAutoFunctions->setVisible(false);
        grpDALIWatchdogTimer->setVisible(false);
        gD20DeviceConfig->setVisible(false);
        if (!ShowsDali2Settings(converter->GetVersion()))
            return;

        grpDALIAutoFunctions->setVisible(true);
        cbDALIAutoFunctionsRun->setChecked(dali.auto_functions_run == -1 || (dali.auto_functions_run & 1));
        const bool allOn = dali.auto_functions == -1;
        cbDALI10AFLampLevel->setChecked(allOn || (dali.auto_functions & 1));
        cbDALI10AFLampStatus->setChecked(allOn || (dali.auto_functions & 2));
        cbDALI20AFInstancePolling->setChecked(allOn || (dali.auto_functions & 4));
        auto pause = [](int32_t v) { return v == -1 ? QStringLiteral("65535") : QString::number(uint32_t(v)); };
        eDALI10AFPollingPause->setText(pause(dali.DALI10_AF_polling_pause));
        eDALI20AFPollingPause->setText(pause(dali.DALI20_AF_polling_pause));

        grpDALIWatchdogTimer->setVisible(true);
        // Seconds with one decimal in the user's notation, never with a thousands separator.
        QLocale seconds;
        seconds.setNumberOptions(QLocale::OmitGroupSeparator);
        eDALIWDTime->setText(dali.WD_time == -1 ? QStringLiteral("0.0") : seconds.toString(dali.WD_time * 0.1, 'f', 1));
        const QStringList targets = WatchdogTargetItems();
        const QStringList commands = WatchdogCommandItems();
        const QStringList levels = WatchdogLevelItems();
        const std::array<std::pair<int32_t, int32_t>, 4> words{{{dali.WD_cmd_1A, dali.WD_cmd_1B},
                                                                {dali.WD_cmd_2A, dali.WD_cmd_2B},
                                                                {dali.WD_cmd_3A, dali.WD_cmd_3B},
                                                                {dali.WD_cmd_4A, dali.WD_cmd_4B}}};
        for (size_t n = 0; n < 4; ++n) {
            cbDALIWDTCmdAdr[n]->clear();
            cbDALIWDTCmdAdr[n]->addItems(targets);
            cbDALIWDTCmdCmd[n]->clear();
            cbDALIWDTCmdCmd[n]->addItems(commands);
            cbDALIWDTCmdBrightness[n]->clear();
            cbDALIWDTCmdBrightness[n]->addItems(levels);
            const auto [a, b] = words[n];
            const bool unset = a == -1 || b == -1;
            cbDALIWDTCmdAdr[n]->setCurrentIndex(unset ? 0 : DaliActionTargetIndex(a));
            cbDALIWDTCmdCmd[n]->setCurrentIndex(unset ? 0 : DaliActionCommand(a));
            cbDALIWDTCmdBrightness[n]->setCurrentIndex(unset ? 0 : DaliLevelOrZero(b));
        }

        gD20DeviceConfig->setVisible(true);
        const std::array<int32_t, 8> deviceSlots{dali.D20_device_cfg1, dali.D20_device_cfg2, dali.D20_device_cfg3,
                                           dali.D20_device_cfg4, dali.D20_device_cfg5, dali.D20_device_cfg6,
                                           dali.D20_device_cfg7, dali.D20_device_cfg8};
        const QStringList devices = dali.catalogue ? dali.catalogue->ComboItems() : QStringList{QStringLiteral("Unknown device")};
        for (size_t i = 0; i < 8; ++i) {
            QComboBox* c = cbD20DeviceType[i];
            c->clear();
            c->addItems(devices);
            c->setCurrentIndex(deviceSlots[i] == -1 ? c->count() - 1 : deviceSlots[i]);
        }
    }
}

// ---- changes ----------------------------------------------------------------------------------

void TwinMain::ConverterComboChange(QComboBox* sender)
{
    TRegistry registry;
    registry.OpenKey(RegistryKey, true);
    TBaseConverter* converter = SelectedConverter();
    if (!converter) {
        registry.CloseKey();
        return;
    }
    const int index = sender->currentIndex();
    const QString text = sender->currentText();
    const int type = converter->GetTypeCode();

    if (sender == cmbUnit) {
        Logging->LogInt(converter, QStringLiteral("Changing Unit"), converter->GetUnitAddress());
        converter->SetUnitAddress(uint8_t(index));
        registry.WriteInteger(QStringLiteral("Unit"), index);
    } else if (sender == cmbDevice) {
        Logging->LogText(converter, QStringLiteral("Changing Device"), converter->GetDevice());
        converter->SetDevice(text);
        if (text == QLatin1String("MB/TCP"))
            converter->EnableModbusTcp();
        else
            converter->DisableModbusTcp();
        UpdateInterfaceControls(text);
        registry.WriteString(QStringLiteral("Device"), text);
    } else if (sender == cmbBaudrate) {
        Logging->LogInt(converter, QStringLiteral("Changing Baudrate"), converter->GetBaudRate());
        bool ok = false;
        const int baud = text.toInt(&ok, 10);
        converter->SetBaudRate(ok ? baud : 19200);
        registry.WriteString(QStringLiteral("Baudrate"), text);
    } else if (sender == cmbParity) {
        Logging->LogText(converter, QStringLiteral("Changing Parity"), QString::number(converter->GetParity()));
        converter->SetParity(ParityCode(text));
        registry.WriteString(QStringLiteral("Parity"), text);
    } else if (sender == cmbStops) {
        Logging->LogText(converter, QStringLiteral("Changing Stopbits"), QString::number(converter->GetStopBits()));
        converter->SetStopBits(StopsCode(text));
        registry.WriteString(QStringLiteral("Stops"), text);
    } else if (sender == cmbMBusBr) {
        if (FamilyOf(type) == TFamily::MBus) {
            Logging->LogText(converter, QStringLiteral("Changing m-bus baudrate"), text);
            // The older gateways have no 900 bit/s code: "600" and "900" both give code 1.
            const int code = TMBusConverter::IsNewerGroup(type) || index <= 1 ? index : index - 1;
            As<TMBusConverter>(*converter).SetMBusBaudIndex(uint8_t(code));
        }
    } else {
        // A family combo: cmb<Family>Modbus<Kind>. It acts only on a converter of its family (a
        // converter without a family page leaves the last page showing).
        const QString name = sender->objectName();
        const int modbus = name.lastIndexOf(QLatin1String("Modbus"));
        const TFamilySettingsRow* row = name.startsWith(QLatin1String("cmb")) && modbus > 3
                                            ? FamilySettingsRow(name.mid(3, modbus - 3))
                                            : nullptr;
        if (row && FamilyOf(type) == row->Family && index >= 0) {
            const QString kind = name.mid(modbus + 6);
            if (kind == QLatin1String("Adr")) {
                Logging->LogText(converter, QLatin1String(row->AddressTag), text);
                row->SetAddress(*converter, index + 1);
            } else if (kind == QLatin1String("Br") && row->SetBaud) {
                Logging->LogText(converter, QStringLiteral("Changing modbus baudrate"), text);
                const uint32_t baud = text.toUInt();
                if (row->Family == TFamily::MBus && IsOlderSerialMBus(type)) {
                    // These gateways keep a speed code; a speed without a code keeps the old one.
                    for (uint32_t code = 0; code < std::size(kOlderMBusSpeedCodes); ++code)
                        if (uint32_t(kOlderMBusSpeedCodes[code]) == baud)
                            row->SetBaud(*converter, code);
                } else {
                    row->SetBaud(*converter, baud);
                }
            } else if (kind == QLatin1String("Pa") && row->SetParity) {
                Logging->LogText(converter, QLatin1String(row->ParityTag), text);
                row->SetParity(*converter, ParityCode(text));
            } else if (kind == QLatin1String("St") && row->SetStops) {
                Logging->LogText(converter, QStringLiteral("Changing modbus stopbits"), text);
                row->SetStops(*converter, StopsCode(text));
            }
        }
    }
    registry.CloseKey();
}

void TwinMain::ConverterChangeOnExit(QLineEdit* sender)
{
    TRegistry registry;
    registry.OpenKey(RegistryKey, true);
    TBaseConverter* converter = SelectedConverter();
    if (!converter || ProjectTree->Selected()->Level() != 1) {
        registry.CloseKey();
        return;
    }
    const QString text = sender->text();
    const int type = converter->GetTypeCode();
    auto number16 = [&text] {
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        return uint16_t(ok ? value & 0xFFFF : 65535);
    };
    if (sender == txtMBusTimeout && FamilyOf(type) == TFamily::MBus) {
        auto& mbus = As<TMBusConverter>(*converter);
        Logging->LogInt(converter, QStringLiteral("changing m-bus timeout"), mbus.MBusTimeout);
        mbus.SetMBusTimeout(number16());
    } else if (sender == txtMBusPollTimeout && FamilyOf(type) == TFamily::MBus) {
        auto& mbus = As<TMBusConverter>(*converter);
        Logging->LogInt(converter, QStringLiteral("changing m-bus poll timeout"), mbus.MBusPollTimeout);
        mbus.SetMBusPollTimeout(number16());
    } else if (sender == txtIp) {
        Logging->LogText(converter, QStringLiteral("changing IP"), text);
        converter->SetIp(text);
        registry.WriteString(QStringLiteral("IPAddress"), txtIp->text());
    } else if (sender == txtPort) {
        Logging->LogText(converter, QStringLiteral("changing port"), text);
        converter->SetPort(text);
        registry.WriteString(QStringLiteral("IPPort"), txtPort->text());
    } else if (sender == txtEibPhysicalAdr && FamilyOf(type) == TFamily::Eib) {
        auto& eib = As<TEibConverter>(*converter);
        Logging->LogText(converter, QStringLiteral("changing eib physical address"), text);
        try {
            eib.ParsePhysicalAddress(text);
        } catch (const std::exception& e) {
            const QString message = dynamic_cast<const Exception*>(&e) ? static_cast<const Exception&>(e).Message()
                                                                       : QString::fromUtf8(e.what());
            ShowErrorBox(this, message, LoadResString(SError));
            Logging->LogError(converter, e);
            txtEibPhysicalAdr->setText(eib.PhysicalAddressToStr());
        }
    }
    registry.CloseKey();
}

void TwinMain::ConverterTextChange(QLineEdit* sender)
{
    TRegistry registry;
    registry.OpenKey(RegistryKey, true);
    TBaseConverter* converter = SelectedConverter();
    if (converter) {
        const int type = converter->GetTypeCode();
        const QString text = sender->text();
        if (sender == tbKNXAddress && FamilyOf(type) == TFamily::KNX) {
            auto& knx = As<TKNXConverter>(*converter);
            Logging->LogText(converter, QStringLiteral("Changing KNX address"), text);
            knx.SetPhysicalAddress(text);
            tbKNXAddress->setText(knx.PhysicalAddressToStr());
        } else if (sender == tbKNX_MBMASTERAddress && FamilyOf(type) == TFamily::KNX_MBMASTER) {
            auto& knx = As<TKNXMBMASTERConverter>(*converter);
            Logging->LogText(converter, QStringLiteral("Changing KNX address"), text);
            knx.SetPhysicalAddress(text);
            tbKNX_MBMASTERAddress->setText(knx.PhysicalAddressToStr());
        }
    }
    registry.CloseKey();
}
