#include "support/FakeGateway.h"

#include "catalogue/Modelcatalogue.h"
#include "comm/Modbus.h"
#include "platform/Clock.h"
#include "support/PtyPair.h"

#include <modbus.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

namespace {

constexpr int PollMs = 20;
// A frame that stays incomplete this long is garbage: the line resynchronises on the next byte.
constexpr int FrameGapMs = 500;
constexpr uint16_t TunnelEndMarker = 0xFFFF;
// An ASCII command line is "#", the unit number, "," and the command; no line is longer than
// what the master reads at most.
constexpr size_t MaxAsciiLine = TModbus::AsciiLineSize;

uint16_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint16_t((bytes[at] << 8) | bytes[at + 1]);
}

// "#", a digit: an ASCII command line; "#", a capital: one without a unit ("#BRK"). No Modbus
// function code the converters use is an ASCII digit or capital, so an RTU frame for unit 35
// ("#") is still told apart by its second byte.
bool IsAsciiLine(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= 2 && bytes[0] == '#'
        && ((bytes[1] >= '0' && bytes[1] <= '9') || (bytes[1] >= 'A' && bytes[1] <= 'Z'));
}

// The function, range and written values of a request whose PDU starts at pdu. The values are
// only filled for a well-formed write that libmodbus takes into the map.
TFakeRequest RequestOf(const std::vector<uint8_t>& frame, size_t pdu)
{
    TFakeRequest request;
    if (frame.size() < pdu + 5)
        return request;
    request.Function = frame[pdu];
    request.Address = Word(frame, pdu + 1);
    switch (request.Function) {
    case 5:
        request.Count = 1;
        break;
    case 6:
        request.Count = 1;
        request.Values = {Word(frame, pdu + 3)};
        break;
    case 16: {
        request.Count = Word(frame, pdu + 3);
        const int bytes = frame.size() > pdu + 5 ? frame[pdu + 5] : -1;
        if (request.Count >= 1 && request.Count <= MODBUS_MAX_WRITE_REGISTERS && bytes == 2 * request.Count
            && request.Address + request.Count <= 65536 && frame.size() >= pdu + 6 + size_t(bytes))
            for (int i = 0; i < request.Count; ++i)
                request.Values.push_back(Word(frame, pdu + 6 + 2 * size_t(i)));
        break;
    }
    default:
        request.Count = Word(frame, pdu + 3);
        break;
    }
    return request;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The built-in behaviours

class TFakeDevice::TSilence : public TFakeDeviceBehaviour {
public:
    bool Answers(TFakeDevice&, const TFakeRequest&) override { return !Silent; }
    bool Silent = false;
};

// A device that restarts on a 1 in its restart register and may then stay deaf for a while.
class TFakeDevice::TRestart : public TFakeDeviceBehaviour {
public:
    bool Answers(TFakeDevice&, const TFakeRequest&) override { return ClockSeconds() >= DeafUntil; }
    void AfterWrite(TFakeDevice&, int address, const std::vector<uint16_t>& values) override
    {
        const int last = address + int(values.size()) - 1;
        if (Address >= address && Address <= last && values[size_t(Address - address)] == 1) {
            ++Count;
            DeafUntil = ClockSeconds() + DeafTimeMs / 1000.0L;
        }
    }
    int Address = RestartRegister;
    int Count = 0;
    int DeafTimeMs = 0;
    long double DeafUntil = 0;
};

class TFakeDevice::TWriteHooks : public TFakeDeviceBehaviour {
public:
    void AfterWrite(TFakeDevice& device, int address, const std::vector<uint16_t>& values) override
    {
        const int last = address + int(values.size()) - 1;
        // A hook may add hooks: walk a copy.
        const std::vector<THook> hooks = Hooks;
        for (const THook& hook : hooks)
            if (hook.First <= last && address < hook.First + hook.Count)
                hook.Hook(device, address, values);
    }
    struct THook {
        int First;
        int Count;
        TWriteHook Hook;
    };
    std::vector<THook> Hooks;
};

// ---------------------------------------------------------------------------------------------
// TFakeDevice

TFakeDevice::TFakeDevice(TFakeGateway& gateway, int unit) : Gateway(gateway), Unit(unit)
{
    auto silence = std::make_unique<TSilence>();
    auto restart = std::make_unique<TRestart>();
    auto writeHooks = std::make_unique<TWriteHooks>();
    Silence = silence.get();
    Restart = restart.get();
    WriteHooks = writeHooks.get();
    Behaviours.push_back(std::move(silence));
    Behaviours.push_back(std::move(restart));
    Behaviours.push_back(std::move(writeHooks));
}

TFakeDevice::~TFakeDevice() = default;

void TFakeDevice::Add(std::unique_ptr<TFakeDeviceBehaviour> behaviour)
{
    std::lock_guard guard(Gateway.Lock);
    Behaviours.push_back(std::move(behaviour));
}

void TFakeDevice::SetIdentification(uint16_t familyId, uint16_t variantId, uint16_t firmware,
                                    uint16_t stateCode)
{
    std::lock_guard guard(Gateway.Lock);
    SetRegister(IdentificationRegister, familyId);
    SetRegister(IdentificationRegister + 1, variantId);
    SetRegister(IdentificationRegister + 2, firmware);
    SetRegister(IdentificationRegister + IdentificationRegisterCount - 1, stateCode);
}

void TFakeDevice::SetModel(int typeCode, uint16_t firmware, uint16_t stateCode)
{
    const ModelCatalogueEntry& model = ModelCatalogue::Entry(typeCode);
    SetIdentification(uint16_t(model.FamilyId), uint16_t(model.VariantId), firmware, stateCode);
}

void TFakeDevice::SetModelAddressingItself(int typeCode, uint16_t firmware)
{
    SetModel(typeCode, firmware);
    TCommSettings settings;
    settings.Address = uint8_t(UnitAddress());
    SetCommSettings(settings);
}

void TFakeDevice::SetCommSettings(const TCommSettings& settings)
{
    const auto registers = settings.ToRegisters();
    SetRegisters(CommSettingsRegister, registers);
}

TCommSettings TFakeDevice::CommSettings() const
{
    const std::vector<uint16_t> registers = Registers(CommSettingsRegister, CommSettingsRegisterCount);
    return TCommSettings::FromRegisters(registers.data());
}

void TFakeDevice::SetRegister(int address, uint16_t value)
{
    std::lock_guard guard(Gateway.Lock);
    Map.SetRegister(address, value);
}

void TFakeDevice::SetRegisters(int address, std::span<const uint16_t> values)
{
    std::lock_guard guard(Gateway.Lock);
    Map.SetRegisters(address, values);
}

uint16_t TFakeDevice::Register(int address) const
{
    std::lock_guard guard(Gateway.Lock);
    return Map.Register(address);
}

std::vector<uint16_t> TFakeDevice::Registers(int address, int count) const
{
    std::lock_guard guard(Gateway.Lock);
    return Map.Registers(address, count);
}

void TFakeDevice::SetCoil(int address, bool on)
{
    std::lock_guard guard(Gateway.Lock);
    Map.SetCoil(address, on);
}

bool TFakeDevice::Coil(int address) const
{
    std::lock_guard guard(Gateway.Lock);
    return Map.Coil(address);
}

std::vector<TFakeDevice::TWrite> TFakeDevice::Writes() const
{
    std::lock_guard guard(Gateway.Lock);
    return WriteLog;
}

void TFakeDevice::ClearWrites()
{
    std::lock_guard guard(Gateway.Lock);
    WriteLog.clear();
}

bool TFakeDevice::WaitForWrites(size_t count, int timeoutMs) const
{
    std::unique_lock guard(Gateway.Lock);
    return Gateway.Changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                    [&] { return WriteLog.size() >= count; });
}

