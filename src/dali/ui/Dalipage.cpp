#include "dali/ui/Dalipage.h"

#include "dali/Daliconverter.h"
#include "dali/Dalipagedata.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

namespace {

TDaliConverter& As(TBaseConverter& converter) { return static_cast<TDaliConverter&>(converter); }

constexpr TModbusSettings kDaliSettings = {
    "Dali", "Changing modbus address", "Changing modbus parity",
    [](TBaseConverter& c, int v) { As(c).modbus_adr = uint8_t(v); },
    [](TBaseConverter& c, uint32_t v) { As(c).SetModbusBaudrate(v); },
    [](TBaseConverter& c, uint8_t v) { As(c).SetModbusParity(v); },
    [](TBaseConverter& c, uint8_t v) { As(c).SetModbusTwoStopBits(v); },
};

} // namespace

QStringList DaliShortAddressItems()
{
    QStringList items;
    for (int i = 1; i <= 64; ++i)
        items << QString::number(i);
    return items;
}

TConverterFamilyPage* TDaliPage::Create(TPageHost& host, QWidget* parent) { return new TDaliPage(host, parent); }

TDaliPage::TDaliPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("tsDali"), &kDaliSettings, parent)
{
    QWidget* inner = widget();
    auto* row = new QHBoxLayout;
    grpDALIAutoFunctions = new QGroupBox(QStringLiteral("Auto functions"), inner);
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
    eDALI10AFPollingPause = AddEdit(grpDALIAutoFunctions, "eDALI10AFPollingPause");
    eDALI20AFPollingPause = AddEdit(grpDALIAutoFunctions, "eDALI20AFPollingPause");
    af->addRow(cbDALIAutoFunctionsRun);
    af->addRow(cbDALI10AFLampLevel);
    af->addRow(cbDALI10AFLampStatus);
    af->addRow(cbDALI20AFInstancePolling);
    af->addRow(QStringLiteral("DALI 1.0 polling pause:"), eDALI10AFPollingPause);
    af->addRow(QStringLiteral("DALI 2.0 polling pause:"), eDALI20AFPollingPause);
    row->addWidget(grpDALIAutoFunctions);

    grpDALIWatchdogTimer = new QGroupBox(QStringLiteral("Watchdog timer"), inner);
    grpDALIWatchdogTimer->setObjectName(QStringLiteral("grpDALIWatchdogTimer"));
    auto* wd = new QGridLayout(grpDALIWatchdogTimer);
    eDALIWDTime = AddEdit(grpDALIWatchdogTimer, "eDALIWDTime");
    wd->addWidget(new QLabel(QStringLiteral("Watchdog time (s):"), grpDALIWatchdogTimer), 0, 0);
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
        wd->addWidget(new QLabel(QStringLiteral("Action %1:").arg(n + 1), grpDALIWatchdogTimer), n + 1, 0);
        wd->addWidget(cbDALIWDTCmdAdr[size_t(n)], n + 1, 1);
        wd->addWidget(cbDALIWDTCmdCmd[size_t(n)], n + 1, 2);
        wd->addWidget(cbDALIWDTCmdBrightness[size_t(n)], n + 1, 3);
    }
    row->addWidget(grpDALIWatchdogTimer, 1);
    Content()->addLayout(row);

    gD20DeviceConfig = new QGroupBox(QStringLiteral("DALI 2.0 input devices"), inner);
    gD20DeviceConfig->setObjectName(QStringLiteral("gD20DeviceConfig"));
    auto* d20 = new QGridLayout(gD20DeviceConfig);
    for (int i = 0; i < 8; ++i) {
        auto* c = new QComboBox(gD20DeviceConfig);
        c->setObjectName(QStringLiteral("cbD20DeviceType%1").arg(i + 1));
        c->setMinimumContentsLength(16);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cbD20DeviceType[size_t(i)] = c;
        d20->addWidget(new QLabel(QStringLiteral("Input %1:").arg(i + 1), gD20DeviceConfig), i / 2, (i % 2) * 2);
        d20->addWidget(c, i / 2, (i % 2) * 2 + 1);
    }
    Content()->addWidget(gD20DeviceConfig);

    auto* test = new QGroupBox(QStringLiteral("DALI test"), inner);
    auto* t = new QGridLayout(test);
    cmbDaliShortAdr = AddCombo(test, "cmbDaliShortAdr");
    cmbDaliShortAdr->addItems(DaliShortAddressItems());
    cmbDaliGroupAdr = AddCombo(test, "cmbDaliGroupAdr");
    for (int g = 1; g <= 16; ++g)
        cmbDaliGroupAdr->addItem(QString::number(g));
    cmbDaliCommand = AddCombo(test, "cmbDaliCommand");
    cmbDaliCommand->setMinimumContentsLength(24);
    cmbDaliCommand->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FillDaliCommandList();
    cbDALIMonitor = new QCheckBox(QStringLiteral("DALI monitor"), test);
    cbDALIMonitor->setObjectName(QStringLiteral("cbDALIMonitor"));
    t->addWidget(new QLabel(QStringLiteral("Short address:"), test), 0, 0);
    t->addWidget(cmbDaliShortAdr, 0, 1);
    t->addWidget(new QLabel(QStringLiteral("Group:"), test), 0, 2);
    t->addWidget(cmbDaliGroupAdr, 0, 3);
    t->addWidget(new QLabel(QStringLiteral("Command:"), test), 1, 0);
    t->addWidget(cmbDaliCommand, 1, 1, 1, 3);
    t->addWidget(cbDALIMonitor, 2, 0, 1, 2);
    t->setColumnStretch(4, 1);
    Content()->addWidget(test);

    actDaliLampInitNew = AddCommand("actDaliLampInitNew", QStringLiteral("Init new lamps"), QStringLiteral("Address new DALI lamps"));
    actDaliLampSearch = AddCommand("actDaliLampSearch", QStringLiteral("Search lamps"), QStringLiteral("Search DALI lamps"));

    DALIMonitorTimer = new QTimer(this);
    DALIMonitorTimer->setObjectName(QStringLiteral("DALIMonitorTimer"));
    DALIMonitorTimer->setInterval(1000);
    connect(DALIMonitorTimer, &QTimer::timeout, this, [this] { RunPoll([this] { DALIMonitorTimerTimer(); }); });
    DALIMonitorTimer->start();
    DALIPulseTimer = new QTimer(this);
    DALIPulseTimer->setObjectName(QStringLiteral("DALIPulseTimer"));
    DALIPulseTimer->setInterval(50);
    connect(DALIPulseTimer, &QTimer::timeout, this, [this] { RunPoll([this] { DALIPulseTimerTimer(); }); });
}

