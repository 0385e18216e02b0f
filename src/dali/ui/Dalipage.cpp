#include "dali/ui/Dalipage.h"
#include "comm/ui/Commandkit.h"
#include "dali/ui/Dalioldtestpanel.h"

#include "comm/Devicesession.h"
#include "comm/Projectitem.h"
#include "comm/Uipulse.h"
#include "comm/ui/Devicecommand.h"
#include "comm/ui/Useraction.h"
#include "dali/Daliconverter.h"
#include "dali/Dalimonitorlist.h"
#include "dali/Dalilampscan.h"
#include "dali/Dalipagedata.h"
#include "dali/ui/Dalistatelist.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Localtime.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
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

// The tool bar's commands in order: object name, caption of the action, tool-bar caption, hint.
struct TToolCommand {
    const char* Name;
    const char* Caption;
    const char* Hint;
    QAction* TDaliPage::*Member;
    bool Dali2;   // a command of the DALI-2 devices
};
constexpr TToolCommand kToolCommands[] = {
    {"actDaliLampInitNew", "I&nitialize lamps", "Initialise new lamps on Dali network with a short address",
     &TDaliPage::actDaliLampInitNew, false},
    {"actDaliLampSearch", "&Search lamps", "Searches for unknown lamps and adds them to the project",
     &TDaliPage::actDaliLampSearch, false},
    {"actDaliLampStateQuery", "&Query lamp states", "Querys the lamp state of all short addresses",
     &TDaliPage::actDaliLampStateQuery, false},
    {"acReorderLamps", "&Reorder Lamps", "Reorder short address of lamps", &TDaliPage::acReorderLamps, false},
    {"acEditGroups", "&Edit Groups", "Edit lamp groups", &TDaliPage::acEditGroups, false},
    {"actDaliLampInit24New", "&Initialize devices",
     "Initialise new control gears on Dali network with a DALI24 short address", &TDaliPage::actDaliLampInit24New, true},
    {"actDALI20SearchDevices", "Se&arch devices", "Search DALI 2.0 devices", &TDaliPage::actDALI20SearchDevices, true},
    {"actDaliDeviceStateQuery", "Q&uery device states", "Query the states of the DALI 2.0 devices",
     &TDaliPage::actDaliDeviceStateQuery, true},
};

// The frame options and their bit counts (0: the count of csDALIBits).
struct TFrameOption {
    const char* Name;
    const char* Caption;
    int Bits;
};
constexpr TFrameOption kFrameOptions[] = {
    {"rbSendDALI24", "Send 24 Bit DALI frame", 24}, {"rbSendDALI25", "Send 25 Bit eDALI frame", 25},
    {"rbSendDALI28", "Send 28 Bit DALI frame", 28}, {"rbSendDALI8", "Send 8 Bit DALI/DSI frame", 8},
    {"rbSendDALIN", "Send n Bit DALI frame", 0},
};

const char* const kLampStateColumns[] = {"Short address", "Ballast state", "Lamp error", "Lamp power",
                                         "Limit error", "Dimming", "Reset state", "Short address missing",
                                         "Power supply", "Actual level", "Device Type/MODBUS index", "Serial Number"};
const char* const kDeviceStateColumns[] = {"Short address", "App Controller", "Instances", "Nr. of instances",
                                           "Input device", "Quiescent", "SA=MASK", "Application",
                                           "Controller Error", "Power Cycle seen", "Reset state", "Instance types"};
const char* const kInstanceColumns[] = {"Device", "IT1:Push button", "IT2:Analog input", "IT3:Occupancy sensor",
                                        "IT4:Light sensor", "IT0:Generic", "Name"};

template <size_t N>
QTreeWidget* MakeList(QWidget* parent, const char* name, const char* const (&columns)[N])
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    QStringList captions;
    for (const char* c : columns)
        captions << QLatin1String(c);
    list->setHeaderLabels(captions);
    // The lists hold at most 64 rows: every column fits its texts.
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return list;
}

QLineEdit* Entry(QWidget* parent, const char* name, const QString& text, int maxLength, const QString& hint = {})
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    e->setToolTip(hint);
    return e;
}

template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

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
    DaliConverterToolBar = AddCommandBar(widget(), QStringLiteral("DaliConverterToolBar"));
    for (const TToolCommand& c : kToolCommands) {
        // The older build has no DALI-2 devices, nor their commands.
        if (c.Dali2 && !Edition().HasDali2Devices)
            continue;
        QAction* action = AddCommand(c.Name, QLatin1String(c.Caption), QLatin1String(c.Hint));
        DaliConverterToolBar->addAction(action);
        this->*c.Member = action;
    }
    Content()->insertWidget(0, DaliConverterToolBar);
    BuildCommissioningDialogs();

    // The Modbus settings share their line with the older build's HELP button.
    QWidget* modbus = ModbusLabel(TModbusKind::Adr)->parentWidget();
    const int at = Content()->indexOf(modbus);
    Content()->removeWidget(modbus);
    ModbusLine = new QHBoxLayout;
    ModbusLine->addWidget(modbus, 1);
    Content()->insertLayout(at, ModbusLine);

    // The older build's page is the lamp list with its test panel at the foot; the current
    // build's page carries the test bench with its tabs instead.
    if (Edition().HasOlderDaliTestPanel)
        BuildOlderPage();
    else
        BuildTestBench();
    connect(actDaliLampStateQuery, &QAction::triggered, this, [this] { Run([this] { actDaliLampStateQueryExecute(); }); });
    connect(actDaliLampSearch, &QAction::triggered, this, [this] { Run([this] { actDaliLampSearchExecute(); }); });
}

