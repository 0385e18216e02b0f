#include "support/LibmodbusSlave.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>

#include <algorithm>
#include <cerrno>

namespace {

constexpr int PollMs = 50;
constexpr int NextRequestLimitMs = 10000;

// The length of the RTU request at the start of frame, by the rules libmodbus reads it with:
// what it took for a frame it refused (another unit, a bad CRC).
size_t RtuRequestLength(const uint8_t* frame)
{
    switch (frame[1]) {
    case 1: case 2: case 3: case 4: case 5: case 6:
        return 8;
    case 15: case 16:
        return 9 + size_t(frame[6]);
    case 0x17:
        return 13 + size_t(frame[10]);
    default:
        return 4;
    }
}

} // namespace

TLibmodbusSlave::TLibmodbusSlave(int unit, TSlaveMap map) : UnitAddress(unit), Map(map)
{
}

TLibmodbusSlave::~TLibmodbusSlave()
{
    Stop();
}

int TLibmodbusSlave::StartTcp()
{
    return ServeOnLoopback(true);
}

int TLibmodbusSlave::StartRtuOverTcp()
{
    return ServeOnLoopback(false);
}

int TLibmodbusSlave::ServeOnLoopback(bool mbap)
{
    // libmodbus listens only on a fixed port; the slave accepts on a socket of its own bound to
    // port 0 and hands each connection to libmodbus, so there is no race for a free port.
    ListenFd = ListenOnLoopback(TcpPort);
    if (ListenFd < 0)
        return 0;
    Context = mbap ? modbus_new_tcp("127.0.0.1", TcpPort) : NewRtuContext();
    if (!Context)
        return 0;
    Run(mbap, true);
    return TcpPort;
}

modbus_t* TLibmodbusSlave::NewRtuContext() const
{
    // The RTU back end only reads and writes its descriptor, so an accepted socket or a line
    // opened here serves; the device name is never opened by libmodbus.
    modbus_t* context = modbus_new_rtu("/dev/null", 19200, 'N', 8, 1);
    if (context) {
        modbus_set_slave(context, UnitAddress);
        if (qEnvironmentVariableIsSet("BRIMLET_LIBMODBUS_DEBUG"))
            modbus_set_debug(context, TRUE);
    }
    return context;
}

bool TLibmodbusSlave::StartRtu(const std::string& device)
{
    LineFd = OpenRawLine(device);
    if (LineFd < 0)
        return false;
    Line.Attach(LineFd);
    Context = NewRtuContext();
    if (!Context)
        return false;
    modbus_set_socket(Context, LineFd);
    Run(false, false);
    return true;
}

void TLibmodbusSlave::Run(bool mbap, bool accepting)
{
    IsTcp = mbap;
    Accepting = accepting;
    Stopping = false;
    Worker = std::thread([this] { Serve(); });
}

void TLibmodbusSlave::Stop()
{
    Stopping = true;
    Changed.notify_all();
    if (Worker.joinable())
        Worker.join();
    if (Context) {
        modbus_set_socket(Context, -1);
        modbus_free(Context);
        Context = nullptr;
    }
    if (LineFd >= 0) {
        ::close(LineFd);
        LineFd = -1;
    }
    if (ListenFd >= 0) {
        ::close(ListenFd);
        ListenFd = -1;
    }
}

