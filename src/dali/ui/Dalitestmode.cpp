// The DALI gateway page in test mode: the DALI-2 gateways' refresh of the tab shown (lamp
// states, DALI-2 instances).
#include "dali/ui/Dalipage.h"

#include "comm/Devicesession.h"
#include "comm/ui/Useraction.h"
#include "dali/Daliconverter.h"
#include "dali/Dalipagedata.h"
#include "dali/ui/Dalistatelist.h"

#include <QTabWidget>
#include <QTreeWidget>

// Offers a refresh step for a DALI-2 gateway and an empty list for other converters, which the
// cast or HasDali2 rules out.
QList<TConverterFamilyPage::TRefreshStep> TDaliPage::RefreshSteps(const TBaseConverter& converter)
{
    const auto* dali = dynamic_cast<const TDaliConverter*>(&converter);
    if (!dali || !dali->HasDali2())
        return {};
    return {{"ShowDali2DeviceState", [this] { ShowDali2DeviceState(); }}};
}

// Reads just what the visible tab shows, to keep the traffic of a tick small.
void TDaliPage::ShowDali2DeviceState()
{
    // A command of the page holds the gateway (its message pump let the tick in).
    if (UserActionActive || CommandDepth > 0)
        return;
    auto* gateway = dynamic_cast<TDaliConverter*>(Host().SelectedConverter());
    if (!gateway)
        return;
    QWidget* tab = PageDALITest->currentWidget();
    // Outside the try block, so the session is also closed after a failed read, which is reported
    // as a status text instead of an exception.
    TDeviceSession session(*gateway);
    try {
        // This tab has no list to fill here; the gateway is merely opened, which still reports a
        // failing connection.
        if (tab == tabDALIGeneral) {
            gateway->Open(false);
        } else if (tab == TabDALILampStatus) {
            gateway->Open(false);
            ShowLampStates(*gateway, ReadDaliLampStates(*gateway));
        } else if (tab == TabDALI20AFStatus) {
            gateway->Open(false);
            ShowInstances(*gateway, ReadDaliInstanceWords(*gateway));
        }
    } catch (const std::exception&) {
        gateway->DoStatus(QStringLiteral("Error in communication with DALI gateway"), 1000);
    }
    session.Close();
    UserActionActive = false;
}

void TDaliPage::ShowLampStates(TDaliConverter& gateway, const TDaliLampStates& states)
{
    // Holds back repainting while the rows are rebuilt, so the list does not flicker.
    DaliLampStateList->setUpdatesEnabled(false);
    DaliLampStateList->clear();
    // s counts from 0 as the gateway does, the caption from 1: s = 0 becomes row "1".
    for (int s = 0; s < 64; ++s)
        AddDaliStateRow(DaliLampStateList, {QString::number(s + 1), gateway.LampAddressUsed(uint8_t(s)),
                                            DaliLampStateTexts(s, states.Levels[size_t(s)], states.States[size_t(s)])});
    DaliLampStateList->setUpdatesEnabled(true);
}

void TDaliPage::ShowInstances(TDaliConverter& gateway, const TDaliInstanceWords& words)
{
    const QStringList devices =
        gateway.catalogue ? gateway.catalogue->ComboItems() : QStringList{QStringLiteral("Unknown device")};
    lvD20Instances->setUpdatesEnabled(false);
    lvD20Instances->clear();
    for (int n = 0; n < 8; ++n) {
        // The device number is passed from 1. The result is -1 for "N/A" or an index into the
        // device names; an index past their end gives "Unknown device".
        const int32_t slot = gateway.D20DeviceCfg(n + 1);
        const QString name = slot == -1 ? QStringLiteral("N/A")
                             : slot < devices.size() ? devices[slot]
                                                     : QStringLiteral("Unknown device");
        auto* item = new QTreeWidgetItem(lvD20Instances);
        item->setText(0, QString::number(n + 1));
        const QStringList texts = DaliInstanceTexts(words, n, name);
        // Column 0 holds the number, so text c goes to column c + 1.
        for (int c = 0; c < texts.size(); ++c)
            item->setText(c + 1, texts[c]);
    }
    lvD20Instances->setUpdatesEnabled(true);
}
