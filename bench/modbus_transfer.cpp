// Time of one read of 125 registers and one write of 123 registers against a libmodbus slave on
// loopback, over Modbus TCP, raw RTU over TCP and RTU on a pty pair: our master, libmodbus's own
// client doing the same against the same slave, and the floor that the master's fixed sleeps and
// idle waits put under every request.

#include "comm/Modbus.h"
#include "support/LibmodbusSlave.h"
#include "support/PtyPair.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Rounds = 20;
constexpr int ReadCount = 125;  // the most one read answer carries
constexpr int WriteCount = 123; // the most libmodbus takes in one write

enum class TLink { ModbusTcp, RtuOverTcp, RtuPty };

struct TLinkInfo {
    TLink Link;
    const char* Name;
    // Per request, the waits that pace the device: the purge's wait for stale bytes, the sleep
    // after a socket write, the sleep after a Modbus TCP request and the pause after the read
    // loop's last pass. The read loop's other waits end when the answer arrives, so they are no
    // part of the floor; nor is line time here: loopback and a pty move bytes at memory speed
    // (a real line adds request and answer bytes x bits per character / baud rate).
    int FloorMs;
};

constexpr TLinkInfo Links[] = {
    {TLink::ModbusTcp, "MB/TCP", 10 + 10 + 10 + 10},
    {TLink::RtuOverTcp, "TCP/IP", 10 + 10 + 0 + 10},
    {TLink::RtuPty, "pty RTU", 0 + 0 + 0 + 10},
};

double MsPerRound(const std::function<bool()>& op)
{
    if (!op()) // warm-up, and a check that the transfer works at all
        return -1;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Rounds; ++i)
        if (!op())
            return -1;
    return double(clock.nsecsElapsed()) / 1e6 / Rounds;
}

int ConnectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void Row(const char* link, const char* op, double ours, double theirs, int floorMs)
{
    std::printf("%-8s %-22s %9.3f ms %9.3f ms %9.0fx %6d ms %9.3f ms %6.2fx\n", link, op, ours, theirs,
                theirs > 0 ? ours / theirs : 0.0, floorMs, ours - floorMs, floorMs > 0 ? ours / floorMs : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<uint16_t> values(WriteCount);
    for (int i = 0; i < WriteCount; ++i)
        values[size_t(i)] = uint16_t(i * 3);

    std::printf("%d rounds each; time per transfer\n", Rounds);
    std::printf("%-8s %-22s %12s %12s %10s %9s %12s %7s\n", "link", "transfer", "TModbus", "libmodbus",
                "ratio", "floor", "over floor", "/floor");
    for (const TLinkInfo& info : Links) {
        TLibmodbusSlave slave(1);
        std::unique_ptr<TPtyPair> pty;
        int port = 0;
        bool started = false;
        switch (info.Link) {
        case TLink::ModbusTcp: started = (port = slave.StartTcp()) != 0; break;
        case TLink::RtuOverTcp: started = (port = slave.StartRtuOverTcp()) != 0; break;
        case TLink::RtuPty:
            pty = std::make_unique<TPtyPair>();
            started = pty->IsReady() && slave.StartRtu(pty->PathB().toStdString());
            break;
        }
        if (!started) {
            std::printf("%-8s could not start the slave\n", info.Name);
            continue;
        }

        TModbus master;
        master.SetDevice(info.Link == TLink::ModbusTcp ? QStringLiteral("MB/TCP")
                         : info.Link == TLink::RtuOverTcp ? QStringLiteral("TCP/IP")
                                                           : pty->PathA());
        if (info.Link == TLink::ModbusTcp)
            master.EnableModbusTcp();
        master.SetIp(QStringLiteral("127.0.0.1"));
        master.SetPort(QString::number(port));
        master.SetUnitId(1);
        master.SetMaxRegsPerFrame(ReadCount);
        if (!master.Open(false)) {
            std::printf("%-8s could not open the master\n", info.Name);
            continue;
        }
        const double ourRead = MsPerRound([&] { return master.ReadHoldingRegisters(0, ReadCount); });
        master.SetMaxRegsPerFrame(WriteCount);
        const double ourWrite = MsPerRound([&] {
            TModbus::ClearTxRegisters();
            TModbus::PushTxRegisters(values);
            return master.WriteRegisters(0);
        });
        master.Close();

        double theirRead = 0, theirWrite = 0;
        modbus_t* client = info.Link == TLink::ModbusTcp
            ? modbus_new_tcp("127.0.0.1", port)
            : modbus_new_rtu(info.Link == TLink::RtuPty ? pty->PathA().toLocal8Bit().constData() : "/dev/null",
                             19200, 'N', 8, 1);
        if (client) {
            modbus_set_slave(client, 1);
            // libmodbus has no raw RTU over TCP: its RTU back end runs on a connected socket.
            const bool connected = info.Link == TLink::RtuOverTcp
                ? modbus_set_socket(client, ConnectLoopback(port)) == 0 && modbus_get_socket(client) >= 0
                : modbus_connect(client) == 0;
            if (connected) {
                std::vector<uint16_t> read(ReadCount);
                theirRead = MsPerRound([&] { return modbus_read_registers(client, 0, ReadCount, read.data()) == ReadCount; });
                theirWrite = MsPerRound([&] { return modbus_write_registers(client, 0, WriteCount, values.data()) == WriteCount; });
            }
            if (info.Link == TLink::RtuOverTcp && modbus_get_socket(client) >= 0) {
                ::close(modbus_get_socket(client));
                modbus_set_socket(client, -1);
            } else if (connected) {
                modbus_close(client);
            }
            modbus_free(client);
        }
        Row(info.Name, "read 125 registers", ourRead, theirRead, info.FloorMs);
        Row(info.Name, "write 123 registers", ourWrite, theirWrite, info.FloorMs);
        slave.Stop();
    }
    std::printf("-1: the transfer failed\n");
    return 0;
}
