/*
 * Looks for devices by walking ports, baud rates and unit addresses with one probe converter. The
 * small helpers turn the page's texts and items into an address range, a frame timeout and a
 * status line, and RunDeviceScan combines them and reports through the hooks. An address that
 * identifies as a specific model becomes a converter made by the AddDevice hook. Cancelling is
 * polled between steps, and the result then still carries the devices found so far.
 */
#include "app/Devicescan.h"

#include "app/Logging.h"
#include "catalogue/Modelcatalogue.h"
#include "comm/Baseconverter.h"
#include "comm/Devicesession.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <exception>

namespace {

struct TSpeedTimeout {
    int UpToBaudRate;
    int TimeoutMs;
};

// A slow line needs longer for the 21-register answer; above 4800 bit/s a silent address
// costs about a quarter of a second.
constexpr std::array<TSpeedTimeout, 3> kTimeouts{{{1200, 5000}, {2400, 2000}, {4800, 1000}}};
constexpr int FastLineTimeoutMs = 250;

constexpr std::array<const char*, 3> kParityTexts{" and no parity", " and even parity", " and odd parity"};
constexpr std::array<const char*, 2> kStopTexts{" and one stopbit", " and two stopbits"};

// Any other item, such as -1 for no selection, becomes 0, so the result is a valid index into
// kParityTexts as well as the code given to the probe.
uint8_t ParityCode(int item) { return item == 1 || item == 2 ? uint8_t(item) : 0; }
uint8_t StopsCode(int item) { return item == 1 ? 1 : 0; }

void LogLine(const TDeviceScanHooks& hooks, const QString& text)
{
    if (hooks.Log)
        hooks.Log->Log(nullptr, text);
}

bool Aborted(const TDeviceScanHooks& hooks) { return hooks.AbortRequested && hooks.AbortRequested(); }

void Status(const TDeviceScanHooks& hooks, const QString& text, int progress)
{
    if (hooks.ShowStatus)
        hooks.ShowStatus(text, progress);
}

// Progress in thousandths: 255 of 1530 steps gives 166. The total is 0 when there are no ports or
// no rates, hence the test before dividing.
int Progress(qint64 done, qint64 total) { return total > 0 ? int(done * 1000 / total) : 0; }

} // namespace

TScanRange ScanAddressRange(const QString& startText, const QString& endText)
{
    bool ok = false;
    int first = startText.trimmed().toInt(&ok);
    if (!ok)
        first = 1;
    int last = endText.trimmed().toInt(&ok);
    if (!ok)
        last = 255;
    // Address 0 is the broadcast, which no device answers, and a negative end would wrap to 255.
    first = std::clamp(first, 1, 255);
    last = std::clamp(last, 1, 255);
    // A start behind the end scans the end address alone: "20" and "5" give 5 to 5. The range thus
    // holds at least one address.
    if (last < first)
        first = last;
    return {first, last};
}

int ScanFrameTimeoutMs(int baudRate)
{
    // The first row that fits wins, so the rows must stay in rising order of speed: 2400 passes
    // the 1200 row and gives 2000 ms, 9600 passes all three and gives 250 ms.
    for (const TSpeedTimeout& row : kTimeouts)
        if (baudRate <= row.UpToBaudRate)
            return row.TimeoutMs;
    return FastLineTimeoutMs;
}

QString ScanStatusText(const QString& device, const QString& baudText, int parityItem, int stopsItem)
{
    return QStringLiteral("Scanning ") + device + QStringLiteral(" for devices with ") + baudText
        + QStringLiteral(" bps") + QLatin1String(kParityTexts[ParityCode(parityItem)])
        + QLatin1String(kStopTexts[StopsCode(stopsItem)]) + QStringLiteral(" (Hit [Esc] to cancel)...");
}

