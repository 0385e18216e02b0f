/*
 * Builds the DMX gateway page and routes its commands along two paths. Tool bar actions end in
 * RunCommand, which hands the selected gateway, the chosen length and access to the list's values
 * to RunDMXGatewayCommand. Popup commands go through the shared DMX list editing functions, which
 * change the list and the gateway's texts together. The selected converter is looked up anew for
 * every command, and without a DMX gateway selected none of them does anything.
 */
#include "io/ui/Dmxpage.h"

#include "comm/ui/Commandkit.h"
#include "comm/ui/Entrylist.h"
#include "comm/ui/Registerlist.h"
#include "io/Dmxconverter.h"
#include "io/Dmxgatewaycommands.h"
#include "io/ui/Dmxlistedit.h"
#include "io/ui/Iomodulepages.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The cast is unchecked, so the settings callbacks below must only be given a TDMXConverter.
// Gateway() checks the type instead, because the selection may be another converter.
TDMXConverter& As(TBaseConverter& converter) { return static_cast<TDMXConverter&>(converter); }

// The null entry is the speed setter: the page offers no speed control, and tsDMXShow accordingly
// passes 0 for the speed.
constexpr TModbusSettings kDmxSettings = {
    "DMX", "Changing modbus address", "Changing modbus parity",
    [](TBaseConverter& c, int v) { As(c).ModbusAddress = uint8_t(v); },
    nullptr,
    [](TBaseConverter& c, uint8_t v) { As(c).SetModbusParity(v); },
    [](TBaseConverter& c, uint8_t v) { As(c).SetModbusTwoStopBits(v); },
};

constexpr int DmxRegisters = 512;

// The tool bar's commands in button order.
struct TToolBarRow {
    const char* Name;
    const char* Caption;
    void (TDMXPage::*Handler)();
};
constexpr TToolBarRow ToolBarRows[] = {
    {"actDMXStart", "&DMX Start", &TDMXPage::actDMXStartExecute},
    {"actDMXStop", "D&MX Stop", &TDMXPage::actDMXStopExecute},
    {"actDMXLength", "&Set DMX Length", &TDMXPage::actDMXLengthExecute},
    {"actGetDMXLength", "&Get DMX Length", &TDMXPage::actGetDMXLengthExecute},
    {"actReadDMX", "&Read DMX Values", &TDMXPage::actReadDMXExecute},
    {"actWriteDMX", "&Write DMX Values", &TDMXPage::actWriteDMXExecute},
};

// The position in this table is also the menu choice that DMXPopupMenu looks up, so the separator
// needs its own row, with a null handler.
constexpr TListCommand<TDMXPage> PopupCommands[] = {
    {"Change Value", "NewValue1", &TDMXPage::NewValue1Click},
    {"Change Comment", "ChangeComment1", &TDMXPage::ChangeComment1Click},
    {"-", "N1", nullptr},
    {"Set all Values", "SetallValues1", &TDMXPage::SetallValues1Click},
};

} // namespace

TConverterFamilyPage* TDMXPage::Create(TPageHost& host, QWidget* parent) { return new TDMXPage(host, parent); }

TDMXPage::TDMXPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("tsDMX"), &kDmxSettings, parent)
{

    auto* group = new QGroupBox(QStringLiteral("DMX"), widget());
    auto* form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    DMXLen = AddCombo(group, "DMXLen");
    // Item i - 1 holds length i, so index 511 is length 512. RunCommand relies on this offset in
    // both directions.
    for (int i = 1; i <= DmxRegisters; ++i)
        DMXLen->addItem(QString::number(i));
    DMXLen->setCurrentIndex(DmxRegisters - 1);
    form->addRow(QStringLiteral("DMX length:"), DMXLen);
    Content()->addWidget(group);

    Bar = AddCommandBar(widget(), QStringLiteral("DMXActionToolBar1"));
    for (const TToolBarRow& row : ToolBarRows) {
        const QString caption = QString::fromLatin1(row.Caption);
        // The ampersand marks the shortcut letter and is dropped from the third argument: "D&MX
        // Stop" becomes "DMX Stop".
        QAction* action = AddCommand(row.Name, caption, QString(caption).remove(QLatin1Char('&')));
        action->setProperty("Category", QStringLiteral("DMX"));
        // Copied out of the row so that the lambda, which runs long after the loop, keeps its own
        // member pointer.
        const auto handler = row.Handler;
        connect(action, &QAction::triggered, this, [this, handler] { Run([this, handler] { (this->*handler)(); }); });
        Bar->addAction(action);
    }
    Content()->addWidget(Bar);

    Rows = new TRegisterList({QStringLiteral("New Value"), QStringLiteral("Index"), QStringLiteral("Value"),
                              QStringLiteral("Comment")},
                             this, 1);
    DMXUniverse = MakeRegisterListView(Rows, "DMXUniverse", {100, 100, 200, 500}, widget());
    DMXUniverse->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DMXUniverse, &QWidget::customContextMenuRequested, this, [this] { Run([this] { DMXPopupMenu(); }); });
    Content()->addWidget(DMXUniverse, 1);
    // The 512 rows fill the page and scroll themselves.
    if (auto* outer = qobject_cast<QVBoxLayout*>(widget()->layout())) {
        // The first item of the outer layout takes the spare height and the last gives up its
        // share. Another kind of layout is left as it is.
        outer->setStretch(0, 1);
        outer->setStretch(outer->count() - 1, 0);
    }
}