void TLibmodbusSlave::Serve()
{
    // BRIMLET_LIBMODBUS_DEBUG=1 lets libmodbus print every frame it sees.
    if (qEnvironmentVariableIsSet("BRIMLET_LIBMODBUS_DEBUG"))
        modbus_set_debug(Context, TRUE);
    uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH > MODBUS_TCP_MAX_ADU_LENGTH ? MODBUS_RTU_MAX_ADU_LENGTH
                                                                          : MODBUS_TCP_MAX_ADU_LENGTH];
    int client = Accepting ? -1 : LineFd;
    while (!Stopping) {
        if (Accepting && client < 0) {
            if (WaitReadable(ListenFd, PollMs)) {
                client = ::accept(ListenFd, nullptr, nullptr);
                if (client >= 0) {
                    modbus_set_socket(Context, client);
                    Line.Attach(client);
                }
            }
            continue;
        }
        // libmodbus waits for a request without a limit: it is only asked once bytes are there.
        if (!WaitReadable(client, PollMs))
            continue;
        const int length = modbus_receive(Context, request);
        // libmodbus reads a frame as a whole: what it took is the frame's length. Of a frame cut
        // short nothing is counted; the program's wait then ends at its limit, not early.
        if (length > 0)
            Line.Took(size_t(length));
        else if (!IsTcp && (length == 0 || errno == EMBBADCRC))
            Line.Took(RtuRequestLength(request));
        if (length > 0) {
            HandleRequest(request, length, client);
        } else if (length == 0 && !IsTcp) {
            // A request for another unit: libmodbus then swallows the next frame as that unit's
            // answer, which on a point-to-point line is our master's next request. A fresh
            // context forgets that.
            std::lock_guard guard(Lock);
            modbus_set_socket(Context, -1);
            modbus_free(Context);
            Context = NewRtuContext();
            modbus_set_socket(Context, client);
        } else if (length < 0 && Accepting && errno == ECONNRESET) {
            ::close(client);
            client = -1;
            modbus_set_socket(Context, -1);
        }
        // libmodbus takes a whole frame at a time: answered or not, it is dealt with.
        Line.Done();
    }
    if (Accepting && client >= 0) {
        ::close(client);
        modbus_set_socket(Context, -1);
    }
}

void TLibmodbusSlave::HandleRequest(const uint8_t* request, int length, int fd)
{
    std::unique_lock guard(Lock);
    Record({request, request + length});
    if (HeldAnswers > 0) {
        --HeldAnswers;
        Line.Done();
        // The test may look at the slave meanwhile.
        guard.unlock();
        const bool asked = WaitForTheNextRequest(fd);
        guard.lock();
        if (!asked)
            return;
    }
    if (!AnswerDue(guard))
        return;
    Line.Wrote(size_t(std::max(modbus_reply(Context, request, length, Map.Mapping()), 0)));
    if (AfterRequest) {
        const int offset = modbus_get_header_length(Context);
        AfterRequest(*this, request + offset, length - offset - (IsTcp ? 0 : 2));
    }
}

bool TLibmodbusSlave::WaitForTheNextRequest(int fd) const
{
    // libmodbus reads no further than the frame it serves: the next request waits in the line.
    for (int waited = 0; !Stopping && waited < NextRequestLimitMs; waited += PollMs)
        if (WaitReadable(fd, PollMs))
            return !Stopping;
    return false;
}

void TLibmodbusSlave::AnswerAfterTheNextRequest(int count)
{
    std::lock_guard guard(Lock);
    HeldAnswers = count;
}

void TLibmodbusSlave::SetHoldingRegister(int address, uint16_t value)
{
    std::lock_guard guard(Lock);
    Map.SetRegister(address, value);
}

void TLibmodbusSlave::SetHoldingRegisters(int address, std::span<const uint16_t> values)
{
    std::lock_guard guard(Lock);
    Map.SetRegisters(address, values);
}

uint16_t TLibmodbusSlave::HoldingRegister(int address) const
{
    std::lock_guard guard(Lock);
    return Map.Register(address);
}

std::vector<uint16_t> TLibmodbusSlave::HoldingRegisters(int address, int count) const
{
    std::lock_guard guard(Lock);
    return Map.Registers(address, count);
}

void TLibmodbusSlave::SetCoil(int address, bool on)
{
    std::lock_guard guard(Lock);
    Map.SetCoil(address, on);
}

bool TLibmodbusSlave::Coil(int address) const
{
    std::lock_guard guard(Lock);
    return Map.Coil(address);
}

void TLibmodbusSlave::SetAfterRequest(THook hook)
{
    std::lock_guard guard(Lock);
    AfterRequest = std::move(hook);
}