void TDaliPage::BuildOlderPage()
{
    DaliLampStateList = MakeList(widget(), "DaliLampStateList", kLampStateColumns);
    SetupDaliStateList(DaliLampStateList);
    Content()->addWidget(DaliLampStateList, 1);
    OlderTestPanel = new TDaliOldTestPanel(Host(), widget());
    Content()->addWidget(OlderTestPanel);
    // The list takes what the page has left; the test panel stays at its foot.
    FillPageWithContent();
}

void TDaliPage::BuildTestBench()
{
    auto* bench = new QGroupBox(QStringLiteral("Test bench"), widget());
    auto* benchLayout = new QVBoxLayout(bench);
    PageDALITest = Named(new QTabWidget(bench), "PageDALITest");
    benchLayout->addWidget(PageDALITest);
    auto tab = [this](const char* name, const char* caption) {
        auto* w = Named(new QWidget(PageDALITest), name);
        PageDALITest->addTab(w, QLatin1String(caption));
        return w;
    };
    tabDALIGeneral = tab("tabDALIGeneral", "General");
    TabDALITestBench = tab("TabDALITestBench", "Test Bench DALI 1.0+2.0");
    TabDALILampStatus = tab("TabDALILampStatus", "Lamp status");
    tsDALIMonitor = tab("tsDALIMonitor", "DALI Monitor");
    TabDALIDeviceStatus = tab("TabDALIDeviceStatus", "DALI 2.0 Device status");
    TabDALI20AFStatus = tab("TabDALI20AFStatus", "DALI 2.0 instances");
    // The tabs are as tall as their contents need: the page scrolls when the window is lower.
    Content()->addWidget(bench, 1);

    BuildGeneralTab();
    ConnectDali2Commands();
    BuildTestBenchTab();
    const std::pair<QWidget*, QTreeWidget*> lists[] = {
        {TabDALILampStatus, DaliLampStateList = MakeList(TabDALILampStatus, "DaliLampStateList", kLampStateColumns)},
        {TabDALIDeviceStatus, DaliDeviceStateList = MakeList(TabDALIDeviceStatus, "DaliDeviceStateList", kDeviceStateColumns)},
        {TabDALI20AFStatus, lvD20Instances = MakeList(TabDALI20AFStatus, "lvD20Instances", kInstanceColumns)},
    };
    for (const auto& [tabPage, list] : lists) {
        (new QVBoxLayout(tabPage))->addWidget(list);
        SetupDaliStateList(list);
        FollowDaliStateSelection(list, cmbDaliShortAdr);
    }
    BuildMonitorTab();

    DALIMonitorTimer = Named(new QTimer(this), "DALIMonitorTimer");
    DALIMonitorTimer->setInterval(1000);
    connect(DALIMonitorTimer, &QTimer::timeout, this, [this] { RunTick([this] { DALIMonitorTimerTimer(); }); });
    DALIPulseTimer = Named(new QTimer(this), "DALIPulseTimer");
    DALIPulseTimer->setInterval(50);
    connect(DALIPulseTimer, &QTimer::timeout, this, [this] { RunTick([this] { DALIPulseTimerTimer(); }); });
    if (Edition().HasDaliMonitor)
        DALIMonitorTimer->start();
    else
        PageDALITest->removeTab(PageDALITest->indexOf(tsDALIMonitor));
    cbDALIPulseSA->setVisible(Edition().HasDaliPulseTest);
    cbDALIPulseGA->setVisible(Edition().HasDaliPulseTest);
}

