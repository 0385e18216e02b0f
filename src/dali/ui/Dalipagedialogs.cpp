// The DALI gateway page's commissioning commands: the four dialogs, made once with the page.
#include "dali/ui/Dalipage.h"

#include "comm/ui/Pagehost.h"
#include "dali/Daliconverter.h"
#include "dali/ui/Editdaligroups.h"
#include "dali/ui/Initdalilamps.h"
#include "dali/ui/Initdalilamps24.h"
#include "dali/ui/Reorderdalilamps.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/ui/Dialogs.h"

#include <QAction>

#include <type_traits>

namespace {

// The selected DALI gateway; the page shows only those.
TDaliConverter* SelectedGateway(TPageHost& host)
{
    auto* gateway = dynamic_cast<TDaliConverter*>(host.SelectedConverter());
    if (!gateway)
        throw Exception(QStringLiteral("No device selected!"));
    return gateway;
}

// Clears the status bar, hands the gateway over and shows the dialog modally; nothing follows.
// A dialog that works on the gateway while it is shown opens it first: when the gateway cannot
// be reached the error has been shown, the status bar is cleared of the connection text and the
// dialog does not open.
template <class TDialog> void ShowCommissioningDialog(TPageHost& host, TDialog& dialog)
{
    host.RunCommand([&] {
        host.ShowStatus(nullptr, QString(), 0);
        dialog.SetConverter(SelectedGateway(host));
        if constexpr (std::is_base_of_v<TDaliGatewayDialog, TDialog>) {
            if (!dialog.Activate()) {
                host.ShowStatus(nullptr, QString(), 0);
                return;
            }
            ExecDialog(dialog);
            dialog.Deactivate();
        } else {
            ExecDialog(dialog);
        }
    });
}

} // namespace

// No parent: they are windows centred on the screen, and widgets looked up by name in the main
// window must not find the dialogs' controls.
void TDaliPage::BuildCommissioningDialogs()
{
    const auto own = [this](auto* dialog) {
        CommissioningDialogs.emplace_back(dialog);
        return dialog;
    };
    winInitDaliLamp = own(new TwinInitDaliLamp);
    winReorderDaliLamps = own(new TwinReorderDaliLamps);
    winEditDaliGroups = own(new TwinEditDaliGroups(Host()));
    connect(actDaliLampInitNew, &QAction::triggered, this, [this] { actDaliLampInitNewExecute(); });
    connect(acReorderLamps, &QAction::triggered, this, [this] { acReorderLampsExecute(); });
    connect(acEditGroups, &QAction::triggered, this, [this] { acEditGroupsExecute(); });
    // The older build commissions lamps only: it has no 24-bit frames.
    if (Edition().HasDali2Devices) {
        winInitDaliLamp24 = own(new TwinInitDaliLamp24);
        connect(actDaliLampInit24New, &QAction::triggered, this, [this] { actDaliLampInit24NewExecute(); });
    }
}

void TDaliPage::actDaliLampInitNewExecute() { ShowCommissioningDialog(Host(), *winInitDaliLamp); }

void TDaliPage::actDaliLampInit24NewExecute()
{
    if (winInitDaliLamp24)
        ShowCommissioningDialog(Host(), *winInitDaliLamp24);
}

void TDaliPage::acReorderLampsExecute() { ShowCommissioningDialog(Host(), *winReorderDaliLamps); }

void TDaliPage::acEditGroupsExecute() { ShowCommissioningDialog(Host(), *winEditDaliGroups); }
