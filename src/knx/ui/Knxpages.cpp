/*
 * Builds the settings pages of three gateway families and ties their entry fields to the selected
 * converter. Each page hands its base class a table of setters, through which the shared Modbus
 * controls reach the concrete converter class. The two KNX pages add a physical address field,
 * whose text is logged, checked, stored if it fits, and then replaced by what the converter holds.
 * Refresh work is handed out as named steps that call back into the page.
 */
#include "knx/ui/Knxpages.h"

#include "catalogue/Modelcatalogue.h"
#include "comm/ui/Entryfields.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// An empty entry unsets the gateway's physical address (65535); an address outside 0.0.0 to
// 15.15.255 is refused, and the one that stands stays.
bool PhysicalAddressFits(QWidget* parent, const QString& text)
{
    // Blank text, spaces included, passes before the parser result is weighed, so it raises no
    // complaint. The unset value 65535 is also what 15.15.255 packs to: 15 * 4096 + 15 * 256 +
    // 255.
    return text.trimmed().isEmpty()
           || EntryValue(parent, text, QStringLiteral("KNX physical address"),
                         QStringLiteral("an address from 0.0.0 to 15.15.255"), TKNXConverter::ParsePhysicalAddressText(text));
}

// The cast is unchecked: the caller must already know that the converter is a T, as a page does
// for a converter of its own family.
template <class T> T& As(TBaseConverter& converter) { return static_cast<T&>(converter); }

// Entries are matched by position: name, two log captions, then the setters for address, baud
// rate, parity and stop bits. The lambdas capture nothing, which lets the table be a constant. The
// address is cut to its low eight bits, so 256 would arrive as 0; its range has to be settled
// before the call.
constexpr TModbusSettings kKnxSettings = {
    "KNX", "Changing KNX modbus address", "Changing KNX modbus parity",
    [](TBaseConverter& c, int v) { As<TKNXConverter>(c).ModbusAddress = uint8_t(v); },
    [](TBaseConverter& c, uint32_t v) { As<TKNXConverter>(c).SetModbusBaudrate(int32_t(v)); },
    [](TBaseConverter& c, uint8_t v) { As<TKNXConverter>(c).SetModbusParity(v); },
    [](TBaseConverter& c, uint8_t v) { As<TKNXConverter>(c).SetModbusTwoStopBits(v); },
};

// The gateway's own Modbus-master address takes the place of the Modbus address.
constexpr TModbusSettings kKnxMbMasterSettings = {
    "KNX_MBMASTER", "Changing KNX MBMASTER modbus address", "Changing KNX MBMASTER modbus parity",
    [](TBaseConverter& c, int v) { c.SetMasterAddress(uint8_t(v)); },
    nullptr,
    [](TBaseConverter& c, uint8_t v) { As<TKNXMBMASTERConverter>(c).SetModbusParity(v); },
    [](TBaseConverter& c, uint8_t v) { As<TKNXMBMASTERConverter>(c).SetModbusTwoStopBits(v); },
};

// Same order of entries as the KNX table; the baud rate goes on unsigned here, without the cast to
// int32_t.
constexpr TModbusSettings kEnoceanSettings = {
    "ENOCEAN", "Changing ENOCEAN modbus address", "Changing ENOCEAN modbus parity",
    [](TBaseConverter& c, int v) { As<TENOCEANConverter>(c).ModbusAddress = uint8_t(v); },
    [](TBaseConverter& c, uint32_t v) { As<TENOCEANConverter>(c).SetModbusBaudrate(v); },
    [](TBaseConverter& c, uint8_t v) { As<TENOCEANConverter>(c).SetModbusParity(v); },
    [](TBaseConverter& c, uint8_t v) { As<TENOCEANConverter>(c).SetModbusTwoStopBits(v); },
};

} // namespace

void ShowGatewaySpeed(TConverterFamilyPage& page, const TBaseConverter& converter)
{
    // The mask leaves a number, and any nonzero result turns into true.
    const bool shown = ModelCatalogue::Entry(converter.GetTypeCode()).Page.Flags & PageFlag::GatewaySpeedShown;
    // The set names a single kind, so this call asks for no change to the other Modbus controls.
    page.SetModbusControlsVisible({TModbusKind::Br}, shown);
}

// ---- KNX ---------------------------------------------------------------------------------------

TConverterFamilyPage* TKNXPage::Create(TPageHost& host, QWidget* parent) { return new TKNXPage(host, parent); }

// The base class receives a pointer to the settings table, which is valid for the page's whole
// life because the table has static storage.
TKNXPage::TKNXPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("tsKNX"), &kKnxSettings, parent)
{
    // Created without a parent; addLayout below passes its ownership to the content layout.
    auto* form = new QFormLayout;
    tbKNXAddress = AddEdit(widget(), "tbKNXAddress");
    // Leaving the field and pressing Enter end in the same handler, so both store and redisplay
    // the address alike.
    OnExit(tbKNXAddress, [this] { ConverterTextChange(tbKNXAddress); });
    connect(tbKNXAddress, &QLineEdit::returnPressed, this, [this] { Run([this] { ConverterTextChange(tbKNXAddress); }); });
    form->addRow(QStringLiteral("KNX physical address:"), tbKNXAddress);
    Content()->addLayout(form);
    BuildMappingList();
}