void TDaliPage::BuildTestBenchTab()
{
    QWidget* parent = TabDALITestBench;
    auto* layout = new QVBoxLayout(parent);
    auto* top = new QHBoxLayout;

    // The three destinations, each with its send button.
    auto* targets = new QVBoxLayout;
    auto destination = [&](const char* name, const char* caption, const char* button, const char* buttonCaption,
                           const char* label) {
        auto* box = Named(new QGroupBox(QLatin1String(caption), parent), name);
        auto* g = new QGridLayout(box);
        auto* b = Named(new QPushButton(QLatin1String(buttonCaption), box), button);
        g->addWidget(b, 0, 0);
        // The hint wraps: the destinations share the tab's width with the function box.
        auto* hint = new QLabel(QLatin1String(label), box);
        hint->setWordWrap(true);
        g->addWidget(hint, 1, 0, 1, 3);
        targets->addWidget(box);
        return std::pair{box, b};
    };
    auto [single, b10] = destination("GroupBox24", "DALI single lamp", "Button10", "&Single lamp",
                                     "Select DALI short address of lamp in the range of 1 to 64");
    Button10 = b10;
    cmbDaliShortAdr = AddCombo(single, "cmbDaliLampAdr");
    cmbDaliShortAdr->addItems(DaliShortAddressItems());
    cmbDaliShortAdr->setToolTip(QStringLiteral("DALI short address of lamp in the range of 1 to 64"));
    cbDALIPulseSA = Named(new QCheckBox(QStringLiteral("Pulse lamp"), single), "cbDALIPulseSA");
    static_cast<QGridLayout*>(single->layout())->addWidget(cmbDaliShortAdr, 0, 1);
    // The pulse box under the hint: beside the send button the box would be too wide for the
    // function box to fit beside it.
    static_cast<QGridLayout*>(single->layout())->addWidget(cbDALIPulseSA, 2, 0, 1, 3);
    auto [group, b11] = destination("GroupBox25", "DALI lamp group", "Button11", "Lamp &group",
                                    "Select DALI lamp group in the range of 1 to 16");
    Button11 = b11;
    cmbDaliGroupAdr = AddCombo(group, "cmbDaliGroupAdr");
    for (int g = 1; g <= 16; ++g)
        cmbDaliGroupAdr->addItem(QString::number(g));
    cmbDaliGroupAdr->setToolTip(QStringLiteral("DALI lamp group in the range of 1 to 16"));
    cbDALIPulseGA = Named(new QCheckBox(QStringLiteral("Pulse lamp group"), group), "cbDALIPulseGA");
    static_cast<QGridLayout*>(group->layout())->addWidget(cmbDaliGroupAdr, 0, 1);
    static_cast<QGridLayout*>(group->layout())->addWidget(cbDALIPulseGA, 2, 0, 1, 3);
    auto [all, b12] = destination("GroupBox26", "DALI all lamps", "Button12", "&All lamps",
                                  "Send to all connected DALI lamps with broadcast  protocol");
    Button12 = b12;
    (void)all;
    Button13 = Named(new QPushButton(QStringLiteral("Clear log"), parent), "Button13");
    targets->addWidget(Button13, 0, Qt::AlignLeft);
    targets->addStretch(1);
    top->addLayout(targets);

    // The function and frame options with their entries.
    auto* function = Named(new QGroupBox(QStringLiteral("Function:"), parent), "grpDaliFunction");
    auto* f = new QGridLayout(function);
    auto radio = [&](const char* name, const char* caption) {
        return Named(new QRadioButton(QLatin1String(caption), function), name);
    };
    rbDALIBrightness0 = radio("rbDALIBrightness0", "Set brightness to 0 (0.0%)");
    rbDALIBrightness128 = radio("rbDALIBrightness128", "Set brightness to 128 (50.0%)");
    rbDALIBrightness254 = radio("rbDALIBrightness254", "Set brightness to 254 (100.0%)");
    rbDALIBrightnessValue = radio("rbDALIBrightnessValue", "Set brightness to xx (yy.y%)");
    rbDALIExecCmd = radio("rbDALIExecCmd", "Execute command");
    rbDALIBrightness0->setChecked(true);
    txtDaliBrightness = Entry(function, "txtDaliBrightness", QStringLiteral("254"), 3);
    txtDaliBrightnessBar = Named(new QSlider(Qt::Horizontal, function), "txtDaliBrightnessBar");
    txtDaliBrightnessBar->setRange(0, 254);
    txtDaliBrightnessBar->setValue(254);
    txtDaliBrightnessBar->setTickInterval(10);
    txtDaliBrightnessBar->setTickPosition(QSlider::TicksBelow);
    cmbDaliCommand = AddCombo(function, "cmbDaliCommand");
    cmbDaliCommand->setToolTip(QStringLiteral("Select Dali Command"));
    // Wide enough for the longer command names at the window widths users have; the drop-down
    // shows every name whole.
    cmbDaliCommand->setMinimumContentsLength(16);
    cmbDaliCommand->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FillDaliCommandList();
    const QString valueHint = QStringLiteral("Choose command value 0xXX");
    cbDALIuseDTR = Named(new QCheckBox(QStringLiteral("DTR="), function), "cbDALIuseDTR");
    cbDALIuseDTR1 = Named(new QCheckBox(QStringLiteral("DTR1="), function), "cbDALIuseDTR1");
    cbDALIuseDTR2 = Named(new QCheckBox(QStringLiteral("DTR2="), function), "cbDALIuseDTR2");
    eDALIuseDTR = Entry(function, "eDALIuseDTR", QStringLiteral("254"), 10, valueHint);
    eDALIuseDTR1 = Entry(function, "eDALIuseDTR1", QStringLiteral("254"), 10, valueHint);
    eDALIuseDTR2 = Entry(function, "eDALIuseDTR2", QStringLiteral("254"), 10, valueHint);
    eDALI8BitValue = Entry(function, "eDALI8BitValue", QString(), 10, valueHint);
    DALIResult = Entry(function, "DALIResult", QString(), 10, QStringLiteral("DALI Result"));
    eDALIShortAddress = Named(new QSpinBox(function), "eDALIShortAddress");
    eDALIShortAddress->setRange(1, 64);

    int r = 0;
    f->addWidget(rbDALIBrightness0, r++, 0, 1, 2);
    f->addWidget(rbDALIBrightness128, r++, 0, 1, 2);
    f->addWidget(rbDALIBrightness254, r++, 0, 1, 2);
    f->addWidget(rbDALIBrightnessValue, r, 0);
    f->addWidget(txtDaliBrightness, r, 1);
    f->addWidget(txtDaliBrightnessBar, r++, 2, 1, 4);
    f->addWidget(rbDALIExecCmd, r, 0);
    f->addWidget(cmbDaliCommand, r++, 1, 1, 5);
    f->addWidget(cbDALIuseDTR, r, 1);
    f->addWidget(eDALIuseDTR, r, 2);
    f->addWidget(cbDALIuseDTR1, r, 3);
    f->addWidget(eDALIuseDTR1, r, 4);
    r++;
    f->addWidget(cbDALIuseDTR2, r, 1);
    f->addWidget(eDALIuseDTR2, r, 2);
    f->addWidget(new QLabel(QStringLiteral("Short address"), function), r, 3);
    f->addWidget(eDALIShortAddress, r++, 4);
    f->addWidget(new QLabel(QStringLiteral("8 bit Value"), function), r, 1);
    f->addWidget(eDALI8BitValue, r, 2);
    f->addWidget(new QLabel(QStringLiteral("8 bit answer"), function), r, 3);
    f->addWidget(DALIResult, r++, 4);

    std::array<QRadioButton*, std::size(kFrameOptions)> frames{};
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = radio(kFrameOptions[i].Name, kFrameOptions[i].Caption);
    rbSendDALI24 = frames[0];
    rbSendDALI25 = frames[1];
    rbSendDALI28 = frames[2];
    rbSendDALI8 = frames[3];
    rbSendDALIN = frames[4];
    eDALITxFrame = Entry(function, "eDALITxFrame", QStringLiteral("0x00000000"), 10);
    csDALIBits = Named(new QSpinBox(function), "csDALIBits");
    csDALIBits->setRange(1, 32);
    cbDALIrepeat = Named(new QCheckBox(QStringLiteral("Repeat frame within 100ms"), function), "cbDALIrepeat");
    auto* nbit = Named(new QGroupBox(QStringLiteral("DALI N bit frame"), function), "GroupBox38");
    auto* n = new QGridLayout(nbit);
    for (size_t i = 0; i < frames.size(); ++i)
        n->addWidget(frames[i], int(i / 2), int(i % 2));
    n->addWidget(new QLabel(QStringLiteral("DALI frame (0xHHHHHHHH)"), nbit), 3, 0);
    n->addWidget(eDALITxFrame, 3, 1);
    n->addWidget(new QLabel(QStringLiteral("Bits"), nbit), 4, 0);
    n->addWidget(csDALIBits, 4, 1);
    n->addWidget(cbDALIrepeat, 5, 0, 1, 2);
    n->addWidget(Named(new QLabel(QStringLiteral("Sends a N bit DALI special frame "), nbit), "Label172"), 6, 0, 1, 2);
    Button41 = Named(new QPushButton(QStringLiteral("Send &N bit DALI frame"), nbit), "Button41");
    n->addWidget(Button41, 7, 0, 1, 2);
    f->addWidget(nbit, r++, 0, 1, 6);
    // The ten options are one choice, though the frame options sit in a box of their own.
    auto* options = new QButtonGroup(function);
    for (QRadioButton* b : {rbDALIBrightness0, rbDALIBrightness128, rbDALIBrightness254, rbDALIBrightnessValue,
                            rbDALIExecCmd, rbSendDALI24, rbSendDALI25, rbSendDALI28, rbSendDALI8, rbSendDALIN})
        options->addButton(b);
    f->setColumnStretch(5, 1);
    top->addWidget(function, 1);
    layout->addLayout(top);

    LogDALI10 = Named(new QPlainTextEdit(parent), "LogDALI10");
    LogDALI10->setReadOnly(true);
    LogDALI10->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogDALI10->setMinimumHeight(120);
    layout->addWidget(LogDALI10, 1);

    connect(Button10, &QPushButton::clicked, this, [this] { SendTest(TDaliTarget::Lamp); });
    connect(Button11, &QPushButton::clicked, this, [this] { SendTest(TDaliTarget::Group); });
    connect(Button12, &QPushButton::clicked, this, [this] { SendTest(TDaliTarget::All); });
    connect(Button13, &QPushButton::clicked, LogDALI10, &QPlainTextEdit::clear);
    connect(Button41, &QPushButton::clicked, this, [this] { Button41Click(); });
    for (QRadioButton* b : {rbDALIBrightness0, rbDALIBrightness128, rbDALIBrightness254, rbDALIBrightnessValue,
                            rbDALIExecCmd, rbSendDALIN})
        connect(b, &QRadioButton::clicked, this, [this] { ApplyEnablingRule(); });
    for (size_t i = 0; i + 1 < frames.size(); ++i)
        connect(frames[i], &QRadioButton::clicked, this, [this, bits = kFrameOptions[i].Bits] {
            ApplyEnablingRule();
            csDALIBits->setValue(bits);
        });
    // The bar and the entry follow each other; the guard keeps an entry that is no number as
    // the user typed it.
    connect(txtDaliBrightnessBar, &QSlider::valueChanged, this, [this](int value) {
        if (!txtDaliBrightness->property("following").toBool())
            txtDaliBrightness->setText(QString::number(value));
    });
    connect(txtDaliBrightness, &QLineEdit::textChanged, this, [this](const QString& text) {
        txtDaliBrightness->setProperty("following", true);
        txtDaliBrightnessBar->setValue(std::max(0, DaliLevelEntry(text)));
        txtDaliBrightness->setProperty("following", false);
    });
    connect(cmbDaliCommand, &QComboBox::activated, this, [this] { cmbDaliCommandChange(); });
    connect(eDALIShortAddress, &QSpinBox::valueChanged, this, [this] { eDALIShortAddressChange(); });
    connect(csDALIBits, &QSpinBox::valueChanged, this, [this] { eDALIShortAddressChange(); });
    connect(cbDALIPulseSA, &QCheckBox::clicked, this, [this] { cbDALIPulseClick(cbDALIPulseSA); });
    connect(cbDALIPulseGA, &QCheckBox::clicked, this, [this] { cbDALIPulseClick(cbDALIPulseGA); });
    ApplyEnablingRule();
}

