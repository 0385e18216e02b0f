/*
 * Both helpers look up their callback in one shared object at each call, so rebinding takes effect
 * immediately.
 */
#include "comm/Uipulse.h"

TUiPulse& UiPulse()
{
    static TUiPulse pulse;
    return pulse;
}

void ProcessPendingMessages()
{
    if (UiPulse().ProcessMessages)
        UiPulse().ProcessMessages();
}

void ShowStatusText(const QString& text, int progress)
{
    if (UiPulse().ShowStatus)
        UiPulse().ShowStatus(text, progress);
}
