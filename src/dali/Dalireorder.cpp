#include "dali/Dalireorder.h"

#include "dali/Daliconverter.h"
#include "platform/Sleep.h"

namespace {

constexpr int QueryStatus = 0x90;
constexpr int StoreDtrAsShortAddress = 0x80;
constexpr int ParkAddress = 63;
constexpr int Attempts = 5;
constexpr unsigned SettleMs = 200;

uint16_t Command(int shortAddress, int command) { return uint16_t((shortAddress << 9) | 0x100 | command); }

// STORE DTR AS SHORT ADDRESS to the lamp at `from` with DTR0 naming `to`: the lamp moves there.
void Move(TDaliConverter& gateway, int from, uint8_t dtr)
{
    gateway.DirectCommand(uint16_t(0xA300 | dtr), true, true);
    gateway.DirectCommand(Command(from, StoreDtrAsShortAddress), true, false);
}

uint8_t AddressByte(int shortAddress) { return uint8_t(2 * shortAddress + 1); }

// A short address no lamp answers at, other than the two being swapped: 63 first, then down.
int FreeParkAddress(TDaliConverter& gateway, int oldAddress, int newAddress)
{
    for (int a = ParkAddress; a >= 0; --a) {
        if (a == oldAddress || a == newAddress)
            continue;
        if (!DaliAddressAnswers(gateway, a))
            return a;
    }
    return -1;
}

} // namespace

bool DaliAddressAnswers(TDaliConverter& gateway, int shortAddress)
{
    for (int i = 0; i < Attempts; ++i)
        if (gateway.DirectCommand(Command(shortAddress, QueryStatus), false, true) != DaliNoAnswer)
            return true;
    return false;
}

bool ReorderDaliLamp(TDaliConverter& gateway, int oldAddress, int newAddress,
                     const std::function<void(const QString&)>& log)
{
    int park = -1;
    if (DaliAddressAnswers(gateway, newAddress)) {
        // Parking at an address a lamp already has would leave two lamps sharing it for good.
        park = FreeParkAddress(gateway, oldAddress, newAddress);
        if (park < 0) {
            log(QStringLiteral("No free short address to swap through"));
            return false;
        }
        log(QStringLiteral("Destination short address exists - lamps changed"));
        Move(gateway, newAddress, AddressByte(park));
    }
    Sleep(SettleMs);
    Move(gateway, oldAddress, AddressByte(newAddress));
    Sleep(SettleMs);
    if (park >= 0)
        Move(gateway, park, AddressByte(oldAddress));
    return true;
}

void DeleteDaliShortAddress(TDaliConverter& gateway, int shortAddress)
{
    Move(gateway, shortAddress, 0xFF);
}
