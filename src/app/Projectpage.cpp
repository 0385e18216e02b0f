// The project page's scan settings, the communication settings file behind them and the device
// scan command.

#include "app/Projectpage.h"

#include "app/Commsettings.h"
#include "app/Devicescan.h"
#include "app/Logging.h"
#include "app/Main.h"
#include "app/Project.h"
#include "comm/Serialport.h"
#include "platform/Edition.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// ---- page ---------------------------------------------------------------------------------------

namespace {

// Passing the list to the constructor appends the item and hands it to the list, which deletes it
// on clear(). The checkable flag is added to the item's default flags, so it stays selectable and
// enabled.
QListWidgetItem* AddCheckItem(QListWidget* list, const QString& text, bool checked)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Changes the ticks and saves nothing: the button handlers call SaveCommunicationSettings
// afterwards.
void CheckAll(QListWidget* list, bool checked)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QStringList CheckedTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            texts << list->item(i)->text();
    return texts;
}

// isAncestorOf is false for the widget itself, hence the separate equality test. A null widget
// counts as outside: focusChanged passes null when the focus comes from or goes to no widget of
// the application, so switching to another program also counts as leaving a control.
bool Contains(const QWidget* container, const QWidget* widget)
{
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

QPushButton* AddButton(QWidget* parent, QLayout* layout, const char* name, const char* caption)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QLatin1String(name));
    layout->addWidget(button);
    return button;
}

} // namespace