void TDaliPage::FillDaliCommandList()
{
    cmbDaliCommand->clear();
    int rows = 0;
    for (const DaliCommandEntry& row : DaliCommandTable()) {
        if (row.command == -1 || rows >= 1000)
            break;
        cmbDaliCommand->addItem(DaliCommandItemText(row));
        ++rows;
    }
}

void TDaliPage::tsDaliShow()
{
    Host().SetProjectActions(false, true);
    // Every DALI gateway can address and search its lamps.
    actDaliLampInitNew->setEnabled(true);
    actDaliLampSearch->setEnabled(true);
}

QList<TConverterFamilyPage::TRefreshStep> TDaliPage::RefreshSteps(const TBaseConverter& converter)
{
    const auto* dali = dynamic_cast<const TDaliConverter*>(&converter);
    if (!dali || !dali->HasDali2())
        return {};
    return {{"ShowDali2DeviceState", [this] { ShowDali2DeviceState(); }}};
}

// The DALI-2 gateways' state refresh: its unit fills it.
void TDaliPage::ShowDali2DeviceState() {}

void TDaliPage::StopMonitor()
{
    if (!cbDALIMonitor->isChecked())
        return;
    cbDALIMonitor->setChecked(false);
    DALIMonitorTimerTimer();
}

void TDaliPage::DALIMonitorTimerTimer()
{
    // Without the monitor box the monitor stops (the monitor's unit adds its own state here).
    if (!cbDALIMonitor->isChecked())
        DALIMonitorTimer->setInterval(1000);
    DALIMonitorTimer->start();
}

// The DALI level pulse: its unit fills it.
void TDaliPage::DALIPulseTimerTimer() {}

void TDaliPage::ShowDeviceSettings(TBaseConverter& converter)
{
    auto* gateway = dynamic_cast<TDaliConverter*>(&converter);
    if (!gateway || !gateway->HasDali2())
        return;
    TDaliConverter& dali = *gateway;
    ShowModbusSettings(dali.modbus_adr, uint32_t(dali.modbus_br), dali.modbus_pa, dali.modbus_st);

    // A gateway never identified counts as the first firmware with the settings groups.
    if (converter.GetVersion() == QLatin1String("????"))
        converter.SetVersionText(QStringLiteral("5.0.0"));
    grpDALIAutoFunctions->setVisible(false);
    grpDALIWatchdogTimer->setVisible(false);
    gD20DeviceConfig->setVisible(false);
    if (!ShowsDali2Settings(converter.GetVersion()))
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
    const QStringList devices =
        dali.catalogue ? dali.catalogue->ComboItems() : QStringList{QStringLiteral("Unknown device")};
    for (size_t i = 0; i < 8; ++i) {
        QComboBox* c = cbD20DeviceType[i];
        c->clear();
        c->addItems(devices);
        c->setCurrentIndex(deviceSlots[i] == -1 ? c->count() - 1 : deviceSlots[i]);
    }
}
