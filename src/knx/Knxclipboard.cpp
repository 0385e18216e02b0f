/*
 * Defines the kind byte and the three holder pointers, and fills a pointer only while it is null,
 * so calling again leaves the holders and the entries copied into them untouched.
 */
#include "knx/Knxclipboard.h"

#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"

uint8_t ListClipboardKind = ListClipboardEmpty;

TENOCEANConverter* EnOceanTableClipboard = nullptr;
TKNXConverter* KnxTableClipboard = nullptr;
TKNXMBMASTERConverter* KnxMbMasterTableClipboard = nullptr;

void CreateTableClipboards()
{
    if (!EnOceanTableClipboard)
        EnOceanTableClipboard = new TENOCEANConverter(113);
    if (!KnxTableClipboard)
        KnxTableClipboard = new TKNXConverter(111);
    if (!KnxMbMasterTableClipboard)
        KnxMbMasterTableClipboard = new TKNXMBMASTERConverter(18);
}