void TFakeDevice::OnWrite(int first, int count, TWriteHook hook)
{
    std::lock_guard guard(Gateway.Lock);
    WriteHooks->Hooks.push_back({first, count, std::move(hook)});
}

int TFakeDevice::RestartCount() const
{
    std::lock_guard guard(Gateway.Lock);
    return Restart->Count;
}

bool TFakeDevice::WaitForRestarts(int count, int timeoutMs) const
{
    std::unique_lock guard(Gateway.Lock);
    return Gateway.Changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                    [&] { return Restart->Count >= count; });
}

void TFakeDevice::SetRestartRegister(int address)
{
    std::lock_guard guard(Gateway.Lock);
    Restart->Address = address;
}

void TFakeDevice::SetRestartDeafTime(int milliseconds)
{
    std::lock_guard guard(Gateway.Lock);
    Restart->DeafTimeMs = milliseconds;
}

void TFakeDevice::SetSilent(bool silent)
{
    std::lock_guard guard(Gateway.Lock);
    Silence->Silent = silent;
}

bool TFakeDevice::IsSilent() const
{
    std::lock_guard guard(Gateway.Lock);
    return Silence->Silent;
}

bool TFakeDevice::Answers(const TFakeRequest& request)
{
    for (const auto& behaviour : Behaviours)
        if (!behaviour->Answers(*this, request))
            return false;
    return true;
}

