// The converter page of the main window: connection settings, converter information, and the
// stack of family pages with the dispatch from a model to its page.

#include "app/Main.h"

#include "app/Logging.h"
#include "app/Modeldescriptions.h"
#include "app/Project.h"
#include "catalogue/Modelcatalogue.h"
#include "comm/Baseconverter.h"
#include "comm/ui/Entryfields.h"
#include "comm/ui/Familypage.h"
#include "platform/Edition.h"
#include "platform/Registry.h"
#include "platform/ui/Plainlabel.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString RegistryKey = QStringLiteral("\\SOFTWARE\\TULK\\Brimlet\\1.0");

QLabel* PlainLabel(const QString& text, QWidget* parent) { return PlainTextLabel(text, parent); }

} // namespace

// The family page of a model and what is set before it shows are columns of the model's row.
TPageKind PageKindOf(int typeCode)
{
    const TModelPage& page = ModelCatalogue::Entry(typeCode).Page;
    return IsOlderEdition() && page.OlderBuildKind ? *page.OlderBuildKind : page.Kind;
}

// ---- building the page ------------------------------------------------------------------------

QWidget* TwinMain::EnsureConverterPage()
{
    if (!tsConverter) {
        BuildConverterPage();
        // The combos adjust their width to their contents on first show, measured the first time
        // their size is asked for; that has always been before their lists fill (the window
        // measured every page as it was built), and the page keeps that look.
        for (QComboBox* combo : {cmbUnit, cmbDevice, cmbBaudrate, cmbParity, cmbStops}) {
            combo->sizeHint();
            combo->minimumSizeHint();
        }
        FillLists();
    }
    return tsConverter;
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
    labSwVersion = PlainTextLabel(QString(), common);
    labSwVersion->setObjectName(QStringLiteral("labSwVersion"));
    labError = PlainTextLabel(QString(), common);
    labError->setObjectName(QStringLiteral("labError"));
    txtConvName = edit(common, "txtConvName");
    ConnectExitHandler(txtConvName, &TwinMain::ChangeNodeNameOnExit);
    connect(txtConvName, &QLineEdit::returnPressed, this, [this] {
        RunCommand([this] { ChangeNodeNameOnExit(txtConvName); });
        txtConvName->clearFocus();
    });
    labDeviceType = PlainTextLabel(QString(), common);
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
    CommonConverterToolBar->addActions({actConverterDownload, actTestConnection, actConverterTest, actSaveCSV});
    layout->addWidget(CommonConverterToolBar);
    ConverterPage = new QStackedWidget(tsConverter);
    ConverterPage->setObjectName(QStringLiteral("ConverterPage"));
    layout->addWidget(ConverterPage, 1);
    // The family pages join the stack when first asked for (FamilyPage).

    // Second in the stack, after the project page, whichever item pages came before it.
    MainPage->insertWidget(MainPage->indexOf(tsProject) + 1, tsConverter);
    RegisterPage(tsConverter, &TwinMain::tsConverterShow);
}

// ---- filling ----------------------------------------------------------------------------------

void TwinMain::UpdateInterfaceControls(const QString& device)
{
    EnsureConverterPage();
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
    cmbParity->setCurrentIndex(ModbusParityIndex(converter->GetParity()));
    cmbStops->setCurrentIndex(ModbusStopsIndex(converter->GetStopBits()));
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
    // Every Modbus setting shows again; the model's row hides what the model does not have. A page
    // not built yet shows them all already.
    TConverterFamilyPage* page = FamilyPageOf(*converter);
    for (TConverterFamilyPage* built : FamilyPages)
        if (built)
            built->SetModbusControlsVisible({TModbusKind::Br, TModbusKind::Pa, TModbusKind::St}, true);

    if (!page) {
        // A model without a family page shows an empty one, never the controls and commands of
        // the family shown before it. It stays last in the stack, after the family pages.
        auto* empty = ConverterPage->findChild<QWidget*>(QStringLiteral("NoFamilyPage"), Qt::FindDirectChildrenOnly);
        if (!empty) {
            empty = new QWidget(ConverterPage);
            empty->setObjectName(QStringLiteral("NoFamilyPage"));
            ConverterPage->addWidget(empty);
        }
        ConverterPage->setCurrentWidget(empty);
        return;
    }
    const TModelPage& model = ModelCatalogue::Entry(converter->GetTypeCode()).Page;
    if (model.Flags & PageFlag::HideSpeedParityStops)
        page->SetModbusControlsVisible({TModbusKind::Br, TModbusKind::Pa, TModbusKind::St}, false);
    if (model.Flags & PageFlag::HideParityStops)
        page->SetModbusControlsVisible({TModbusKind::Pa, TModbusKind::St}, false);
    if (model.Flags & PageFlag::TestConnectionOn)
        actTestConnection->setEnabled(true);
    if (model.Flags & PageFlag::TestOn)
        actConverterTest->setEnabled(true);
    if (model.Flags & PageFlag::TestOff)
        actConverterTest->setEnabled(false);
    CurrentTestBench = page->TestBench();
    if (model.Title)
        page->SetConverterTitle(*converter, QString::fromLatin1(model.Title));
    ShowPage(page);
}

void TwinMain::ShowConverterInfo(TBaseConverter* converter)
{
    if (!converter)
        return;
    EnsureConverterPage();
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

    if (TConverterFamilyPage* page = FamilyPageOf(*converter)) {
        // A family may give a gateway that never answered the version its settings assume.
        const QString version = converter->GetVersion();
        page->ShowDeviceSettings(*converter);
        if (converter->GetVersion() != version)
            labSwVersion->setText(converter->GetVersion());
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
        converter->SetParity(ModbusParityCode(text));
        registry.WriteString(QStringLiteral("Parity"), text);
    } else if (sender == cmbStops) {
        Logging->LogText(converter, QStringLiteral("Changing Stopbits"), QString::number(converter->GetStopBits()));
        converter->SetStopBits(ModbusStopsCode(text));
        registry.WriteString(QStringLiteral("Stops"), text);
    }
    registry.CloseKey();
}

void TwinMain::ConverterChangeOnExit(QLineEdit* sender)
{
    // With the project node selected (a command moved there and hid this page) there is no
    // converter to change: what was typed was taken over before the command ran.
    if (ProjectTree->Selected()->Level() != 1)
        return;
    TRegistry registry;
    registry.OpenKey(RegistryKey, true);
    TBaseConverter* converter = SelectedConverter();
    if (!converter) {
        registry.CloseKey();
        return;
    }
    const QString text = sender->text();
    if (sender == txtIp) {
        Logging->LogText(converter, QStringLiteral("changing IP"), text);
        converter->SetIp(text);
        registry.WriteString(QStringLiteral("IPAddress"), txtIp->text());
    } else if (sender == txtPort) {
        Logging->LogText(converter, QStringLiteral("changing port"), text);
        // A number that is no TCP port is refused; a text that is no number is kept as typed
        // (opening the connection says that it is none).
        if (EditNumber(this, txtPort, {QStringLiteral("Port"), 1, 65535, 0}, converter->GetPort())) {
            converter->SetPort(text);
            registry.WriteString(QStringLiteral("IPPort"), txtPort->text());
        }
    }
    registry.CloseKey();
}