// Builds the controls with start values and connects them; the stored settings arrive when
// tsProjectShow runs, and the port list stays empty until then. Buttons change the controls first
// and then save everything, while a control that loses the focus saves its own part.
void TwinMain::BuildScanSettings(QVBoxLayout* content)
{
    auto* scan = new QGroupBox(QStringLiteral("Scan serial ports for devices"), tsProject);
    scan->setObjectName(QStringLiteral("grpScanForDevices"));
    auto* scanLayout = new QVBoxLayout(scan);

    auto* portRow = new QHBoxLayout;
    ComPortList = new QListWidget(scan);
    ComPortList->setObjectName(QStringLiteral("ComPortList"));
    portRow->addWidget(ComPortList, 1);
    auto* portButtons = new QVBoxLayout;
    QPushButton* selectPorts = AddButton(scan, portButtons, "Button6", "Select all");
    QPushButton* deselectPorts = AddButton(scan, portButtons, "Button7", "Deselect all");
    QPushButton* refresh = AddButton(scan, portButtons, "Button1", "Refresh serial ports");
    portButtons->addStretch(1);
    portRow->addLayout(portButtons);
    scanLayout->addLayout(portRow);

    auto* advanced = new QGroupBox(QStringLiteral("Advanced options"), scan);
    auto* advancedLayout = new QHBoxLayout(advanced);
    auto* rateColumn = new QVBoxLayout;
    rateColumn->addWidget(new QLabel(QStringLiteral("Choose baudrates+port settings:"), advanced));
    BaudrateList = new QListWidget(advanced);
    BaudrateList->setObjectName(QStringLiteral("BaudrateList"));
    // A row's index ties it to its stored flag in tsProjectShow and CommunicationSettingsShown,
    // and its text is what the scan and the SLIM preset use. Reordering or rewording the rates
    // therefore affects all of these.
    for (const char* rate : ScanBaudRateTexts)
        AddCheckItem(BaudrateList, QString::fromLatin1(rate), false);
    rateColumn->addWidget(BaudrateList, 1);
    auto* rateButtons = new QHBoxLayout;
    QPushButton* selectRates = AddButton(advanced, rateButtons, "Button8", "Select all");
    QPushButton* deselectRates = AddButton(advanced, rateButtons, "Button9", "Deselect all");
    rateColumn->addLayout(rateButtons);
    advancedLayout->addLayout(rateColumn, 1);

    auto* lineColumn = new QVBoxLayout;
    // The item index is what gets stored and handed to the scan (NONE 0, EVEN 1, ODD 2), so the
    // order of the captions carries the meaning. The same goes for the stop bits, where index 1
    // stands for two.
    rgParity = new TRadioGroup(QStringLiteral("Choose parity:"),
                               {QStringLiteral("NONE"), QStringLiteral("EVEN"), QStringLiteral("ODD")}, advanced);
    rgParity->setObjectName(QStringLiteral("rgParity"));
    rgParity->SetItemIndex(0);
    rgStops = new TRadioGroup(QStringLiteral("Choose stopbits:"), {QStringLiteral("1 STOPBIT"), QStringLiteral("2 STOPBITS")},
                              advanced);
    rgStops->setObjectName(QStringLiteral("rgStops"));
    rgStops->SetItemIndex(0);
    lineColumn->addWidget(rgParity);
    lineColumn->addWidget(rgStops);
    auto* range = new QGroupBox(QStringLiteral("MODBUS unit ID range"), advanced);
    auto* rangeLayout = new QFormLayout(range);
    txtSearchStart = new QLineEdit(QStringLiteral("1"), range);
    txtSearchStart->setObjectName(QStringLiteral("txtSearchStart"));
    txtSearchEnd = new QLineEdit(QStringLiteral("255"), range);
    txtSearchEnd->setObjectName(QStringLiteral("txtSearchEnd"));
    rangeLayout->addRow(QStringLiteral("Start unit:"), txtSearchStart);
    rangeLayout->addRow(QStringLiteral("End unit:"), txtSearchEnd);
    lineColumn->addWidget(range);
    advancedLayout->addLayout(lineColumn);
    scanLayout->addWidget(advanced);

    auto* presets = new QGridLayout;
    struct TPreset {
        const char* Name;
        const char* Caption;
        std::function<void()> Apply;
    };
    // Captures just the window pointer and is copied into each range preset, so the presets still
    // work after this method has returned.
    auto setRange = [this](const char* start, const char* end) {
        txtSearchStart->setText(QLatin1String(start));
        txtSearchEnd->setText(QLatin1String(end));
    };
    const TPreset presetRows[] = {
        {"ScanSLIMIOs", "Scan for SLIM IOs (17.5mm)",
         [this] {
             // Clears all rates first, so that ticks from an earlier choice do not widen the scan.
             // The exact match compares the whole row text; a rate that is not in the list finds
             // no item and is skipped.
             CheckAll(BaudrateList, false);
             for (const char* rate : {"9600", "19200", "38400", "57600"})
                 for (QListWidgetItem* item : BaudrateList->findItems(QLatin1String(rate), Qt::MatchExactly))
                     item->setCheckState(Qt::Checked);
         }},
        {"ScanBIGIOs", "Scan for BIG IOs (143mm)", [this] { CheckAll(BaudrateList, true); }},
        {"Button4", "Fast Scan (Only 1)", [setRange] { setRange("1", "1"); }},
        {"Button5", "Fast Scan (1-15)", [setRange] { setRange("1", "15"); }},
        {"Button2", "Fast Scan (Only 255)", [setRange] { setRange("255", "255"); }},
        {"Button3", "Full Scan (Range 1-255)", [setRange] { setRange("1", "255"); }},
    };
    int cell = 0;
    for (const TPreset& preset : presetRows) {
        auto* button = new QPushButton(QString::fromLatin1(preset.Caption), scan);
        button->setObjectName(QLatin1String(preset.Name));
        // Fills two columns row by row: the fourth preset has cell 3 and lands in row 3 / 2 = 1,
        // column 3 % 2 = 1.
        presets->addWidget(button, cell / 2, cell % 2);
        ++cell;
        // The function is copied into the handler because presetRows is gone by the time of a
        // click. Saving comes after applying, as it reads the values back from the controls.
        connect(button, &QPushButton::clicked, this, [this, apply = preset.Apply] {
            RunCommand([&] {
                apply();
                SaveCommunicationSettings();
            });
        });
    }
    scanLayout->addLayout(presets);
    btnScanForDevices = new QPushButton(QStringLiteral("Scan serial ports for devices"), scan);
    btnScanForDevices->setObjectName(QStringLiteral("btnScanForDevices"));
    scanLayout->addWidget(btnScanForDevices);
    content->addWidget(scan);

    const std::pair<QPushButton*, std::function<void()>> listButtons[] = {
        {selectPorts, [this] { CheckAll(ComPortList, true); }},
        {deselectPorts, [this] { CheckAll(ComPortList, false); }},
        {selectRates, [this] { CheckAll(BaudrateList, true); }},
        {deselectRates, [this] { CheckAll(BaudrateList, false); }},
    };
    for (const auto& [button, apply] : listButtons)
        connect(button, &QPushButton::clicked, this, [this, apply = apply] {
            RunCommand([&] {
                apply();
                SaveCommunicationSettings();
            });
        });
    // Refreshing reloads the whole page from the settings file, the ticks, line settings and unit
    // range included, and not the ports alone.
    connect(refresh, &QPushButton::clicked, this, [this] { RunCommand([this] { tsProjectShow(); }); });
    connect(btnScanForDevices, &QPushButton::clicked, this, [this] { RunCommand([this] { btnScanForDevicesClick(); }); });

    // Each control writes its part of the file when the focus leaves it (or anything inside it).
    const std::pair<QWidget*, void (TwinMain::*)()> exits[] = {
        {BaudrateList, &TwinMain::BaudrateListExit}, {rgParity, &TwinMain::rgParityExit},
        {rgStops, &TwinMain::rgStopsExit},           {txtSearchStart, &TwinMain::txtSearchStartExit},
        {txtSearchEnd, &TwinMain::txtSearchEndExit}, {ComPortList, &TwinMain::ComPortListExit},
    };
    // Moving from one parity button to another keeps both widgets inside rgParity and writes
    // nothing; moving on to txtSearchStart runs rgParityExit. The pair's parts are copied into the
    // handler, since the exits array ends with this method.
    for (const auto& [control, handler] : exits)
        connect(qApp, &QApplication::focusChanged, this, [this, control = control, handler = handler](QWidget* old, QWidget* now) {
            if (Contains(control, old) && !Contains(control, now))
                RunCommand([&] { (this->*handler)(); });
        });
}

