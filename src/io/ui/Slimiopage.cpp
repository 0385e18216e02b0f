#include "io/ui/Slimiopage.h"
#include "comm/ui/Commandkit.h"

#include "catalogue/Modelcatalogue.h"
#include "comm/ui/Registerlist.h"
#include "io/Bigioplans.h"
#include "io/Slimiomaps.h"
#include "io/_slimioconverter.h"
#include "io/ui/Iocommandkit.h"
#include "io/ui/Iomodulepages.h"

#include <QAction>
#include <QComboBox>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr TModbusSettings kSlimIoSettings = IoModuleSettings("SLIMIOs");

// The analogue modules ("4AIU", "4AOU", "2AIU2AOU"), whose settings the page shows as read.
bool IsAnalogueModule(int typeCode)
{
    return (ModelCatalogue::Entry(typeCode).Page.Flags & PageFlag::DeviceSettings) != 0;
}

} // namespace

TConverterFamilyPage* TSLIMIOPage::Create(TPageHost& host, QWidget* parent) { return new TSLIMIOPage(host, parent); }

TSLIMIOPage::TSLIMIOPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("tsSLIMIOs"), &kSlimIoSettings, parent)
{

    Bar = AddCommandBar(widget(), QStringLiteral("ActionToolBarSLIMIOs"));
    Content()->insertWidget(0, Bar);
    Rows = new TRegisterList({QStringLiteral("Register"), QStringLiteral("Value"), QStringLiteral("Comment")}, this);
    // The value column holds the widest value text, four words and a double with 13 decimals.
    View = MakeRegisterListView(Rows, "_SLIMIOsList", {200, 380, 900}, widget());
    Content()->addWidget(View, 1);
    View->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(View, &QWidget::customContextMenuRequested, this, [this] { Run([this] { _SLIMIOsListContextPopup(); }); });
    connect(View, &QAbstractItemView::doubleClicked, this, [this] { Run([this] { _SLIMIOsListDblClick(); }); });
    // The list, up to 523 rows, fills the page and scrolls itself (the page's closing stretch
    // gives way to it).
    if (auto* outer = qobject_cast<QVBoxLayout*>(widget()->layout())) {
        outer->setStretch(0, 1);
        outer->setStretch(outer->count() - 1, 0);
    }
}

void TSLIMIOPage::tsSLIMIOsShow()
{
    Host().SetProjectActions(false, true);
    TBaseConverter* converter = Host().SelectedConverter();
    if (!converter)
        return;
    // The 1RO models are converters of the older 1RO class: every module of the page keeps its
    // settings as an I/O module does.
    if (auto* module = dynamic_cast<TIOModuleConverter*>(converter))
        ShowModbusSettings(module->ModbusAddress, module->BaudRate, module->Parity, module->StopBits);

    const TSlimIOMap* map = SlimIOMapOf(converter->GetTypeCode());
    Rows->BeginBuild();
    if (map) {
        Bar->clear();
        qDeleteAll(BarActions);
        BarActions.clear();
        for (const TSlimIOAction& row : map->Actions) {
            const QString caption = QString::fromLatin1(row.Caption);
            QAction* action = AddCommand("", caption, QString(caption).remove(QLatin1Char('&')));
            action->setObjectName(QStringLiteral("actSLIMIO%1").arg(row.Tag));
            action->setProperty("Category", QString::fromLatin1(row.Category));
            action->setData(row.Tag);
            const int tag = row.Tag;
            connect(action, &QAction::triggered, this, [this, tag] { Run([this, tag] { SLIMIOActionExecute(tag); }); });
            Bar->addAction(action);
            BarActions << action;
        }
        const auto* dmx = dynamic_cast<const TSLIMIOConverter*>(converter);
        if (map->DMXRegisterRows && dmx && dmx->IsDMXModel()) {
            for (int i = 0; i < TSLIMIOConverter::DMXRegisterCount; ++i)
                Rows->AddRow(DMXRegisterReference(i), dmx->DMXRegisterValues.Text(i), dmx->DMXRegisterComments.Text(i));
            Rows->AddBlank();
        }
        for (const TSlimIORow& row : ExpandBlocks(map->Blocks)) {
            if (row.IsBlank())
                Rows->AddBlank();
            else
                Rows->AddRow(row.Reference, QString::fromLatin1(UnreadValue), row.Description);
        }
    }
    Rows->EndBuild();
    // The analogue maps' comments run past any fixed width: the list scrolls sideways instead of
    // cutting them.
    View->resizeColumnToContents(2);
}

void TSLIMIOPage::ShowDeviceSettings(TBaseConverter& converter)
{
    if (!IsAnalogueModule(converter.GetTypeCode()))
        return;
    if (auto* module = dynamic_cast<TIOModuleConverter*>(&converter))
        ShowModbusSettings(module->ModbusAddress, module->BaudRate, module->Parity, module->StopBits);
}

QList<TConverterFamilyPage::TRefreshStep> TSLIMIOPage::RefreshSteps(const TBaseConverter& converter)
{
    QList<TRefreshStep> steps{{"RefreshSLIMIOValues", [this] { RefreshSLIMIOValues(); }}};
    if (TSLIMIOConverter::IsDMXType(converter.GetTypeCode()))
        steps.append({"RefreshDMXValues", [this] { RefreshDMXValues(); }});
    return steps;
}

void TSLIMIOPage::RefreshSLIMIOValues()
{
    TBaseConverter* converter = Host().SelectedConverter();
    if (!converter)
        return;
    const TSlimIOMap* map = SlimIOMapOf(converter->GetTypeCode());
    if (!map)
        return;
    // The settings block is read back on open, so the page shows what the module holds.
    RefreshRegisterList(Host(), *Rows, {{}, map->Plan, SlimIORefreshErrorText});
}

void TSLIMIOPage::RefreshDMXValues()
{
    auto* module = dynamic_cast<TSLIMIOConverter*>(Host().SelectedConverter());
    if (!module || !module->IsDMXModel())
        return;
    RefreshDMXModule(*module, LiveRows(*Rows));
}