void TDaliPage::BuildMonitorTab()
{
    auto* layout = new QVBoxLayout(tsDALIMonitor);
    auto* bar = new QHBoxLayout;
    cbDALIMonitor = Named(new QCheckBox(QStringLiteral("Enable DALI monitor"), tsDALIMonitor), "cbDALIMonitor");
    Button34 = Named(new QPushButton(QStringLiteral("Clear log"), tsDALIMonitor), "Button34");
    Button35 = Named(new QPushButton(QStringLiteral("Save log.."), tsDALIMonitor), "Button35");
    bar->addWidget(cbDALIMonitor);
    bar->addWidget(Button34);
    bar->addWidget(Button35);
    bar->addStretch(1);
    layout->addLayout(bar);
    MonitorList = new TDaliMonitorList(this);
    lDALIMonitor = Named(new QTableView(tsDALIMonitor), "lDALIMonitor");
    lDALIMonitor->setModel(MonitorList);
    lDALIMonitor->setSelectionBehavior(QAbstractItemView::SelectRows);
    lDALIMonitor->verticalHeader()->hide();
    lDALIMonitor->horizontalHeader()->setStretchLastSection(true);
    lDALIMonitor->setColumnWidth(TMonitorRow::Description, 360);
    layout->addWidget(lDALIMonitor, 1);
    connect(Button34, &QPushButton::clicked, this, [this] { MonitorList->Clear(); });
    connect(Button35, &QPushButton::clicked, this, [this] { Button35Click(); });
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
    if (auto* gateway = dynamic_cast<TDaliConverter*>(Host().SelectedConverter()))
        ShowModbusSettings(gateway->modbus_adr, gateway->modbus_br, gateway->modbus_pa, gateway->modbus_st);
    if (OlderTestPanel)
        OlderTestPanel->Reset();
    else
        ResetTestBench();
    DaliLampStateList->clear();
    PageDALITestChange();
}

