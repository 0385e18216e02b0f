#include "mbus/ui/Mbuspage.h"

#include "catalogue/Modelcatalogue.h"
#include "comm/ui/Frametestbench.h"
#include "catalogue/Reconst.h"
#include "mbus/Mbuscommands.h"
#include "mbus/Mbusconverter.h"
#include "comm/ui/Entryfields.h"
#include "mbus/ui/Mbuscommandframe.h"
#include "platform/Edition.h"
#include "platform/Numbertext.h"
#include "platform/Sleep.h"
#include "mbus/Mbusmeterediting.h"
#include "mbus/Mbusparser.h"
#include "mbus/ui/Chooseman.h"
#include "catalogue/Reconst.h"
#include "platform/Exception.h"
#include "platform/Numbertext.h"
#include "platform/Textfile.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

TMBusConverter& As(TBaseConverter& converter) { return static_cast<TMBusConverter&>(converter); }

// Outside test mode the value grid is disabled, so that it takes no input, and its scroll bars
// with it: it would show only the columns and rows that fit, and the newer gateways' last column,
// the meter's name, lies past the edge of any window. While the grid is off, a bar of the page
// stands in for each of its own (which is hidden meanwhile) and the two move together; in test
// mode the grid's own bars serve again.
class TGridScrollStandIn final : public QObject {
public:
    TGridScrollStandIn(QAbstractScrollArea& grid, Qt::Orientation orientation, QWidget* parent)
        : QObject(parent), Bar(new QScrollBar(orientation, parent)), Grid(grid), Orientation(orientation)
    {
        Bar->setObjectName(orientation == Qt::Horizontal ? QStringLiteral("GridScrollAcross") : QStringLiteral("GridScrollDown"));
        Bar->setVisible(false);
        QScrollBar* own = Own();
        connect(own, &QScrollBar::rangeChanged, this, [this] { Follow(); });
        connect(own, &QScrollBar::valueChanged, Bar, &QScrollBar::setValue);
        connect(Bar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
        grid.installEventFilter(this);
        Follow();
    }

    QScrollBar* const Bar;

private:
    QScrollBar* Own() const
    {
        return Orientation == Qt::Horizontal ? Grid.horizontalScrollBar() : Grid.verticalScrollBar();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::EnabledChange:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::Resize:
            Follow();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
    // Whether the bar stands in depends on the grid's state alone, never on its range: hiding the
    // grid's own bar gives the grid room, and a choice by range would flicker between the two.
    void Follow()
    {
        const bool off = !Grid.isEnabled();
        const Qt::ScrollBarPolicy policy = off ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
        const bool across = Orientation == Qt::Horizontal;
        if ((across ? Grid.horizontalScrollBarPolicy() : Grid.verticalScrollBarPolicy()) != policy)
            across ? Grid.setHorizontalScrollBarPolicy(policy) : Grid.setVerticalScrollBarPolicy(policy);
        const QScrollBar* own = Own();
        Bar->setRange(own->minimum(), own->maximum());
        Bar->setPageStep(own->pageStep());
        Bar->setSingleStep(own->singleStep());
        Bar->setValue(own->value());
        Bar->setVisible(off && !Grid.isHidden() && own->maximum() > own->minimum());
    }

    QAbstractScrollArea& Grid;
    const Qt::Orientation Orientation;
};

// The stand-in bars go beside and under the grid, within the test bench, which keeps filling the
// page down to its foot.
void PlaceGridScrollStandIns(TfrmTestBench& bench)
{
    auto* layout = qobject_cast<QBoxLayout*>(bench.layout());
    QTableWidget* grid = bench.ValueGrid;
    const int at = layout ? layout->indexOf(grid) : -1;
    if (at < 0)
        return;
    auto* place = new QGridLayout;
    place->setSpacing(0);
    layout->insertLayout(at, place, layout->stretch(at));
    layout->removeWidget(grid);
    place->addWidget(grid, 0, 0);
    place->addWidget((new TGridScrollStandIn(*grid, Qt::Vertical, &bench))->Bar, 0, 1);
    place->addWidget((new TGridScrollStandIn(*grid, Qt::Horizontal, &bench))->Bar, 1, 0);
}

// The older serial M-Bus gateways keep a line-speed code instead of a bit rate: the codes the
// maker's other gateways use (0 9600, 1 19200, 2 38400, 3 57600).
constexpr int kOlderMBusSpeedCodes[] = {9600, 19200, 38400, 57600};

bool IsOlderSerialMBus(int typeCode) { return ModelCatalogue::Entry(typeCode).IsOlderSerialMBus(); }

constexpr TModbusSettings kMBusSettings = {
    "MBus", "Changing modbus address", "Changing modbus parity",
    [](TBaseConverter& c, int v) { As(c).ModbusAddress = uint8_t(v); },
    [](TBaseConverter& c, uint32_t baud) {
        if (!IsOlderSerialMBus(c.GetTypeCode())) {
            As(c).SetModbusBaudrate(baud);
            return;
        }
        // These gateways keep a speed code; a speed without a code keeps the old one.
        for (uint32_t code = 0; code < std::size(kOlderMBusSpeedCodes); ++code)
            if (uint32_t(kOlderMBusSpeedCodes[code]) == baud)
                As(c).SetModbusBaudrate(code);
    },
    [](TBaseConverter& c, uint8_t v) { As(c).SetModbusParity(v); },
    [](TBaseConverter& c, uint8_t v) { As(c).SetModbusTwoStopBits(v); },
};

// The gateway commands of the page's two tool bars (scans and configuration, LEVEL switch).
struct TGatewayCommand {
    int Bar;
    const char* Name;
    const char* Caption;
    const char* Hint;
    QAction* TMBusPage::*Action;
    void (TMBusPage::*Handler)();
};
constexpr TGatewayCommand kGatewayCommands[] = {
    {0, "actMBusScan", "Search M-Bus slaves", "Search M-Bus slaves", &TMBusPage::actMBusScan,
     &TMBusPage::actMBusScanExecute},
    {0, "actMBusScanSerial", "Search M-Bus slaves via serial", "Search M-Bus slaves via serial numbers of the meters",
     &TMBusPage::actMBusScanSerial, &TMBusPage::actMBusScanSerialExecute},
    {0, "actMBUSEraseCfg", "Erase configuration", "Erase configuration", &TMBusPage::actMBUSEraseCfg,
     &TMBusPage::actMBUSEraseCfgExecute},
    {0, "actMBUSAppReset", "A&pplication Reset", "Application Reset", &TMBusPage::actMBUSAppReset,
     &TMBusPage::actMBUSAppResetExecute},
    {1, "actMBUSActivateLEVEL", "Activate LEVEL converter", "Activate LEVEL converter", &TMBusPage::actMBUSActivateLEVEL,
     &TMBusPage::actMBUSActivateLEVELExecute},
    {1, "actMBUSDeactivateLEVEL", "Deactivate LEVEL converter", "Deactivate LEVEL converter",
     &TMBusPage::actMBUSDeactivateLEVEL, &TMBusPage::actMBUSDeactivateLEVELExecute},
};

const QString MeterKind = QStringLiteral("M-Bus meter");

// The KNX Modbus-master gateway is only connected; the model is told by its catalogue row, not
// by the name the user may edit.
void OpenForConfiguration(TBaseConverter& converter)
{
    if (ModelCatalogue::Entry(converter.GetTypeCode()).IsKnxMbMaster())
        converter.Connect();
    else
        converter.Open(true);
}

} // namespace

TConverterFamilyPage* TMBusPage::Create(TPageHost& host, QWidget* parent) { return new TMBusPage(host, parent); }

QStringList TMBusPage::MBusSpeedItems()
{
    return {QStringLiteral("300"),  QStringLiteral("600"),  QStringLiteral("900"),   QStringLiteral("1200"),
            QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),  QStringLiteral("19200"),
            QStringLiteral("38400"), QStringLiteral("57600")};
}

