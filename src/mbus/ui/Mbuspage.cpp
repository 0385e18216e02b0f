#include "mbus/ui/Mbuspage.h"

#include "catalogue/Modelcatalogue.h"
#include "comm/ui/Frametestbench.h"
#include "mbus/Mbusconverter.h"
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

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

TMBusConverter& As(TBaseConverter& converter) { return static_cast<TMBusConverter&>(converter); }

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
    auto* group = new QGroupBox(QStringLiteral("M-Bus settings"), widget());
    auto* g = new QGridLayout(group);
    cmbMBusBr = AddCombo(group, "cmbMBusBr");
    cmbMBusBr->addItems(MBusSpeedItems());
    ConnectComboHandler(cmbMBusBr);
    txtMBusTimeout = AddEdit(group, "txtMBusTimeout");
    txtMBusPollTimeout = AddEdit(group, "txtMBusPollTimeout");
    eMBUSStart = AddEdit(group, "eMBUSStart");
    eMBUSEnd = AddEdit(group, "eMBUSEnd");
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
    if (TwinChooseMan* choose = winChooseMan) {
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
    const QString text = sender->text();
    // The whole-number reading of every entry; no number stands for 65535, and the low 16 bits
    // are taken (65536 arrives as 0, -1 as 65535).
    auto number16 = [&text] { return uint16_t(StrToIntDef(text, 65535) & 0xFFFF); };
    auto& mbus = As(*converter);
    if (sender == txtMBusTimeout) {
        LogInt(converter, QStringLiteral("changing m-bus timeout"), mbus.MBusTimeout);
        try {
            mbus.SetMBusTimeout(number16());
        } catch (const Exception& e) {
            // A refused timeout (0) leaves the converter as it was, and the edit shows it again.
            ShowErrorBox(Host().DialogParent(), ExceptionText(e), LoadResString(SError));
            LogError(converter, e);
            txtMBusTimeout->setText(QString::number(mbus.MBusTimeout));
        }
    } else if (sender == txtMBusPollTimeout) {
        LogInt(converter, QStringLiteral("changing m-bus poll timeout"), mbus.MBusPollTimeout);
        mbus.SetMBusPollTimeout(number16());
    }
}