void TDaliPage::ResetTestBench()
{
    cmbDaliShortAdr->setCurrentIndex(0);
    cmbDaliGroupAdr->setCurrentIndex(0);
    rbDALIBrightness0->setChecked(true);
    ApplyEnablingRule();
    txtDaliBrightness->setText(QStringLiteral("254"));
    DALIResult->clear();
    cmbDaliCommand->setCurrentIndex(0);
}

// ---- test bench -------------------------------------------------------------------------------

void TDaliPage::ApplyEnablingRule()
{
    txtDaliBrightness->setEnabled(rbDALIBrightnessValue->isChecked());
    const bool command = rbDALIExecCmd->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{DALIResult, cmbDaliCommand, cbDALIuseDTR, cbDALIuseDTR1,
                                                      cbDALIuseDTR2, eDALIuseDTR, eDALIuseDTR1, eDALIuseDTR2,
                                                      eDALIShortAddress, eDALI8BitValue})
        w->setEnabled(command);
    const bool frame = rbSendDALI24->isChecked() || rbSendDALI25->isChecked() || rbSendDALI28->isChecked() ||
                       rbSendDALI8->isChecked() || rbSendDALIN->isChecked();
    eDALITxFrame->setEnabled(frame);
    csDALIBits->setEnabled(frame);
    cbDALIrepeat->setEnabled(frame);
}