TMBusPage::TMBusPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("tsMBus"), &kMBusSettings, parent)
{
    // Two bars, one above the other, so that no command hides behind an extension button.
    MBusConverterToolBar = new QToolBar(widget());
    MBusConverterToolBar->setObjectName(QStringLiteral("MBusConverterToolBar"));
    MBusLevelToolBar = new QToolBar(widget());
    MBusLevelToolBar->setObjectName(QStringLiteral("MBusLevelToolBar"));
    QToolBar* bars[] = {MBusConverterToolBar, MBusLevelToolBar};
    for (QToolBar* bar : bars)
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const TGatewayCommand& c : kGatewayCommands) {
        QAction* action = AddCommand(c.Name, QString::fromLatin1(c.Caption), QString::fromLatin1(c.Hint));
        this->*c.Action = action;
        bars[c.Bar]->addAction(action);
        connect(action, &QAction::triggered, this, [this, handler = c.Handler] { Run([this, handler] { (this->*handler)(); }); });
    }
    for (QToolBar* bar : bars)
        Content()->addWidget(bar);

    auto* group = new QGroupBox(QStringLiteral("M-Bus settings"), widget());
    auto* g = new QGridLayout(group);
    cmbMBusBr = AddCombo(group, "cmbMBusBr");
    cmbMBusBr->addItems(MBusSpeedItems());
    ConnectComboHandler(cmbMBusBr);
    txtMBusTimeout = AddEdit(group, "txtMBusTimeout");
    txtMBusPollTimeout = AddEdit(group, "txtMBusPollTimeout");
    eMBUSStart = AddEdit(group, "eMBUSStart");
    eMBUSEnd = AddEdit(group, "eMBUSEnd");
    eMBUSStart->setText(QStringLiteral("1"));
    eMBUSEnd->setText(QStringLiteral("251"));
    for (QLineEdit* e : {txtMBusTimeout, txtMBusPollTimeout, eMBUSStart, eMBUSEnd})
        OnExit(e, [this, e] { ConverterChangeOnExit(e); });
    g->addWidget(new QLabel(QStringLiteral("M-Bus baudrate:"), group), 0, 0);
    g->addWidget(cmbMBusBr, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("M-Bus timeout:"), group), 0, 1);
    g->addWidget(txtMBusTimeout, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("M-Bus poll timeout:"), group), 0, 2);
    g->addWidget(txtMBusPollTimeout, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Search from:"), group), 0, 3);
    g->addWidget(eMBUSStart, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("to:"), group), 0, 4);
    g->addWidget(eMBUSEnd, 1, 4);
    Content()->addWidget(group);

    MBusTestBench = new TfrmTestBench(widget());
    MBusTestBench->setObjectName(QStringLiteral("MBusTestBench"));
    PlaceGridScrollStandIns(*MBusTestBench);
    Content()->addWidget(MBusTestBench, 1);

    Button14 = new QPushButton(QStringLiteral("Test MBUS Frame"), widget());
    Button14->setObjectName(QStringLiteral("Button14"));
    Button14->setVisible(false);
    connect(Button14, &QPushButton::clicked, this, [this] { Run([this] { Button14Click(); }); });

    actImoprtMeter = AddCommand("actImoprtMeter", QStringLiteral("Import meter"), QStringLiteral("Import meter"));
    actImoprtMeter->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
    // On no tool bar, so the window carries it: its short-cut works whatever page shows.
    if (parent)
        parent->window()->addAction(actImoprtMeter);
    connect(actImoprtMeter, &QAction::triggered, this, [this] { Run([this] { actImoprtMeterExecute(); }); });
}

