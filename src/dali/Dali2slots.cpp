#include "dali/Dali2slots.h"

#include "comm/Asciidialogue.h"
#include "dali/Daliconverter.h"
#include "dali/Dalifamily.h"
#include "platform/Exception.h"

#include <cctype>
#include <optional>

namespace {

constexpr const char* CommunicationError = "Error in communication with DALI gateway";

// Every exchange of the slot commands: line and answer traced, 100 ms for the gateway to answer,
// one answer line. The checks are the callers': the answers are compared in full.
constexpr TAsciiStep SlotExchange{"", 100, TReplyTest::None, nullptr,
                                  "%1: command not sent", "%1: no answer", nullptr, true};

// Ranges come from the catalogue: instance type 4 at position 1, then types 0 and 2 at positions
// 1..8; a later hit for the same parameter index wins.
struct TRangeLookup {
    int InstanceType;
    int FirstPosition, LastPosition;
};
constexpr TRangeLookup RangeLookups[] = {{4, 1, 1}, {0, 1, 8}, {2, 1, 8}};
constexpr int RangeSlots = 8;  // parameter indexes kept
constexpr int RangesSent = 4;  // of which the gateway takes 0..3

// A negative range limit goes out as its 32-bit two's complement.
QString Hex32(uint32_t value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// "0x" and one to eight hex digits; what follows them is not looked at.
std::optional<uint32_t> HexField(const QByteArray& text)
{
    if (!text.startsWith("0x"))
        return std::nullopt;
    qsizetype end = 2;
    while (end < text.size() && end < 10 && std::isxdigit(uchar(text[end])))
        ++end;
    if (end == 2)
        return std::nullopt;
    return text.mid(2, end - 2).toUInt(nullptr, 16);
}

// Opens the gateway, runs the steps and closes it whatever happened; a failure of the steps
// becomes the communication-error status.
bool RunSlotCommand(TDaliConverter& gateway, const std::function<void(TAsciiDialogue&)>& steps)
{
    bool done = false;
    // A slot line with its ranges is 108 characters: through the Modbus TCP tunnel that is 55
    // registers in one request, more than the usual 50 a request (the tunnel never splits a
    // line).
    const int previousLimit = gateway.GetMaxRegsPerFrame();
    gateway.SetMaxRegsPerFrame(TModbus::MaxWriteRegsPerFrame);
    try {
        gateway.OpenDali(false, true);
        TAsciiDialogue dialogue(gateway, gateway.modbus_adr, gateway.GetName());
        dialogue.SetTraceModule(DaliTraceModule);
        steps(dialogue);
        done = true;
    } catch (const std::exception&) {
        gateway.DoStatus(QLatin1String(CommunicationError), 1000);
    }
    gateway.SetMaxRegsPerFrame(previousLimit);
    gateway.Close();
    return done;
}

int SlotProgress(int slot) { return (slot - 1) * 1000 / (Dali2SlotCount - 1); }

} // namespace

QString Dali2SlotArgument(const TDali20DeviceData* entry)
{
    if (!entry)
        return Hex32(0) + QLatin1Char(',') + Hex32(0xFFFFFFFF);
    std::array<int, RangeSlots> lowest{}, highest{};
    for (const TRangeLookup& lookup : RangeLookups)
        for (int position = lookup.FirstPosition; position <= lookup.LastPosition; ++position) {
            int index = 0, low = 0, high = 0;
            if (entry->FindParameter(lookup.InstanceType, position, &index, &low, &high) && index >= 0
                && index < RangeSlots) {
                lowest[size_t(index)] = low;
                highest[size_t(index)] = high;
            }
        }
    QString text = Hex32(uint32_t(entry->key));
    for (size_t i = 0; i < RangesSent; ++i)
        text += QLatin1Char(',') + Hex32(uint32_t(lowest[i])) + QLatin1Char(',') + Hex32(uint32_t(highest[i]));
    return text;
}

QByteArray Dali2SlotReplyHead(int unit, int slot)
{
    return QStringLiteral("#%1,D20DEVICE:I:%2=").arg(unit).arg(slot).toLatin1();
}

TDali2SlotReply ParseDali2SlotReply(const QByteArray& answer, int unit, int slot)
{
    if (answer.startsWith(QStringLiteral("#%1,ERR:NO DALI20 DEVICE DATA").arg(unit).toLatin1()))
        return {TDali2SlotReply::NoDeviceData};
    const QByteArray head = Dali2SlotReplyHead(unit, slot);
    if (!answer.startsWith(head))
        return {TDali2SlotReply::WrongAnswer};
    // The key, then up to eight values the gateway keeps for the slot: checked, not used.
    const QList<QByteArray> fields = answer.mid(head.size()).split(',');
    const std::optional<uint32_t> key = HexField(fields[0]);
    if (!key)
        return {TDali2SlotReply::BadKey};
    for (qsizetype k = 1; k < fields.size() && k <= 8; ++k)
        if (!HexField(fields[k]))
            return {TDali2SlotReply::BadValue};
    return {TDali2SlotReply::Key, *key};
}

void WriteDali2Slots(TDaliConverter& gateway, const TDali2SlotIndexes& indexes)
{
    const QString busy = QStringLiteral("Write DALI 2.0 device types to DALI gateway...");
    RunSlotCommand(gateway, [&](TAsciiDialogue& dialogue) {
        const int unit = gateway.modbus_adr;
        auto require = [](const QString& answer, const QString& expected) {
            if (answer != expected)
                throw Exception(QStringLiteral("unexpected answer"));
        };
        gateway.DoStatus(busy, 0);
        dialogue.Run(SlotExchange, QStringLiteral("VERSION"));
        require(dialogue.Run(SlotExchange, QStringLiteral("CD20D")), QStringLiteral("#%1,OK").arg(unit));
        for (int slot = 1; slot <= Dali2SlotCount; ++slot) {
            gateway.DoStatus(busy, SlotProgress(slot));
            const int index = indexes[size_t(slot - 1)];
            if (index < 0)
                throw Exception(QStringLiteral("slot %1 without a selection").arg(slot));
            const TDali20DeviceData* entry = gateway.catalogue ? gateway.catalogue->GetItem(index) : nullptr;
            require(dialogue.Run(SlotExchange, QStringLiteral("AD20D:") + Dali2SlotArgument(entry)),
                    QStringLiteral("#%1,OK:%2").arg(unit).arg(slot));
        }
        gateway.DoStatus(QStringLiteral("Writing DALI 2.0 device types to DALI gateway was successfull!"), 1000);
    });
}

TDali2SlotIndexes ReadDali2Slots(TDaliConverter& gateway)
{
    const int unknown = gateway.catalogue ? gateway.catalogue->Count() : 0;
    TDali2SlotIndexes result;
    result.fill(unknown);
    const bool done = RunSlotCommand(gateway, [&](TAsciiDialogue& dialogue) {
        const int unit = gateway.modbus_adr;
        dialogue.Run(SlotExchange, QStringLiteral("VERSION"));
        for (int slot = 1; slot <= Dali2SlotCount; ++slot) {
            gateway.DoStatus(QStringLiteral("Read DALI 2.0 device types from DALI gateway..."), SlotProgress(slot));
            const QByteArray answer = dialogue.Run(SlotExchange, QStringLiteral("RD20D:%1").arg(slot)).toLatin1();
            const TDali2SlotReply reply = ParseDali2SlotReply(answer, unit, slot);
            if (reply.Kind == TDali2SlotReply::NoDeviceData)
                continue;
            if (reply.Kind != TDali2SlotReply::Key)
                throw Exception(QStringLiteral("slot %1: wrong answer").arg(slot));
            int index = -1;
            if (gateway.catalogue && gateway.catalogue->FindByKey(int32_t(reply.KeyValue), &index))
                result[size_t(slot - 1)] = index;
        }
        gateway.DoStatus(QStringLiteral("Reading DALI 2.0 device types from DALI gateway was sucessful!"), 1000);
    });
    if (!done)
        result.fill(unknown);
    return result;
}
