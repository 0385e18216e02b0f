#pragma once

// The entry clipboard of the gateways' mapping lists (KNX, EnOcean and the two lists of the KNX
// Modbus-master gateway): one holder converter per class, made when the program starts, before
// any window, and kept until the process ends, plus one kind byte that says which list copied
// last. A paste only takes entries its own list copied, so a copy in any other list disables it.

#include <cstdint>

class TENOCEANConverter;
class TKNXConverter;
class TKNXMBMASTERConverter;

enum TListClipboard : uint8_t {
    ListClipboardEmpty = 0,
    ListClipboardEnOcean = 1,
    ListClipboardKnx = 2,
    ListClipboardKnxMbMasterKnx = 3,
    ListClipboardKnxMbMasterModbus = 4,
};

extern uint8_t ListClipboardKind;

// Null until CreateTableClipboards (type codes 113, 111 and 18).
extern TENOCEANConverter* EnOceanTableClipboard;
extern TKNXConverter* KnxTableClipboard;
extern TKNXMBMASTERConverter* KnxMbMasterTableClipboard;
// Makes the three, in this order; a second call keeps the ones there are.
void CreateTableClipboards();