void TMBusPage::tsMBusShow()
{
    Host().SetProjectActions(true, true);
    auto* mbus = dynamic_cast<TMBusConverter*>(Host().SelectedConverter());
    if (mbus) {
        // The older serial gateways keep a speed code; the list shows the speed it stands for.
        uint32_t baud = mbus->ModbusBaudrate;
        if (IsOlderSerialMBus(mbus->GetTypeCode()))
            baud = baud < std::size(kOlderMBusSpeedCodes) ? uint32_t(kOlderMBusSpeedCodes[baud]) : 0;
        ShowModbusSettings(mbus->ModbusAddress, baud, mbus->ModbusParity, mbus->ModbusTwoStopBits);
        const bool newer = mbus->IsNewerGroup();
        // The older codes have no 900 bit/s entry: codes from 2 on sit one further down the list.
        const int position = newer || mbus->MBusBaudCode <= 1 ? mbus->MBusBaudCode : mbus->MBusBaudCode + 1;
        cmbMBusBr->setCurrentIndex(position < cmbMBusBr->count() ? position : -1);
        for (QAction* level : {actMBUSActivateLEVEL, actMBUSDeactivateLEVEL})
            if (level)
                level->setEnabled(newer);
        txtMBusTimeout->setText(QString::number(mbus->MBusTimeout));
        txtMBusPollTimeout->setText(QString::number(mbus->MBusPollTimeout));
    }
    Host().BindTestBench(MBusTestBench);
}