TDeviceScanResult RunDeviceScan(const TDeviceScanSettings& settings, const TDeviceScanHooks& hooks)
{
    TDeviceScanResult result;
    // Declared before the closer, so it is destroyed after it and still exists when the closer
    // does its work.
    TGenericConverter probe;
    // Closing is the final step of every path, also when a hook raises.
    TDeviceSession closer(probe);

    Status(hooks, QString(), 0);
    probe.SetParity(ParityCode(settings.ParityItem));
    probe.SetStopBits(StopsCode(settings.StopsItem));
    LogLine(hooks, QStringLiteral("Device scan started"));

    const TScanRange range = ScanAddressRange(settings.StartText, settings.EndText);
    const qint64 addresses = range.Last - range.First + 1;
    // One step per address of each port and rate pair: 2 ports, 3 rates and 255 addresses make
    // 1530.
    const qint64 total = qint64(settings.Ports.size()) * settings.BaudRates.size() * addresses;
    qint64 done = 0;

    // Retries lengthen the wait at every silent address; with a single wait of 250 ms, 255 of them
    // already take about 64 seconds.
    probe.WriteRetries = 1;
    probe.ReadRetries = 1;
    // An abort request left over from before would otherwise end the scan at its first address.
    if (hooks.ClearAbort)
        hooks.ClearAbort();

    for (const QString& port : settings.Ports) {
        probe.SetDevice(port);
        for (const QString& baudText : settings.BaudRates) {
            const int baudRate = baudText.toInt();
            probe.SetBaudRate(baudRate);
            const QString text = ScanStatusText(probe.GetDevice(), baudText, settings.ParityItem, settings.StopsItem);
            Status(hooks, text, Progress(done, total));
            const qint64 doneBefore = done;
            try {
                probe.Open();
                probe.SetFrameTimeout(ScanFrameTimeoutMs(baudRate));
                for (int address = range.First; address <= range.Last; ++address) {
                    probe.SetUnitAddress(uint8_t(address));
                    Status(hooks, text, Progress(done, total));
                    // Counted before the abort test and the skips below, so silent addresses move
                    // the progress too.
                    ++done;
                    if (Aborted(hooks))
                        break;
                    if (!probe.Identify())
                        continue;
                    const int typeCode = IdentifyModel(probe);
                    // A device that answers but matches no specific model is passed over and not
                    // added.
                    if (typeCode == ModelCatalogue::GenericTypeCode())
                        continue;
                    // Called without a test, so the hook must be set and must return a converter.
                    // Found keeps just the pointer.
                    TBaseConverter* found = hooks.AddDevice(typeCode);
                    found->Assign(probe);
                    result.Found.append(found);
                    // The found converter reads its own settings over the same line: the probe
                    // lets go of it meanwhile.
                    probe.Close();
                    {
                        TDeviceSession session(*found);
                        session.Open(false);
                    }
                    // The loop goes on with the next address and needs the line again; the frame
                    // timeout is set anew after this Open, as after the first.
                    probe.Open();
                    probe.SetFrameTimeout(ScanFrameTimeoutMs(baudRate));
                    if (hooks.ShowConverterInfo)
                        hooks.ShowConverterInfo(found);
                }
            } catch (const std::exception&) {
                if (hooks.Log)
                    hooks.Log->LogText(nullptr, QStringLiteral("Couldn't open port"), probe.GetDevice());
                // Counts the whole pair as done wherever the exception struck: at address 10 of
                // 255 in the first pair, done goes from 10 to 255. The scan then continues with
                // the next rate.
                done = doneBefore + addresses;
            }
            // Reached after an exception as well, so the next rate starts from a closed probe.
            probe.Close();
            // A break leaves one loop only, so the test is repeated at each level.
            if (Aborted(hooks))
                break;
        }
        if (Aborted(hooks))
            break;
    }

    if (Aborted(hooks)) {
        LogLine(hooks, QStringLiteral("Canceled device scan"));
        Status(hooks, QStringLiteral("Canceled device scan!"), 0);
        // Cleared only after the last test of the flag, so the request does not carry over into a
        // later scan.
        if (hooks.ClearAbort)
            hooks.ClearAbort();
        result.Canceled = true;
    } else {
        LogLine(hooks, QStringLiteral("Finished device scan"));
        Status(hooks, QStringLiteral("Finished device scan!"), 1000);
    }
    return result;
}