void TDaliPage::cmbDaliCommandChange()
{
    const int index = cmbDaliCommand->currentIndex();
    if (index < 0 || index >= cmbDaliCommand->count())
        return;
    const DaliCommandEntry& row = DaliCommandTable()[size_t(index)];
    cbDALIuseDTR->setChecked(row.useDtr == 1);
    cbDALIuseDTR1->setChecked(row.useDtr1 == 1);
    cbDALIuseDTR2->setChecked(row.useDtr2 == 1);
    eDALIShortAddress->setEnabled(row.needsValue == 1);
    eDALI8BitValue->setEnabled(row.needsValue == 1);
    DALIResult->setEnabled(row.answer == 1);
}

void TDaliPage::eDALIShortAddressChange() { eDALI8BitValue->setText(DaliShortAddressByteText(eDALIShortAddress->value())); }

void TDaliPage::AddLogLine(const QString& text)
{
    const QString line = DaliLogStamp(LocalNow()) + text;
    QTextCursor cursor(LogDALI10->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(LogDALI10->document()->isEmpty() ? line : line + QLatin1Char('\n'));
}

void TDaliPage::RunDaliCommand(const std::function<void(TDaliConverter& gateway)>& operation)
{
    ++CommandDepth;
    TUserActionHold hold;
    RunDeviceCommand(Host(), QString(), [&](TDeviceCommandHost&, TBaseConverter& converter) {
        if (auto* gateway = dynamic_cast<TDaliConverter*>(&converter))
            operation(*gateway);
    });
    --CommandDepth;
}

void TDaliPage::RunTick(const std::function<void()>& tick)
{
    if (CommandDepth > 0)
        return;
    ++CommandDepth;
    RunPoll(tick);
    --CommandDepth;
}

void TDaliPage::SendTest(TDaliTarget::TKind kind)
{
    const TDaliTarget target{kind, kind == TDaliTarget::Lamp    ? cmbDaliShortAdr->currentIndex()
                                   : kind == TDaliTarget::Group ? cmbDaliGroupAdr->currentIndex()
                                                                : 0};
    const auto log = [this](const QString& text) { AddLogLine(text); };
    bool levelRefused = false;
    RunDaliCommand([&](TDaliConverter& gateway) {
        const std::pair<QRadioButton*, int> levels[] = {
            {rbDALIBrightness0, 0}, {rbDALIBrightness128, 128}, {rbDALIBrightness254, 254}};
        for (const auto& [option, level] : levels)
            if (option->isChecked()) {
                gateway.OpenDali(false, false);
                DaliSendLevel(gateway, target, level, true, log);
                return;
            }
        if (rbDALIBrightnessValue->isChecked()) {
            const int level = DaliLevelEntry(txtDaliBrightness->text());
            if (level < 0 || level > 254) {
                levelRefused = true;
                throw Exception(QStringLiteral("Lamp brightness has to be between 0 and 254!"));
            }
            gateway.OpenDali(false, false);
            DaliSendLevel(gateway, target, level, false, log);
            return;
        }
        if (!rbDALIExecCmd->isChecked())
            return;
        // Without a chosen row there is nothing to send.
        const int index = cmbDaliCommand->currentIndex();
        if (index < 0 || index >= cmbDaliCommand->count())
            return;
        const DaliCommandEntry& row = DaliCommandTable()[size_t(index)];
        TDaliRowInputs inputs;
        const struct {
            QCheckBox* Box;
            QLineEdit* Entry;
            std::optional<uint8_t>& Value;
            const char* Name;
        } dtrs[] = {{cbDALIuseDTR, eDALIuseDTR, inputs.Dtr, "DTR"},
                    {cbDALIuseDTR1, eDALIuseDTR1, inputs.Dtr1, "DTR1"},
                    {cbDALIuseDTR2, eDALIuseDTR2, inputs.Dtr2, "DTR2"}};
        for (const auto& dtr : dtrs) {
            if (!dtr.Box->isChecked())
                continue;
            dtr.Value = DaliByteEntry(dtr.Entry->text());
            if (!dtr.Value) {
                const QString name = QLatin1String(dtr.Name);
                ShowErrorBox(Host().DialogParent(), QStringLiteral("Need 0..255 or 0x00 to 0xFF for %1 register!").arg(name),
                             QStringLiteral("%1 REGISTER ERROR").arg(name));
                return;
            }
        }
        if (row.needsValue == 1) {
            const auto value = DaliByteEntry(eDALI8BitValue->text());
            if (!value) {
                ShowErrorBox(Host().DialogParent(), QStringLiteral("Need 0..255 or 0x00 to 0xFF for 8 bit value!"),
                             QStringLiteral("8 BIT VALUE ERROR"));
                return;
            }
            inputs.Value = *value;
        }
        gateway.OpenDali(false, false);
        DaliSendRow(gateway, target, row, inputs, log);
    });
    if (levelRefused)
        txtDaliBrightness->setFocus();
}

void TDaliPage::Button41Click()
{
    RunDaliCommand([this](TDaliConverter& gateway) {
        const QString text = eDALITxFrame->text();
        if (!DaliFrameValue(text, 32)) {
            ShowErrorBox(Host().DialogParent(), QStringLiteral("Need valid value to trans mit DALI frame!"),
                         QStringLiteral("VALUE ERROR"));
            return;
        }
        int bits = 0;
        for (const TFrameOption& option : kFrameOptions)
            if (auto* b = findChild<QRadioButton*>(QLatin1String(option.Name)); b && b->isChecked())
                bits = option.Bits ? option.Bits : csDALIBits->value();
        if (bits == 0)
            return;
        const uint64_t value = *DaliFrameValue(text, bits);
        gateway.OpenDali(false, false);
        gateway.SendNBitCommand(bits, uint32_t(value), uint32_t(value >> 32), cbDALIrepeat->isChecked());
        AddLogLine(DaliFrameLogText(bits, value));
    });
}

// ---- lamp state query and lamp search ---------------------------------------------------------

bool TDaliPage::GatewayOrFolderSelected()
{
    const TTreeNode* node = Host().SelectedNode();
    return node && (node->Level() == 1 || node->Level() == 2);
}

void TDaliPage::RunLampScan(const std::function<void(TDaliConverter&, const TDaliScanReport&)>& run)
{
    RunDaliCommand([&](TDaliConverter& gateway) {
        TPageLog* log = Host().Log();
        TDaliScanReport report;
        report.Log = [&](const QString& text) {
            if (log)
                log->Log(&gateway, text);
        };
        report.LogInt = [&](const QString& tag, int number) {
            if (log)
                log->LogInt(&gateway, tag, number);
        };
        report.AddRow = [this](const TDaliLampStateRow& row) { AddDaliStateRow(DaliLampStateList, row); };
        gateway.OpenDali(false, true);
        run(gateway, report);
    });
}

void TDaliPage::actDaliLampStateQueryExecute()
{
    if (TPageLog* log = Host().Log())
        log->Log(Host().SelectedConverter(), QStringLiteral("DALI lamp state query"));
    if (PageDALITest)
        PageDALITest->setCurrentWidget(TabDALILampStatus);
    if (!GatewayOrFolderSelected())
        return;
    DaliLampStateList->clear();
    RunLampScan([](TDaliConverter& gateway, const TDaliScanReport& report) { QueryDaliLampStates(gateway, report); });
}

void TDaliPage::actDaliLampSearchExecute()
{
    if (TPageLog* log = Host().Log())
        log->Log(Host().SelectedConverter(), QStringLiteral("dali lamp search"));
    if (!GatewayOrFolderSelected())
        return;
    RunLampScan([](TDaliConverter& gateway, const TDaliScanReport& report) { SearchDaliLamps(gateway, report); });
}

// ---- level pulse ------------------------------------------------------------------------------

void TDaliPage::cbDALIPulseClick(QCheckBox* clicked)
{
    QCheckBox* other = clicked == cbDALIPulseSA ? cbDALIPulseGA : cbDALIPulseSA;
    other->setChecked(false);
    if (clicked->isChecked())
        DALIPulseTimer->start();
}

void TDaliPage::DALIPulseTimerTimer()
{
    DALIPulseTimer->stop();
    if (!Edition().HasDaliPulseTest)
        return;
    const int level = DaliPulseLevel(LocalNow().time().msec());
    ProcessPendingMessages();
    std::optional<TDaliTarget> target;
    if (cbDALIPulseSA->isChecked())
        target = TDaliTarget{TDaliTarget::Lamp, cmbDaliShortAdr->currentIndex()};
    else if (cbDALIPulseGA->isChecked())
        target = TDaliTarget{TDaliTarget::Group, cmbDaliGroupAdr->currentIndex()};
    auto* gateway = dynamic_cast<TDaliConverter*>(Host().SelectedConverter());
    if (!gateway)
        return;
    // Closed on every way out: a failed open or send must not leave the port to the next tick.
    TDeviceSession session(*gateway);
    gateway->OpenDali(false, false);
    DaliPulseSend(*gateway, target, level, DaliPulseLastIndex);
    session.Close();
    if (target)
        DALIPulseTimer->start();
}

// ---- bus monitor ------------------------------------------------------------------------------

void TDaliPage::StopMonitor()
{
    // The older build's page has no monitor.
    if (!cbDALIMonitor || (!cbDALIMonitor->isChecked() && !MonitorConverter))
        return;
    cbDALIMonitor->setChecked(false);
    DALIMonitorTimerTimer();
}

void TDaliPage::DALIMonitorTimerTimer()
{
    DALIMonitorTimer->stop();
    if (!Edition().HasDaliMonitor)
        return;
    if (cbDALIMonitor->isChecked()) {
        DALIMonitorTimer->setInterval(100);
        if (MonitorState == 0) {
            MonitorState = 100;
            TTreeNode* node = Host().SelectedNode();
            if (node && (node->Level() == 1 || node->Level() == 2)) {
                TDaliConverter* gateway = nullptr;
                try {
                    gateway = dynamic_cast<TDaliConverter*>(Host().SelectedConverter());
                    if (gateway) {
                        gateway->OpenDali(false, true);
                        gateway->monitorActive = true;
                        MonitorConverter = gateway;
                    }
                } catch (const std::exception&) {
                    // A failed start is silent; the port it may have opened is not left open.
                    if (gateway && !MonitorConverter) {
                        try {
                            gateway->Close();
                        } catch (const std::exception&) {
                        }
                    }
                }
            }
        } else if (MonitorConverter) {
            MonitorConverter->PollMonitor(*MonitorList);
        }
    } else {
        MonitorState = 0;
        DALIMonitorTimer->setInterval(1000);
        if (MonitorConverter) {
            MonitorConverter->monitorActive = false;
            try {
                MonitorConverter->Close();
            } catch (const std::exception&) {
            }
            MonitorConverter = nullptr;
        }
    }
    DALIMonitorTimer->start();
}

void TDaliPage::Button35Click()
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Save;
    request.Title = QStringLiteral("SAVE DALIMonitor log...");
    request.Filter = QStringLiteral("DALIMonitor files|*.txt|All files|*.*");
    request.DefaultExt = QStringLiteral("txt");
    request.FileName = QStringLiteral(".");
    const QString path = ShowFileDialog(Host().DialogParent(), request);
    if (path.isEmpty())
        return;
    try {
        SaveDaliMonitorLog(*MonitorList, path);
    } catch (const Exception& e) {
        ShowErrorBox(Host().DialogParent(), ExceptionText(e), QStringLiteral("SAVE ERRROR"));
    }
}