void TMBusPage::actImoprtMeterExecute()
{
    auto* converter = dynamic_cast<TMBusConverter*>(Host().SelectedConverter());
    if (!converter || !ModelCatalogue::Entry(converter->GetTypeCode()).IsMBus())
        return;
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Open;
    request.Title = QStringLiteral("M-Bus meter import");
    request.Filter = QStringLiteral("Meter configuration file (*.mcf)|*.mcf");
    request.DefaultExt = QStringLiteral("csv");
    request.FileMustExist = true;
    const QString fileName = ShowFileDialog(Host().DialogParent(), request);
    if (fileName.isEmpty())
        return;
    TTextFileContent content;
    QString error;
    if (!ReadTextLines(fileName, content, &error))
        throw Exception(error);
    const std::optional<TMeterConfig> config = ParseMeterConfig(content.Lines);
    if (!config)
        return;
    if (TwinChooseMan* choose = ChooseManWindow()) {
        const int found = choose->cmbChooseExisting->findText(config->Manufacturer, Qt::MatchExactly | Qt::MatchCaseSensitive);
        choose->cmbChooseExisting->setCurrentIndex(found);
        choose->txtEnterNew->setText(config->Manufacturer);
        if (found >= 0) {
            choose->optExisting->setChecked(true);
            choose->optExistingClick();
        } else {
            choose->optNew->setChecked(true);
            choose->optNewClick();
        }
    }
    ImportMeterConfig(*converter, *config);
}

void TMBusPage::Button14Click()
{
    const TTreeNode* node = Host().SelectedNode();
    if (!node || node->Level() != 1)
        return;
    const std::vector<uint8_t> frame = TestLongFrame();
    GlobalMBusParser.ParseLongFrame(frame.data(), int(frame.size()));
}

void TMBusPage::ShowDeviceSettings(TBaseConverter& converter)
{
    if (!TMBusConverter::IsNewerGroup(converter.GetTypeCode()))
        return;
    auto& mbus = As(converter);
    ShowModbusSettings(mbus.ModbusAddress, mbus.ModbusBaudrate, mbus.ModbusParity, mbus.ModbusTwoStopBits);
    cmbMBusBr->setCurrentIndex(mbus.MBusBaudCode < cmbMBusBr->count() ? mbus.MBusBaudCode : -1);
    txtMBusTimeout->setText(QString::number(mbus.MBusTimeout));
    txtMBusPollTimeout->setText(QString::number(mbus.MBusPollTimeout));
}

void TMBusPage::FamilyComboChange(QComboBox* sender, TBaseConverter& converter)
{
    if (sender != cmbMBusBr)
        return;
    const int index = sender->currentIndex();
    LogText(&converter, QStringLiteral("Changing m-bus baudrate"), sender->currentText());
    // The older gateways have no 900 bit/s code: "600" and "900" both give code 1.
    const int code = TMBusConverter::IsNewerGroup(converter.GetTypeCode()) || index <= 1 ? index : index - 1;
    As(converter).SetMBusBaudIndex(uint8_t(code));
}

