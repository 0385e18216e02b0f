/*
 * Creates the main window's pages by looking a kind up in a constant table and calling the Create
 * function of the matching row. The tables hold only function pointers, so no page is built until
 * it is asked for. Nothing is cached here: two calls give two pages, and TwinMain keeps the one it
 * got for later use.
 */
#include "app/Familypages.h"

#include "comm/ui/Editionparts.h"
#include "dali/ui/Dalidevicepage.h"
#include "dali/ui/Dalilamppage.h"
#include "dali/ui/Dalipage.h"
#include "io/ui/Bigiopage.h"
#include "io/ui/Dmxpage.h"
#include "io/ui/Iomodulepages.h"
#include "io/ui/Rtdpages.h"
#include "io/ui/Slimiopage.h"
#include "knx/ui/Eibpage.h"
#include "knx/ui/Knxpages.h"
#include "mbus/ui/Mbuspage.h"
#include "mbus/ui/Mbusmeterpage.h"

namespace {

struct TFamilyPageFactory {
    TPageKind Kind;
    TConverterFamilyPage* (*Create)(TPageHost& host, QWidget* parent);
};

// Rows are found by Kind, not by position, so their order is free; a kind without a row, such as
// None, yields null.
constexpr TFamilyPageFactory kFamilyPageFactories[] = {
    {TPageKind::MBus, &TMBusPage::Create},
    {TPageKind::Dali, &TDaliPage::Create},
    {TPageKind::Eib, &TEibPage::Create},
    {TPageKind::DMX, &TDMXPage::Create},
    {TPageKind::RI2, &T2RIPage::Create},
    {TPageKind::DI4, &T4DIPage::Create},
    {TPageKind::KNX, &TKNXPage::Create},
    {TPageKind::KNX_MBMASTER, &TKNXMBMASTERPage::Create},
    {TPageKind::ENOCEAN, &TENOCEANPage::Create},
    {TPageKind::RTD2, &T2RTDPage::Create},
    {TPageKind::RO1, &T1ROPage::Create},
    {TPageKind::SLIMIOs, &TSLIMIOPage::Create},
    {TPageKind::LED1, &T1LEDPage::Create},
    {TPageKind::BIGIOs, &TBIGIOPage::Create},
};

struct TNodePageFactory {
    TNodePageKind Kind;
    TFamilyPage* (*Create)(TPageHost& host, QWidget* parent);
};

// TwinMain shows a node page without testing it for null, so a new TNodePageKind needs a row here.
constexpr TNodePageFactory kNodePageFactories[] = {
    {TNodePageKind::MBusMeter, &TMBusMeterPage::Create},
    {TNodePageKind::DaliLamp, &TDaliLampPage::Create},
    {TNodePageKind::EibGroup, &TEibGroupPage::Create},
    {TNodePageKind::DaliDevice, &TDaliDevicePage::Create},
};

} // namespace

TConverterFamilyPage* CreateFamilyPage(TPageKind kind, TPageHost& host, QWidget* parent)
{
    for (const TFamilyPageFactory& row : kFamilyPageFactories)
        if (row.Kind == kind)
            return row.Create(host, parent);
    return nullptr;
}

TFamilyPage* CreateNodePage(TNodePageKind kind, TPageHost& host, QWidget* parent)
{
    for (const TNodePageFactory& row : kNodePageFactories)
        if (row.Kind == kind)
            return row.Create(host, parent);
    return nullptr;
}

TFamilyPage* CreateModuleFolderPage(int folderIndex, TPageHost& host, QWidget* parent)
{
    const auto create = EditionParts().CreateModuleFolderPage;
    // A build without the module leaves the function empty, so it is tested before the call; index
    // 1 passes, 2 gives null.
    if (!create || folderIndex < 0 || folderIndex >= ModuleFolderPageCount)
        return nullptr;
    return create(folderIndex, host, parent);
}