TDMXConverter* TDMXPage::Gateway()
{
    // The result is null both when nothing is selected and when the selection is another kind of
    // converter, so callers need a single test.
    return dynamic_cast<TDMXConverter*>(Host().SelectedConverter());
}

void TDMXPage::tsDMXShow()
{
    // Set before the gateway test, so the project actions are updated even when the rest of the
    // page stays unchanged.
    Host().SetProjectActions(false, true);
    TDMXConverter* gateway = Gateway();
    if (!gateway)
        return;
    ShowModbusSettings(gateway->ModbusAddress, 0, gateway->Parity, gateway->StopBits);
    Rows->BeginBuild();
    // Row k shows channel k + 1 and takes its texts from index k; the popup edits depend on this
    // match between list row and converter row. The last argument is true for channels 1, 3, 5 and
    // so on.
    for (int k = 0; k < TDMXConverter::ChannelCount; ++k)
        Rows->AddRow(QString::number(k + 1), gateway->ChannelValues.Text(k), gateway->ChannelComments.Text(k),
                     k % 2 == 0);
    Rows->EndBuild();
}

void TDMXPage::RunCommand(TDMXGatewayCommand command)
{
    TBaseConverter* selected = Host().SelectedConverter();
    auto* gateway = dynamic_cast<TDMXConverter*>(selected);
    if (!gateway)
        return;
    int length = DMXLen->currentIndex() + 1;
    // The command reads and writes the list's value texts by row through these two callbacks,
    // without knowing the list itself.
    const TDMXChannelRows rows{[this](int row) { return Rows->Value(row); },
                               [this](int row, const QString& text) { Rows->SetValue(row, text); }};
    // Only a GetLength that succeeded moves the combo box, turning the length back into an index:
    // 100 selects index 99. After a failure the earlier choice stays.
    if (RunDMXGatewayCommand(*gateway, command, length, rows) && command == TDMXGatewayCommand::GetLength)
        DMXLen->setCurrentIndex(length - 1);
}

void TDMXPage::actDMXStartExecute() { RunCommand(TDMXGatewayCommand::Start); }
void TDMXPage::actDMXStopExecute() { RunCommand(TDMXGatewayCommand::Stop); }
void TDMXPage::actDMXLengthExecute() { RunCommand(TDMXGatewayCommand::SetLength); }
void TDMXPage::actGetDMXLengthExecute() { RunCommand(TDMXGatewayCommand::GetLength); }
void TDMXPage::actWriteDMXExecute() { RunCommand(TDMXGatewayCommand::WriteValues); }
void TDMXPage::actReadDMXExecute() { RunCommand(TDMXGatewayCommand::ReadValues); }

void TDMXPage::DMXPopupMenu()
{
    std::vector<TPopupItem> items;
    for (const auto& command : PopupCommands)
        items.push_back({QLatin1String(command.Caption), QLatin1String(command.Name)});
    // The choice indexes PopupCommands directly, which works because the items were filled in
    // table order, separator included: "Set all Values" is entry 3. Closing the menu without a
    // choice runs nothing.
    if (const std::optional<int> chosen = PopupMenu(Host().DialogParent(), QStringLiteral("DMXPopupMenu"), items))
        if (const auto handler = PopupCommands[size_t(*chosen)].Handler)
            (this->*handler)();
}

namespace {

// The result refers to the gateway's texts and to the list instead of copying them, so it must not
// outlive either. The callers use it only for the length of one edit call.
TDMXListTexts ListTexts(TDMXConverter& gateway, TRegisterList& rows)
{
    return {gateway.ChannelValues,
            gateway.ChannelComments,
            DMXChannelText,
            [&rows](int row, const QString& text) { rows.SetValue(row, text); },
            [&rows](int row, const QString& text) { rows.SetDescription(row, text); }};
}

} // namespace

// The value is asked for even when no row is selected; the answer then changes nothing. The
// comment command asks nothing in that case.
void TDMXPage::NewValue1Click()
{
    if (TDMXConverter* gateway = Gateway())
        ChangeDMXValues(Host().DialogParent(), ListTexts(*gateway, *Rows), QString::fromLatin1(DMXValueTitle),
                        QString::fromLatin1(DMXValuePrompt), SelectedRows(DMXUniverse));
}

void TDMXPage::ChangeComment1Click()
{
    if (TDMXConverter* gateway = Gateway())
        ChangeDMXComments(Host().DialogParent(), ListTexts(*gateway, *Rows), SelectedRows(DMXUniverse));
}

void TDMXPage::SetallValues1Click()
{
    // The selection is ignored here: the row list covers all 512 channels.
    if (TDMXConverter* gateway = Gateway())
        ChangeDMXValues(Host().DialogParent(), ListTexts(*gateway, *Rows), QString::fromLatin1(DMXAllTitle),
                        QString::fromLatin1(DMXAllPrompt), AllDMXRows());
}