void TMBusPage::ConverterChangeOnExit(QLineEdit* sender)
{
    TBaseConverter* converter = OwnConverter(true);
    if (!converter)
        return;
    auto& mbus = As(*converter);
    // A text that is no number stands for 65535, the unset value; a number the 16 bits cannot
    // hold is refused. The older build reads its own way, hexadecimal after "$" or "0x" too.
    auto field = [](const char* name, int64_t minimum) {
        return TNumberField{QLatin1String(name), minimum, 65535, 65535, Edition().MBusTimeoutReadsHex};
    };
    if (sender == txtMBusTimeout) {
        LogInt(converter, QStringLiteral("changing m-bus timeout"), mbus.MBusTimeout);
        // The older build takes 1 to 65535 and says so when refusing a number out of range;
        // 0 it refuses by the converter's own rule, with its own words and an "ERROR" line.
        const bool zeroRefused = Edition().MBusTimeoutZeroRefused;
        const bool zero = zeroRefused && FieldNumber(sender->text(), field("M-Bus timeout", 0)) == 0;
        const std::optional<int64_t> value =
            zero ? 0
                 : EditNumber(Host().DialogParent(), sender, field("M-Bus timeout", zeroRefused ? 1 : 0),
                              QString::number(mbus.MBusTimeout));
        if (value) {
            try {
                mbus.SetMBusTimeout(uint16_t(*value));
            } catch (const Exception& e) {
                ShowErrorBox(Host().DialogParent(), ExceptionText(e), LoadResString(SError));
                LogError(converter, e);
            }
        }
        // Whatever was typed, the edit leaves showing the timeout that stands: a text that is no
        // number shows as 65535, a refused one as the value before.
        sender->setText(QString::number(mbus.MBusTimeout));
    } else if (sender == txtMBusPollTimeout) {
        LogInt(converter, QStringLiteral("changing m-bus poll timeout"), mbus.MBusPollTimeout);
        if (const std::optional<int64_t> value = EditNumber(Host().DialogParent(), sender, field("M-Bus poll timeout", 0),
                                                            QString::number(mbus.MBusPollTimeout)))
            mbus.SetMBusPollTimeout(uint16_t(*value));
        sender->setText(QString::number(mbus.MBusPollTimeout));
    }
}

void TMBusPage::LogLine(const TBaseConverter* converter, const QString& text)
{
    if (TPageLog* log = Host().Log())
        log->Log(converter, text);
}

TMBusScanFeedback TMBusPage::ScanFeedback(TMBusConverter& gateway)
{
    return {[this, &gateway](const QString& text, int progress) { Host().ShowStatus(&gateway, text, progress); },
            [this] { return Host().IsAbortRequested(); }, [this] { Host().LowerAbortFlag(); }};
}

void TMBusPage::actMBusScanExecute()
{
    LogLine(Host().SelectedConverter(), QStringLiteral("m-bus meter search"));
    const TTreeNode* node = Host().SelectedNode();
    if (!node || node->Level() != 1)
        return;
    RunMBusCommand(Host(), QString(), TMBusCommandEnd::RestartThenClose, [this](TMBusConverter& gateway) {
        const TMBusScanRange range = ClampScanRange(StrToInt(eMBUSStart->text()), StrToInt(eMBUSEnd->text()));
        eMBUSStart->setText(QString::number(range.Start));
        eMBUSEnd->setText(QString::number(range.End));
        gateway.Open(false);
        gateway.SetMode(2);
        const std::optional<int> abortedAt = ScanPrimaryAddresses(gateway, range, ScanFeedback(gateway));
        if (!abortedAt) {
            Host().ShowStatus(&gateway, LoadResFormat(SQueryDone, {MeterKind}), 1000);
            return;
        }
        const QString text = LoadResFormat(SQueryAborted, {MeterKind, QString::number(*abortedAt)});
        Host().ShowStatus(&gateway, text, 0);
        LogLine(&gateway, text);
    });
    Host().BindTestBench(MBusTestBench);
}

