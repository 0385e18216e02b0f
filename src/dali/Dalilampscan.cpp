#include "dali/Dalilampscan.h"

#include "catalogue/Reconst.h"
#include "comm/Commflags.h"
#include "comm/Uipulse.h"
#include "dali/Daliconverter.h"
#include "platform/Edition.h"
#include "platform/Sleep.h"

namespace {

constexpr int AddressCount = 64;
const QString LampWord = QStringLiteral("Dali lamp");

int Progress(int address) { return address * 1000 / AddressCount; }

// Quiescence from start to end of a run: stopped on every way out. When the run failed, a
// failing stop must not hide the run's own error. The older build knows no DALI-2 control
// devices to quiet, nor the 24-bit frames that would do it.
template <typename Run>
TDaliScanEnd InQuiescence(TDaliConverter& gateway, Run run)
{
    if (!Edition().HasDali2Devices)
        return run();
    gateway.StartQuiescenceMode();
    TDaliScanEnd end;
    try {
        end = run();
    } catch (...) {
        try {
            gateway.StopQuiescenceMode();
        } catch (...) {
        }
        throw;
    }
    gateway.StopQuiescenceMode();
    return end;
}

void Log(const TDaliScanReport& report, const QString& text)
{
    if (report.Log)
        report.Log(text);
}

void LogInt(const TDaliScanReport& report, const QString& tag, int number)
{
    if (report.LogInt)
        report.LogInt(tag, number);
}

// The user's ESC, looked at once per address: lowered again when it ends the run.
bool TakeAbort()
{
    if (!AbortRequested)
        return false;
    AbortRequested = false;
    return true;
}

} // namespace

TDaliScanEnd QueryDaliLampStates(TDaliConverter& gateway, const TDaliScanReport& report)
{
    return InQuiescence(gateway, [&] {
        AbortRequested = false;
        TDaliScanEnd end;
        for (int a = 0; a < AddressCount; ++a) {
            ShowStatusText(QStringLiteral("Quering state of Dali lamp with address %1 (hit [ESC] to cancel)...").arg(a + 1),
                           Progress(a));
            TDaliLampStateRows rows;
            const int32_t status = gateway.ReadLampIdentification(a, &rows);
            if (report.AddRow)
                for (const TDaliLampStateRow& row : rows)
                    report.AddRow(row);
            // Only a lamp that answered is logged: no answer reads 0x8000, and a run the user
            // stopped inside the identification returns 0 with the flag still raised.
            if (status != DaliNoAnswer && !AbortRequested)
                LogInt(report, QStringLiteral("Read lamp state from short address"), a + 1);
            if (TakeAbort()) {
                end = {true, a};
                break;
            }
        }
        if (end.Aborted) {
            const QString text = QStringLiteral("Aborted query at address %1").arg(end.Address + 1);
            ShowStatusText(text, 0);
            Log(report, text);
        } else {
            ShowStatusText(QStringLiteral("Finished query of Dali lamp states!"), 1000);
        }
        return end;
    });
}

TDaliScanEnd SearchDaliLamps(TDaliConverter& gateway, const TDaliScanReport& report)
{
    return InQuiescence(gateway, [&] {
        AbortRequested = false;
        TDaliScanEnd end;
        for (int a = 0; a < AddressCount; ++a) {
            ShowStatusText(LoadResFormat(SQuerySlave, {LampWord, QString::number(a + 1)}), Progress(a));
            // A lamp of the project is not asked again, and costs no wait.
            if (gateway.LampAddressUsed(uint8_t(a)))
                continue;
            const int32_t status = gateway.ReadLampIdentification(a, nullptr);
            if (status != DaliNoAnswer && !AbortRequested) {
                LogInt(report, QStringLiteral("Found lamp with short address"), a + 1);
                // Below the lamp folder, which the older gateways do not have: their lamps hang
                // below the gateway itself, so node order stays list order either way.
                TDaliLamp* lamp = gateway.lamps->Add(gateway.LampParentNode(), uint8_t(a));
                ShowStatusText(
                    QStringLiteral("Reading setting of Dali lamp with short address %1 (hit [Esc] to cancel)...").arg(a + 1),
                    Progress(a));
                gateway.ReadLampSettings(gateway.lamps->IndexOf(lamp));
            }
            ProcessPendingMessages();
            if (TakeAbort()) {
                end = {true, a};
                break;
            }
            Sleep(DaliSearchPauseMs);
        }
        if (end.Aborted) {
            const QString text = LoadResFormat(SQueryAborted, {LampWord, QString::number(end.Address + 1)});
            ShowStatusText(text, 0);
            Log(report, text);
        } else {
            ShowStatusText(LoadResFormat(SQueryDone, {LampWord}), 1000);
        }
        return end;
    });
}