void TFakeDevice::BeforeAnswer(const TFakeRequest& request)
{
    for (size_t i = 0; i < Behaviours.size(); ++i) // a hook may add a behaviour
        Behaviours[i]->BeforeAnswer(*this, request);
}

void TFakeDevice::Accepted(int address, const std::vector<uint16_t>& values)
{
    WriteLog.push_back({address, values});
    if (Gateway.LinkKind == TFakeLink::ModbusTcp && address == TModbus::AsciiTunnelRegister)
        TunnelCommand(values);
    for (size_t i = 0; i < Behaviours.size(); ++i)
        Behaviours[i]->AfterWrite(*this, address, values);
    Gateway.Changed.notify_all();
}

std::optional<std::string> TFakeDevice::AsciiLine(const std::string& line)
{
    for (size_t i = 0; i < Behaviours.size(); ++i)
        if (std::optional<std::string> reply = Behaviours[i]->AsciiLine(*this, line))
            return reply;
    return std::nullopt;
}

void TFakeDevice::TunnelCommand(const std::vector<uint16_t>& values)
{
    // The command arrives two characters a register, high byte first, up to the end marker; a
    // write without the marker is no command.
    std::string line;
    bool ended = false;
    for (const uint16_t value : values) {
        if (value == TunnelEndMarker) {
            ended = true;
            break;
        }
        for (const char c : {char(value >> 8), char(value & 0xFF)})
            if (c != 0)
                line += c;
    }
    if (!ended)
        return;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // The reply is ready at the first poll: its length at 60000, its text from 60001 low byte first.
    const std::string reply = AsciiLine(line).value_or(std::string());
    for (size_t i = 0; i < reply.size(); i += 2) {
        const uint8_t low = uint8_t(reply[i]);
        const uint8_t high = i + 1 < reply.size() ? uint8_t(reply[i + 1]) : 0;
        Map.SetRegister(int(TModbus::AsciiTunnelRegister + 1 + i / 2), uint16_t(high << 8 | low));
    }
    Map.SetRegister(TModbus::AsciiTunnelRegister, uint16_t(reply.size()));
}

// ---------------------------------------------------------------------------------------------
// TFakeGateway

TFakeGateway::TFakeGateway(TFakeLink link, int unit) : LinkKind(link), FirstUnit(unit)
{
    // An answer to a converter that already hung up must not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    Devices[unit] = std::make_unique<TFakeDevice>(*this, unit);
    Running = link == TFakeLink::Rtu ? StartPty() : StartTcp();
    if (Running)
        Worker = std::thread([this] { Serve(); });
}

TFakeGateway::~TFakeGateway()
{
    Stopping = true;
    Changed.notify_all();
    if (Worker.joinable())
        Worker.join();
    if (Context)
        modbus_free(Context); // the descriptors are ours, closed below
    if (Pty)
        Pty.reset(); // closes the far end it opened
    else if (Fd >= 0)
        ::close(Fd);
    if (ListenFd >= 0)
        ::close(ListenFd);
}