// ---- test mode --------------------------------------------------------------------------------

QList<TConverterFamilyPage::TRefreshStep> TDaliPage::RefreshSteps(const TBaseConverter& converter)
{
    const auto* dali = dynamic_cast<const TDaliConverter*>(&converter);
    if (!dali || !dali->HasDali2())
        return {};
    return {{"ShowDali2DeviceState", [this] { ShowDali2DeviceState(); }}};
}

void TDaliPage::ShowDali2DeviceState()
{
    // A command of the page holds the gateway (its message pump let the tick in).
    if (UserActionActive || CommandDepth > 0)
        return;
    auto* gateway = dynamic_cast<TDaliConverter*>(Host().SelectedConverter());
    if (!gateway)
        return;
    QWidget* tab = PageDALITest->currentWidget();
    TDeviceSession session(*gateway);
    try {
        if (tab == tabDALIGeneral) {
            gateway->Open(false);
        } else if (tab == TabDALILampStatus) {
            gateway->Open(false);
            ShowLampStates(*gateway, ReadDaliLampStates(*gateway));
        } else if (tab == TabDALI20AFStatus) {
            gateway->Open(false);
            ShowInstances(*gateway, ReadDaliInstanceWords(*gateway));
        }
    } catch (const std::exception&) {
        gateway->DoStatus(QStringLiteral("Error in communication with DALI gateway"), 1000);
    }
    session.Close();
    UserActionActive = false;
}