void TMBusPage::actMBusScanSerialExecute()
{
    LogLine(Host().SelectedConverter(), QStringLiteral("m-bus meter serial search"));
    const TTreeNode* node = Host().SelectedNode();
    if (!node || node->Level() != 1)
        return;
    RunMBusCommand(Host(), QString(), TMBusCommandEnd::RestartThenClose, [this](TMBusConverter& gateway) {
        gateway.Open(false);
        gateway.SetMode(2);
        RunSecondarySearch(gateway, ScanFeedback(gateway));
    });
    Host().BindTestBench(MBusTestBench);
}

void TMBusPage::actMBUSEraseCfgExecute()
{
    if (!ConfirmWarning(Host().DialogParent(),
                        QStringLiteral("Do you really want to erase the configration in this MBUS module ?"),
                        QStringLiteral("ERASE CONFIGURATION")))
        return;
    RunDeviceCommand(Host(), QStringLiteral("Erase configuration"), [](TDeviceCommandHost& host, TBaseConverter& converter) {
        OpenForConfiguration(converter);
        converter.EraseConfiguration();
        // The erased gateway answers at its master address (255 unless changed) from now on.
        host.ShowUnitAddress(converter.GetMasterAddress());
        converter.SetUnitAddress(converter.GetMasterAddress());
    });
}

void TMBusPage::actMBUSAppResetExecute()
{
    const QString typed = eMBUSStart->text();
    const std::optional<uint8_t> address = ApplicationResetAddress(typed);
    // The telegram carries one address byte: 260 would reset the meter at 4.
    if (!address) {
        ShowErrorBox(Host().DialogParent(),
                     QStringLiteral("The address %1 is not a meter address (0 to 255)!").arg(typed.trimmed()),
                     LoadResString(SError));
        return;
    }
    if (!ConfirmWarning(Host().DialogParent(),
                        QStringLiteral("Do you really want to send an application reset telegram to the MBUS module with address %1 ?")
                            .arg(*address),
                        QStringLiteral("SEND APPLICATION RESET")))
        return;
    RunMBusCommand(Host(), QStringLiteral("Sending application reset to ") + typed, TMBusCommandEnd::Close,
                   [address](TMBusConverter& gateway) {
                       OpenForConfiguration(gateway);
                       gateway.SetMode(2);
                       gateway.SendApplicationReset(*address);
                       gateway.SetMode(0);
                   });
}

void TMBusPage::actMBUSActivateLEVELExecute()
{
    if (!ConfirmWarning(Host().DialogParent(),
                        QStringLiteral("Do you really want to switch the MBUS gateway to transparent LEVEL converter for other MBUS tools ?"),
                        QStringLiteral("ACTIVATE LEVEL COPNVERTER")))
        return;
    // Port only: the project's type code decides the group, and the older group refuses mode 3
    // before anything is sent.
    RunMBusCommand(Host(), QStringLiteral("Activating LEVEL converter "), TMBusCommandEnd::Close,
                   [](TMBusConverter& gateway) {
                       gateway.Connect();
                       gateway.SetMode(3);
                   });
}

void TMBusPage::actMBUSDeactivateLEVELExecute()
{
    if (!ConfirmWarning(Host().DialogParent(),
                        QStringLiteral("Do you really want to switch the MBUS gateway back to normal MBUS MODBUS mode for use with MODBUS protocol ?"),
                        QStringLiteral("DEACTIVATE LEVEL COPNVERTER")))
        return;
    RunMBusCommand(Host(), QStringLiteral("Deactivating LEVEL converter "), TMBusCommandEnd::Close,
                   [](TMBusConverter& gateway) {
                       gateway.Connect();
                       // The gateway in LEVEL mode needs this long before it takes Modbus again.
                       Sleep(2000);
                       gateway.SetMode(0);
                   });
}
