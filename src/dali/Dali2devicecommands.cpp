/*
 * Sends DALI-2 device commands through a gateway to find devices, to let one identify itself and
 * to change a short address, keeping the project's device records in step. Setting an address
 * takes two writes in fixed order: SetDtr0 loads the new address, then SetShortAddress tells the
 * device at its present address to adopt it. The address change first probes with Answers, then
 * moves the device directly or swaps two devices through a spare address. Addresses run from 0 to
 * 63 in frames and records, but statuses show them one higher.
 */
#include "dali/Dali2devicecommands.h"

#include "catalogue/Reconst.h"
#include "comm/Commflags.h"
#include "comm/Uipulse.h"
#include "dali/Daliconverter.h"
#include "platform/Sleep.h"

namespace {

constexpr DaliDestination Frame24 = 4;
constexpr int SearchPauseMs = 100;
const QString SearchedKind = QStringLiteral("Dali device ");

// Any reply counts, whatever the number of instances in it; only DaliNoAnswer means that the
// address is free.
bool Answers(TDaliConverter& gateway, int shortAddress)
{
    return gateway.DirectCommand24(Dali2DeviceFrame(shortAddress, Dali2QueryNumberOfInstances), false, true)
           != DaliNoAnswer;
}

// The frame carries no short address, so it does not select a device; the command that follows
// does.
void SetDtr0(TDaliConverter& gateway, int value)
{
    gateway.WriteCommand(Frame24, 0, Dali2Dtr0Frame(uint8_t(value)), 1);
}

// Here shortAddress is the one the device still has; the new one must already be in DTR0. The
// command is sent twice, as DALI requires for configuration commands.
void SetShortAddress(TDaliConverter& gateway, int shortAddress)
{
    gateway.WriteCommand(Frame24, 0, Dali2DeviceFrame(shortAddress, Dali2SetShortAddress), 2);
}

// The spare addresses of a swap, tried in order, with the text shown before each try.
struct TSpare {
    int Address;
    const char* Text;
};
constexpr TSpare Spares[] = {
    {63, "Check if DALI 2.0 device address 64 exists"},
    {62, "Check if DALI 2.0 device address 63 exists"},
    {61, "Check if DALI 2.0 device address 62 exists"},
};

} // namespace

TDali2SearchEnd SearchDali2Devices(TDaliConverter& gateway, const std::function<void(int)>& found)
{
    for (int s = 0; s < 64; ++s) {
        // Scales the address to the status bar's 0 to 1000: address 32 gives 500 and address 63
        // gives 984. The closing status gives 1000.
        const int progress = s * 1000 / 64;
        gateway.DoStatus(LoadResFormat(SQuerySlave, {SearchedKind, QString::number(s + 1)}), progress);
        // A project device holds the address: nothing to ask and nothing to wait for.
        if (gateway.DeviceAddressUsed(uint8_t(s)))
            continue;
        // The query's result is the address, which is 0 for address 0: ESC is told apart by
        // its flag.
        if (gateway.QueryDali2DeviceInfo(s, nullptr) != -1 && !AbortRequested) {
            if (found)
                found(s);
            gateway.devices->Add(gateway.DeviceParentNode(), uint8_t(s));
            gateway.DoStatus(QStringLiteral("Reading setting of DALI2.0 device with short address %1 (hit [Esc] to cancel)...")
                                 .arg(s + 1),
                             progress);
            // Reads the record just added, relying on Add having put it last.
            gateway.ReadDali2Device(gateway.devices->Count() - 1);
        }
        ProcessPendingMessages();
        if (AbortRequested) {
            // Lowered here so that the same key press does not also stop the next operation. A
            // device already added at this address stays in the list.
            AbortRequested = false;
            gateway.DoStatus(LoadResFormat(SQueryAborted, {SearchedKind, QString::number(s + 1)}), 0);
            return {true, s};
        }
        Sleep(SearchPauseMs);
    }
    gateway.DoStatus(LoadResFormat(SQueryDone, {SearchedKind}), 1000);
    // 64 is one past the last address: the search ran to its end.
    return {false, 64};
}

void IdentifyDali2Device(TDaliConverter& gateway, int shortAddress)
{
    const QString text = QStringLiteral("Identify DALI 2.0 device:%1").arg(shortAddress + 1);
    gateway.DoStatus(text, 0);
    gateway.WriteCommand(Frame24, 0, Dali2DeviceFrame(shortAddress, Dali2IdentifyDevice), 2);
    gateway.DoStatus(text, 1000);
}

TDali2AddressChange ChangeDali2ShortAddress(TDaliConverter& gateway, TDaliDevice& device, int newAddress)
{
    const int o = device.short_address, n = newAddress;
    gateway.DoStatus(QStringLiteral("verify new DALI 2.0 device address :%1").arg(n + 1), 250);
    // Quiescent devices hold back their own event messages, which could otherwise disturb the
    // probes and address writes.
    gateway.StartQuiescenceMode();
    if (!Answers(gateway, n)) {
        const QString text = QStringLiteral("Set DALI 2.0 device address:%1 to %2").arg(o + 1).arg(n + 1);
        gateway.DoStatus(text, 333);
        SetDtr0(gateway, n);
        gateway.DoStatus(text, 666);
        SetShortAddress(gateway, o);
        gateway.DoStatus(QStringLiteral("SUCCESS:") + text, 1000);
        // The record follows only after both writes; if one raises, it keeps the old address.
        device.SetShortAddress(uint8_t(n));
        return TDali2AddressChange::Moved;
    }

    // An address in use answers and is passed over, the device's own and the wanted one included.
    // If n is 63, its holder answers there and 62 is tried next.
    int spare = -1;
    for (const TSpare& candidate : Spares) {
        gateway.DoStatus(QLatin1String(candidate.Text), 100);
        if (!Answers(gateway, candidate.Address)) {
            spare = candidate.Address;
            break;
        }
    }
    // Returns before any address write, so line and records stay as they were.
    if (spare == -1) {
        gateway.DoStatus(QStringLiteral("Error DALI 2.0 device address 61-63 exists, no swap possible"), 1000);
        return TDali2AddressChange::NoSpare;
    }

    // The holder of n moves to the spare, the device to n, the holder on to o.
    const QString text = QStringLiteral("Swap DALI 2.0 device address:%1<->%2").arg(o + 1).arg(n + 1);
    // With o = 4, n = 9 and spare 63, the holder goes from 9 to 63, the device from 4 to 9, and
    // the holder from 63 to 4. In this order each target address is empty when it is written;
    // otherwise two devices would share an address and both obey the next command.
    const struct {
        int Dtr0, Target, Progress;
    } steps[] = {{spare, n, 200}, {n, o, 400}, {o, spare, 600}};
    for (const auto& step : steps) {
        gateway.DoStatus(text, step.Progress);
        SetDtr0(gateway, step.Dtr0);
        gateway.DoStatus(text, step.Progress + 100);
        SetShortAddress(gateway, step.Target);
    }
    // Finds the record of the former holder by its old address n. A holder that the project does
    // not know has no record to change.
    for (int i = 0; i < gateway.devices->Count(); ++i) {
        TDaliDevice* other = gateway.devices->GetDevice(i);
        if (other != &device && other->short_address == n) {
            other->SetShortAddress(uint8_t(o));
            break;
        }
    }
    device.SetShortAddress(uint8_t(n));
    gateway.DoStatus(QStringLiteral("SUCCESS:") + text, 1000);
    return TDali2AddressChange::Swapped;
}
