/*
 * Turns the text of the polling-pause and watchdog entries into register values and writes
 * settings to the gateway through a TDaliConverter. The parsing functions return none for text
 * they refuse, while the writing functions catch exceptions, report through DoStatus and return a
 * bool. Both writers use the static transmit registers of TModbus, so each clears them before
 * pushing its own values, and both close the gateway after success and failure alike.
 */
#include "dali/Dali2settings.h"

#include "dali/Daliconverter.h"
#include "platform/Exception.h"

#include <QLocale>

#include <cmath>

namespace {

constexpr const char* CommunicationError = "Error in communication with DALI gateway";
constexpr uint16_t LongestWatchdog = 65534; // 6553.4 s; 0xFFFF is no time

// What the converter's 16-bit setters keep: a value below 0x10000, else the field as it was.
int32_t Kept(int64_t value, int32_t field) { return value >= 0 && value < 0x10000 ? int32_t(value) : field; }

} // namespace

std::optional<uint16_t> DaliPollingPause(const QString& text)
{
    bool ok = false;
    // Parsed in 64 bits, so 70000 arrives as 70000 and fails the range check instead of wrapping
    // to 4464. Empty text already fails the conversion.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 0 || value > 0xFFFF)
        return std::nullopt;
    return uint16_t(value);
}

std::optional<uint16_t> DaliWatchdogTenths(const QString& text, const QLocale& locale)
{
    bool ok = false;
    // The locale's reading wins; the C locale is tried only when that fails, so 1.5 still works
    // where the decimal separator is a comma.
    double seconds = locale.toDouble(text.trimmed(), &ok);
    if (!ok)
        seconds = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    // Rounded, not truncated: 0.3 s is held as 0.29999... and would lose a tenth.
    const double tenths = std::round(seconds * 10.0);
    // 6553.4 gives 65534 and passes; 6553.5 gives 65535, the "no time" value, and is refused.
    if (tenths < 0 || tenths > LongestWatchdog)
        return std::nullopt;
    return uint16_t(tenths);
}

bool WriteDaliGatewayRegister(TDaliConverter& gateway, int reg, uint16_t value)
{
    bool written = false;
    try {
        gateway.Open(false);
        TModbus::ClearTxRegisters();
        TModbus::PushTxRegister(value);
        written = gateway.WriteRegisters(reg);
    } catch (const std::exception&) {
        written = false;
    }
    if (!written)
        gateway.DoStatus(QLatin1String(CommunicationError), 1000);
    gateway.Close();
    return written;
}

bool WriteDaliWatchdog(TDaliConverter& gateway, const QString& timeText, const QLocale& locale,
                       const TDaliWatchdogActions& actions)
{
    bool written = false;
    const int previousLimit = gateway.GetMaxRegsPerFrame();
    try {
        gateway.OpenDali(false, true);
        gateway.DoStatus(QStringLiteral("Writing WATCHDOG timing+commands to DALI gateway..."), 0);
        const std::optional<uint16_t> time = DaliWatchdogTenths(timeText, locale);
        if (!time)
            throw Exception(QStringLiteral("watchdog time out of range"));
        std::array<int32_t, DaliWatchdogBlockSize> block{};
        block[0] = Kept(*time, gateway.WD_time);
        // Action n fills elements 2n - 1 and 2n: action 1 takes 1 and 2, action 4 takes 7 and 8.
        for (int command = 1; command <= 4; ++command) {
            const TDaliWatchdogAction& a = actions[size_t(command - 1)];
            block[size_t(command * 2 - 1)] = Kept(MakeDaliActionWord(a.Target, a.Action), *gateway.WatchdogCmd(command, 'A'));
            block[size_t(command * 2)] = Kept(a.Level, *gateway.WatchdogCmd(command, 'B'));
        }
        TModbus::ClearTxRegisters();
        for (int32_t v : block)
            TModbus::PushTxRegister(uint16_t(v));
        gateway.SetMaxRegsPerFrame(DaliWatchdogBlockSize);
        if (!gateway.WriteRegisters(DaliWatchdogRegister))
            throw Exception(QStringLiteral("watchdog block refused"));
        gateway.SetWatchdogTime(block[0]);
        // The same layout read back: k = 0 is word A of action 1 from element 1, k = 7 is word B
        // of action 4 from element 8.
        for (int k = 0; k < 8; ++k)
            gateway.SetWatchdogCmd(k / 2 + 1, k % 2 ? 'B' : 'A', block[size_t(k + 1)]);
        written = true;
        // Success sets the default limit; previousLimit is put back only after a failure.
        gateway.SetMaxRegsPerFrame(TModbus::DefaultMaxRegsPerFrame);
        gateway.DoStatus(QStringLiteral("Write WATCHDOG timing+commands to DALI gateway was successfull!"), 1000);
    } catch (const std::exception&) {
        gateway.DoStatus(QLatin1String(CommunicationError), 1000);
    }
    // A failed write does not leave the one-request limit on the converter.
    if (!written)
        gateway.SetMaxRegsPerFrame(previousLimit);
    gateway.Close();
    return written;
}