bool TFakeGateway::StartTcp()
{
    ListenFd = ListenOnLoopback(TcpPort);
    if (ListenFd < 0)
        return false;
    // libmodbus builds and sends the answers; the framing decides the backend. An RTU context
    // writes to whatever descriptor it is given, a socket as well as a serial line.
    Context = LinkKind == TFakeLink::ModbusTcp ? modbus_new_tcp("127.0.0.1", TcpPort)
                                               : modbus_new_rtu("/dev/null", 19200, 'N', 8, 1);
    return Context != nullptr;
}

bool TFakeGateway::StartPty()
{
    Pty = std::make_unique<TPtyPair>();
    if (!Pty->IsReady() || !Pty->OpenB())
        return false;
    Fd = Pty->HandleB();
    Line.Attach(Fd);
    Context = modbus_new_rtu("/dev/null", 19200, 'N', 8, 1);
    if (!Context)
        return false;
    modbus_set_socket(Context, Fd);
    return true;
}

TFakeDevice& TFakeGateway::Unit()
{
    return Unit(FirstUnit);
}

TFakeDevice& TFakeGateway::Unit(int unitAddress)
{
    std::lock_guard guard(Lock);
    auto& device = Devices[unitAddress];
    if (!device)
        device = std::make_unique<TFakeDevice>(*this, unitAddress);
    return *device;
}

QString TFakeGateway::DeviceText() const
{
    switch (LinkKind) {
    case TFakeLink::ModbusTcp:
        return QStringLiteral("MB/TCP");
    case TFakeLink::RtuOverTcp:
        return QStringLiteral("TCP/IP");
    case TFakeLink::Rtu:
        break;
    }
    return Pty ? Pty->PathA() : QString();
}

QString TFakeGateway::Ip() const
{
    return LinkKind == TFakeLink::Rtu ? QString() : QStringLiteral("127.0.0.1");
}

QString TFakeGateway::PortText() const
{
    return LinkKind == TFakeLink::Rtu ? QString() : QString::number(TcpPort);
}

void TFakeGateway::Attach(TBaseConverter& converter) const
{
    converter.SetDevice(DeviceText());
    converter.SetIp(Ip());
    converter.SetPort(PortText());
    converter.SetUnitAddress(uint8_t(FirstUnit));
}

void TFakeGateway::SetAnswerAnyUnit(bool on)
{
    std::lock_guard guard(Lock);
    AnswerAnyUnit = on;
}

int TFakeGateway::FrameLength(const std::vector<uint8_t>& pending) const
{
    if (LinkKind == TFakeLink::ModbusTcp) {
        if (pending.size() < 6)
            return 0;
        const int length = Word(pending, 4);
        if (length < 2 || length > 254)
            return -1;
        return int(pending.size()) >= 6 + length ? 6 + length : 0;
    }
    if (pending.size() < 2)
        return 0;
    if (IsAsciiLine(pending)) {
        const auto end = std::find(pending.begin(), pending.end(), uint8_t('\r'));
        if (end != pending.end())
            return int(end - pending.begin()) + 1;
        return pending.size() < MaxAsciiLine ? 0 : -1;
    }
    switch (pending[1]) {
    case 1: case 2: case 3: case 4: case 5: case 6:
        return pending.size() >= 8 ? 8 : 0;
    case 15: case 16:
        if (pending.size() < 7)
            return 0;
        return int(pending.size()) >= 9 + pending[6] ? 9 + pending[6] : 0;
    default:
        return -1;
    }
}

TFakeDevice* TFakeGateway::DeviceFor(int unit)
{
    const auto found = Devices.find(unit);
    if (found != Devices.end())
        return found->second.get();
    if (LinkKind == TFakeLink::ModbusTcp && AnswerAnyUnit)
        return Devices.at(FirstUnit).get();
    return nullptr;
}