void TDaliPage::ShowLampStates(TDaliConverter& gateway, const TDaliLampStates& states)
{
    DaliLampStateList->setUpdatesEnabled(false);
    DaliLampStateList->clear();
    for (int s = 0; s < 64; ++s)
        AddDaliStateRow(DaliLampStateList, {QString::number(s + 1), gateway.LampAddressUsed(uint8_t(s)),
                                            DaliLampStateTexts(s, states.Levels[size_t(s)], states.States[size_t(s)])});
    DaliLampStateList->setUpdatesEnabled(true);
}

void TDaliPage::ShowInstances(TDaliConverter& gateway, const TDaliInstanceWords& words)
{
    const QStringList devices =
        gateway.catalogue ? gateway.catalogue->ComboItems() : QStringList{QStringLiteral("Unknown device")};
    lvD20Instances->setUpdatesEnabled(false);
    lvD20Instances->clear();
    for (int n = 0; n < 8; ++n) {
        const int32_t slot = gateway.D20DeviceCfg(n + 1);
        const QString name = slot == -1 ? QStringLiteral("N/A")
                             : slot < devices.size() ? devices[slot]
                                                     : QStringLiteral("Unknown device");
        auto* item = new QTreeWidgetItem(lvD20Instances);
        item->setText(0, QString::number(n + 1));
        const QStringList texts = DaliInstanceTexts(words, n, name);
        for (int c = 0; c < texts.size(); ++c)
            item->setText(c + 1, texts[c]);
    }
    lvD20Instances->setUpdatesEnabled(true);
}

void TDaliPage::ShowDeviceSettings(TBaseConverter& converter)
{
    // The DALI-2 settings show only what this gateway keeps: an older gateway shown after a
    // DALI-2 one must not show that one's settings as its own.
    for (QWidget* group : std::initializer_list<QWidget*>{grpDALIAutoFunctions, grpDALIWatchdogTimer, gD20DeviceConfig})
        if (group)
            group->setVisible(false);
    auto* gateway = dynamic_cast<TDaliConverter*>(&converter);
    if (!gateway || !gateway->HasDali2())
        return;
    TDaliConverter& dali = *gateway;
    ShowModbusSettings(dali.modbus_adr, uint32_t(dali.modbus_br), dali.modbus_pa, dali.modbus_st);

    // A gateway never identified counts as the first firmware with the settings groups.
    if (converter.GetVersion() == QLatin1String("????"))
        converter.SetVersionText(QStringLiteral("5.0.0"));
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
