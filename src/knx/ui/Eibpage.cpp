#include "knx/ui/Eibpage.h"

#include "catalogue/Reconst.h"
#include "comm/ui/Frametestbench.h"
#include "knx/Eibconverter.h"
#include "platform/Exception.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

TEibConverter& As(TBaseConverter& converter) { return static_cast<TEibConverter&>(converter); }

constexpr TModbusSettings kEibSettings = {
    "Eib", "Changing modbus address", nullptr,
    [](TBaseConverter& c, int v) { As(c).ModbusAddress = uint8_t(v); },
    nullptr, nullptr, nullptr,
};

constexpr int HistoryRows = 17;   // the captions and 16 entries

} // namespace

// ---- gateway -----------------------------------------------------------------------------------

TConverterFamilyPage* TEibPage::Create(TPageHost& host, QWidget* parent) { return new TEibPage(host, parent); }

TEibPage::TEibPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("tsEib"), &kEibSettings, parent)
{
    auto* form = new QFormLayout;
    txtEibPhysicalAdr = AddEdit(widget(), "txtEibPhysicalAdr");
    OnExit(txtEibPhysicalAdr, [this] { ConverterChangeOnExit(txtEibPhysicalAdr); });
    form->addRow(QStringLiteral("Physical address:"), txtEibPhysicalAdr);
    EibHistoryGrid = new QTableWidget(HistoryRows, 3, widget());
    EibHistoryGrid->setObjectName(QStringLiteral("EibHistoryGrid"));
    EibHistoryGrid->horizontalHeader()->hide();
    EibHistoryGrid->verticalHeader()->hide();
    EibHistoryGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int rowHeight = EibHistoryGrid->fontMetrics().height() + 6;
    EibHistoryGrid->verticalHeader()->setMinimumSectionSize(rowHeight);
    EibHistoryGrid->verticalHeader()->setDefaultSectionSize(rowHeight);
    EibHistoryGrid->setMinimumHeight(rowHeight * HistoryRows + 4);
    EibHistoryGrid->setColumnWidth(1, 100);
    EibHistoryGrid->setColumnWidth(2, 200);
    const QStringList captions{QStringLiteral("Nr"), QStringLiteral("Group Address"), QStringLiteral("Value")};
    for (int c = 0; c < 3; ++c)
        EibHistoryGrid->setItem(0, c, new QTableWidgetItem(captions.at(c)));
    for (int r = 1; r < EibHistoryGrid->rowCount(); ++r)
        EibHistoryGrid->setItem(r, 0, new QTableWidgetItem(QString::number(r)));
    ClearEibHistoryGrid();
    Content()->addLayout(form);
    Content()->addWidget(EibHistoryGrid);

    EibTestBench = new TfrmTestBench(widget());
    EibTestBench->setObjectName(QStringLiteral("EibTestBench"));
    Content()->addWidget(EibTestBench, 1);
}

void TEibPage::tsEibShow()
{
    Host().SetProjectActions(true, true);
    Host().BindTestBench(EibTestBench);
}

void TEibPage::ClearEibHistoryGrid()
{
    for (int r = 1; r < EibHistoryGrid->rowCount(); ++r)
        for (int c = 1; c <= 2; ++c)
            EibHistoryGrid->setItem(r, c, new QTableWidgetItem(QString()));
}

void TEibPage::ReadEibHistory(TBaseConverter& converter)
{
    QStringList addresses, values;
    for (int r = 0; r < EibHistoryGrid->rowCount(); ++r) {
        const QTableWidgetItem* address = EibHistoryGrid->item(r, 1);
        const QTableWidgetItem* value = EibHistoryGrid->item(r, 2);
        addresses << (address ? address->text() : QString());
        values << (value ? value->text() : QString());
    }
    As(converter).ReadHistory(addresses, values);
    for (int r = 1; r < EibHistoryGrid->rowCount() && r < addresses.size(); ++r) {
        EibHistoryGrid->setItem(r, 1, new QTableWidgetItem(addresses.at(r)));
        EibHistoryGrid->setItem(r, 2, new QTableWidgetItem(values.at(r)));
    }
}

void TEibPage::ConverterChangeOnExit(QLineEdit* sender)
{
    TBaseConverter* converter = OwnConverter(true);
    if (!converter || sender != txtEibPhysicalAdr)
        return;
    auto& eib = As(*converter);
    LogText(converter, QStringLiteral("changing eib physical address"), sender->text());
    try {
        eib.ParsePhysicalAddress(sender->text());
    } catch (const std::exception& e) {
        const QString message = dynamic_cast<const Exception*>(&e) ? static_cast<const Exception&>(e).Message()
                                                                   : QString::fromUtf8(e.what());
        ShowErrorBox(Host().DialogParent(), message, LoadResString(SError));
        LogError(converter, e);
        txtEibPhysicalAdr->setText(eib.PhysicalAddressToStr());
    }
}

// ---- group -------------------------------------------------------------------------------------

TFamilyPage* TEibGroupPage::Create(TPageHost& host, QWidget* parent) { return new TEibGroupPage(host, parent); }

TEibGroupPage::TEibGroupPage(TPageHost& host, QWidget* parent)
    : TFamilyPage(host, QStringLiteral("tsEibGroup"), parent)
{
    auto* form = new QFormLayout;
    txtEibGroupName = AddEdit(widget(), "txtEibGroupName");
    OnExit(txtEibGroupName, [this] { Host().ChangeNodeNameOnExit(txtEibGroupName); });
    cmbEibDpt = AddCombo(widget(), "cmbEibDpt");
    QStringList names;
    TEibGroups::FillDatatypeNames(names);
    cmbEibDpt->addItems(names);
    form->addRow(QStringLiteral("Group name:"), txtEibGroupName);
    form->addRow(QStringLiteral("Datatype:"), cmbEibDpt);
    Content()->addLayout(form);
}

void TEibGroupPage::tsEibGroupShow() { Host().SetProjectActions(false, true); }