void TFakeGateway::Serve()
{
    std::vector<uint8_t> pending;
    auto lastByte = std::chrono::steady_clock::now();
    uint8_t chunk[512];
    while (!Stopping) {
        if (LinkKind != TFakeLink::Rtu && Fd < 0) {
            if (WaitReadable(ListenFd, PollMs)) {
                Fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (Fd >= 0) {
                    modbus_set_socket(Context, Fd);
                    Line.Attach(Fd);
                }
                pending.clear();
            }
            continue;
        }
        if (!WaitReadable(Fd, PollMs)) {
            if (!pending.empty()
                && std::chrono::steady_clock::now() - lastByte > std::chrono::milliseconds(FrameGapMs)) {
                pending.clear();
                Line.Done();
            }
            continue;
        }
        const ssize_t count = ::read(Fd, chunk, sizeof chunk);
        if (count <= 0) {
            if (LinkKind != TFakeLink::Rtu) {
                // The converter closed its connection; the next one is accepted.
                ::close(Fd);
                Fd = -1;
                modbus_set_socket(Context, -1);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
            }
            continue;
        }
        // A line that gets no reply is acknowledged at once, as a device does: a delayed
        // acknowledgement would hold the converter's next short line back for tens of
        // milliseconds (Nagle), longer than the tests' skipped waits give a reply.
        if (LinkKind != TFakeLink::Rtu) {
            const int on = 1;
            ::setsockopt(Fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        }
        pending.insert(pending.end(), chunk, chunk + count);
        Line.Took(size_t(count));
        lastByte = std::chrono::steady_clock::now();
        for (;;) {
            const int length = FrameLength(pending);
            if (length < 0)
                pending.clear();
            if (length <= 0)
                break;
            const std::vector<uint8_t> frame(pending.begin(), pending.begin() + length);
            pending.erase(pending.begin(), pending.begin() + length);
            Handle(frame);
        }
        // Answered or not, every whole frame is dealt with; a frame still coming is not.
        Line.Done(pending.size());
    }
}

void TFakeGateway::Handle(const std::vector<uint8_t>& frame)
{
    if (LinkKind != TFakeLink::ModbusTcp && IsAsciiLine(frame))
        return HandleAscii(frame);
    std::unique_lock guard(Lock);
    Record(frame);

    const bool tcp = LinkKind == TFakeLink::ModbusTcp;
    if (!tcp && TModbus::Crc16(frame.data(), int(frame.size())) != 0)
        return; // a corrupted frame is not answered, as on a real line
    const size_t unitAt = tcp ? 6 : 0;
    TFakeDevice* device = DeviceFor(frame[unitAt]);
    if (!device)
        return;
    const TFakeRequest request = RequestOf(frame, unitAt + 1);
    if (!device->Answers(request) || !AnswerDue(guard))
        return;
    device->BeforeAnswer(request);
    const int answered = modbus_reply(Context, frame.data(), int(frame.size()), device->Map.Mapping());
    Line.Wrote(size_t(std::max(answered, 0)));

    // Writes that libmodbus accepted reached the map; tell the device (log, behaviours).
    if (!request.Values.empty())
        device->Accepted(request.Address, request.Values);
}

void TFakeGateway::HandleAscii(const std::vector<uint8_t>& frame)
{
    std::unique_lock guard(Lock);
    Record(frame);
    TFakeRequest request;
    request.Line.assign(frame.begin(), frame.end() - 1); // without the carriage return
    // A line without a unit is heard by every device on the line; the first answers for them.
    const bool unitless = request.Line.size() > 1 && !std::isdigit(static_cast<unsigned char>(request.Line[1]));
    TFakeDevice* device = unitless ? Devices.at(FirstUnit).get() : DeviceFor(std::atoi(request.Line.c_str() + 1));
    if (!device || !device->Answers(request) || !AnswerDue(guard))
        return;
    device->BeforeAnswer(request);
    const std::optional<std::string> reply = device->AsciiLine(request.Line);
    if (!reply)
        return;
    const std::string line = *reply + '\r';
    for (size_t sent = 0; sent < line.size();) {
        const ssize_t n = ::write(Fd, line.data() + sent, line.size() - sent);
        if (n <= 0)
            break; // the converter hung up
        sent += size_t(n);
        Line.Wrote(size_t(n));
    }
}