QList<TConverterFamilyPage::TRefreshStep> TKNXPage::RefreshSteps(const TBaseConverter&)
{
    // The step captures the page itself, so it must not be run after the page is gone.
    return {{"RefreshKNXValues", [this] { RefreshKNXValues(); }}};
}

void TKNXPage::SetConverterTitle(TBaseConverter& converter, const QString& title)
{
    As<TKNXConverter>(converter).SetTitle(title);
}

void TKNXPage::ConverterTextChange(QLineEdit* sender)
{
    // Looked up anew on each call, since the selection may have changed since the field was
    // filled; without a converter nothing is logged or stored.
    TBaseConverter* converter = OwnConverter();
    if (!converter || sender != tbKNXAddress)
        return;
    auto& knx = As<TKNXConverter>(*converter);
    // Logged before the check, so a refused entry leaves its typed text in the log too.
    LogText(converter, QStringLiteral("Changing KNX address"), sender->text());
    if (PhysicalAddressFits(Host().DialogParent(), sender->text()))
        knx.SetPhysicalAddress(sender->text());
    // Runs after a refusal as well, which puts the standing address back in place of the bad text.
    // setText does not emit returnPressed, so the handler is not started again.
    tbKNXAddress->setText(knx.PhysicalAddressToStr());
}

// ---- KNX Modbus master -------------------------------------------------------------------------

TConverterFamilyPage* TKNXMBMASTERPage::Create(TPageHost& host, QWidget* parent)
{
    return new TKNXMBMASTERPage(host, parent);
}

// This family's settings table has a null baud rate setter, so code working from the table must
// test that slot before calling it.
TKNXMBMASTERPage::TKNXMBMASTERPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("tsKNX_MBMASTER"), &kKnxMbMasterSettings, parent)
{
    auto* form = new QFormLayout;
    tbKNX_MBMASTERAddress = AddEdit(widget(), "tbKNX_MBMASTERAddress");
    OnExit(tbKNX_MBMASTERAddress, [this] { ConverterTextChange(tbKNX_MBMASTERAddress); });
    connect(tbKNX_MBMASTERAddress, &QLineEdit::returnPressed, this,
            [this] { Run([this] { ConverterTextChange(tbKNX_MBMASTERAddress); }); });
    tbKNX_MBMASTERAddress->setPlaceholderText(QStringLiteral("Enter a valid KNX address in the range of 0.0.0 to 15.15.255"));
    // Copies the placeholder, so it has to follow the line that sets it. The hint stays reachable
    // once the field holds text and the placeholder is hidden.
    tbKNX_MBMASTERAddress->setToolTip(tbKNX_MBMASTERAddress->placeholderText());
    form->addRow(QStringLiteral("KNX physical address:"), tbKNX_MBMASTERAddress);
    Content()->addLayout(form);
    BuildLists();
}

QList<TConverterFamilyPage::TRefreshStep> TKNXMBMASTERPage::RefreshSteps(const TBaseConverter&)
{
    // The false is given only here; the other two pages leave this field at its default, as their
    // steps do real refresh work.
    return {{"RefreshKNXMBMASTERValues", [this] { RefreshKNXMBMASTERValues(); }, false}};
}

// The gateway shows no live values: the hook reads nothing and leaves the page as it is (the
// poll lowers the action flag after it).
void TKNXMBMASTERPage::RefreshKNXMBMASTERValues() {}

void TKNXMBMASTERPage::SetConverterTitle(TBaseConverter& converter, const QString& title)
{
    As<TKNXMBMASTERConverter>(converter).SetTitle(title);
}

// Same sequence as on the KNX page: log, check, store if it fits, then show the stored address
// whatever the outcome.
void TKNXMBMASTERPage::ConverterTextChange(QLineEdit* sender)
{
    TBaseConverter* converter = OwnConverter();
    if (!converter || sender != tbKNX_MBMASTERAddress)
        return;
    auto& knx = As<TKNXMBMASTERConverter>(*converter);
    LogText(converter, QStringLiteral("Changing KNX address"), sender->text());
    if (PhysicalAddressFits(Host().DialogParent(), sender->text()))
        knx.SetPhysicalAddress(sender->text());
    tbKNX_MBMASTERAddress->setText(knx.PhysicalAddressToStr());
}

// ---- EnOcean ----------------------------------------------------------------------------------

TConverterFamilyPage* TENOCEANPage::Create(TPageHost& host, QWidget* parent) { return new TENOCEANPage(host, parent); }

// There is no physical address field on this page, so only the mapping list is added to what the
// base class sets up.
TENOCEANPage::TENOCEANPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("tsENOCEAN"), &kEnoceanSettings, parent)
{
    BuildMappingList();
}

QList<TConverterFamilyPage::TRefreshStep> TENOCEANPage::RefreshSteps(const TBaseConverter&)
{
    return {{"RefreshENOCEANValues", [this] { RefreshENOCEANValues(); }}};
}

void TENOCEANPage::SetConverterTitle(TBaseConverter& converter, const QString& title)
{
    As<TENOCEANConverter>(converter).SetTitle(title);
}