// Loads the stored settings into the controls. The page belongs to the project's root, where
// models can be added but which cannot itself be removed.
void TwinMain::tsProjectShow()
{
    const TCommunicationIni ini;
    actAddToProject->setEnabled(true);
    actRemoveFromProject->setEnabled(false);
    ShowProjectCaption();
    for (int i = 0; i < BaudrateList->count(); ++i)
        BaudrateList->item(i)->setCheckState(ini.BaudRateChecked(i) ? Qt::Checked : Qt::Unchecked);
    rgParity->SetItemIndex(ini.Parity());
    rgStops->SetItemIndex(ini.StopBits());
    txtSearchStart->setText(QString::number(ini.SearchStart()));
    txtSearchEnd->setText(QString::number(ini.SearchEnd()));
    // Until the window has painted itself the ports wait (event()): the start-up shows this page,
    // and so does the tree when it first gets the focus as the window comes up.
    if (StartingUp || (ComPortListPending && isVisible())) {
        // Leaves the flag for StartComPortListing and FillPendingComPortList, which do nothing
        // without it. Once the list has been filled the flag is off, and later calls take the
        // other branch.
        ComPortListPending = true;
    } else {
        FillComPortList();
    }
    cbLoadLastPrj->setChecked(ini.LoadLastProject());
}

// Rebuilds the list and takes each tick from the settings file by port name, so ticks not yet
// saved are lost.
void TwinMain::FillComPortList()
{
    // Cleared up front, so that a finished signal still queued from the listing thread finds
    // nothing pending and does not fill the list twice.
    ComPortListPending = false;
    const TCommunicationIni ini;
    ComPortList->clear();
    QStringList ports;
    if (ComPortLister) {
        // Blocks until the thread has ended, after which its list can be read without a lock. The
        // result is used once: with the thread object gone, the next refresh enumerates the ports
        // directly.
        ComPortLister->wait();
        ports = *ListedComPorts;
        ComPortLister.reset();
    } else {
        TSerialPort::EnumComPorts(ports);
    }
    for (const QString& port : ports)
        AddCheckItem(ComPortList, port, ini.PortChecked(port));
}

void TwinMain::FillPendingComPortList()
{
    if (ComPortListPending)
        FillComPortList();
}

// Enumerates the ports on a thread of its own so that the window stays responsive. Repeated calls
// are harmless: nothing starts unless a list is pending and no thread exists yet.
void TwinMain::StartComPortListing()
{
    if (!ComPortListPending || ComPortLister)
        return;
    // The thread's function shares ownership of the list, so it stays alive while the thread
    // writes to it. The window must not read it before wait() has returned.
    auto ports = std::make_shared<QStringList>();
    ListedComPorts = ports;
    ComPortLister.reset(QThread::create([ports] { TSerialPort::EnumComPorts(*ports); }));
    // Connected before the start, so that even a very short run is noticed. With the window as
    // context the handler runs on the window's thread, as it must to touch widgets.
    connect(ComPortLister.get(), &QThread::finished, this, [this] { RunCommand([this] { FillPendingComPortList(); }); });
    ComPortLister->start();
}

// Takes a snapshot of the controls, not of the file. While the port list is still pending the
// snapshot has no ports.
TCommunicationSettings TwinMain::CommunicationSettingsShown() const
{
    TCommunicationSettings settings;
    // Bounded by both the rows and the array, so a difference in their lengths cannot write past
    // the end; flags without a row keep their default.
    for (int i = 0; i < BaudrateList->count() && i < int(settings.BaudRates.size()); ++i)
        settings.BaudRates[size_t(i)] = BaudrateList->item(i)->checkState() == Qt::Checked;
    settings.Parity = rgParity->ItemIndex();
    settings.StopBits = rgStops->ItemIndex();
    settings.SearchStart = TCommunicationIni::EditNumber(txtSearchStart->text(), 1);
    settings.SearchEnd = TCommunicationIni::EditNumber(txtSearchEnd->text(), 255);
    for (int i = 0; i < ComPortList->count(); ++i)
        settings.Ports.append({ComPortList->item(i)->text(), ComPortList->item(i)->checkState() == Qt::Checked});
    settings.LoadLastProject = cbLoadLastPrj->isChecked();
    settings.ProjectFile = ProjectTree ? ProjectTree->FileName : QString();
    return settings;
}

void TwinMain::SaveCommunicationSettings()
{
    // Must come before the snapshot, which would otherwise hand WriteAll an empty port list. It
    // may wait for the listing thread.
    FillPendingComPortList();
    TCommunicationIni ini;
    ini.WriteAll(CommunicationSettingsShown());
}

// Goes through the full snapshot to turn the ticks into flags, but writes the rates alone.
void TwinMain::BaudrateListExit()
{
    TCommunicationIni ini;
    ini.WriteBaudRates(CommunicationSettingsShown().BaudRates);
}

void TwinMain::rgParityExit()
{
    TCommunicationIni ini;
    ini.WriteParity(rgParity->ItemIndex());
}

void TwinMain::rgStopsExit()
{
    TCommunicationIni ini;
    ini.WriteStopBits(rgStops->ItemIndex());
}

// Hands over the text as typed, whereas SaveCommunicationSettings passes the number EditNumber
// makes of it.
void TwinMain::txtSearchStartExit()
{
    TCommunicationIni ini;
    ini.WriteSearchStart(txtSearchStart->text());
}

void TwinMain::txtSearchEndExit()
{
    TCommunicationIni ini;
    ini.WriteSearchEnd(txtSearchEnd->text());
}

// Unticked ports are written too, each name with its state.
void TwinMain::ComPortListExit()
{
    TCommunicationIni ini;
    ini.WritePorts(CommunicationSettingsShown().Ports);
}

// Scans with what the controls show at the click. The hooks are the scan's way back to the window:
// progress, the abort flag, new devices in the project tree and the log.
void TwinMain::btnScanForDevicesClick()
{
    TDeviceScanSettings settings;
    settings.Ports = CheckedTexts(ComPortList);
    settings.BaudRates = CheckedTexts(BaudrateList);
    settings.ParityItem = rgParity->ItemIndex();
    settings.StopsItem = rgStops->ItemIndex();
    settings.StartText = txtSearchStart->text();
    settings.EndText = txtSearchEnd->text();

    TDeviceScanHooks hooks;
    hooks.ShowStatus = [this](const QString& text, int progress) { ShowStatus(nullptr, text, progress); };
    hooks.AbortRequested = [] { return AbortRequested; };
    hooks.ClearAbort = [] { AbortRequested = false; };
    hooks.AddDevice = [this](int typeCode) { return ProjectTree->AddDevice(typeCode); };
    hooks.ShowConverterInfo = [this](TBaseConverter* converter) { ShowConverterInfo(converter); };
    hooks.Log = Logging;

    // The guard's destructor ends the busy state however the scan is left, by return or by
    // exception; without it an exception would leave the window busy.
    SetBusy(true);
    struct TBusyOff {
        TwinMain& Window;
        ~TBusyOff() { Window.SetBusy(false); }
    } busyOff{*this};
    RunDeviceScan(settings, hooks);
}
