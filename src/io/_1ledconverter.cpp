/*
 * Hands the shared DownloadSettings what a 1LED download needs: the two SIO/ETH codes, the status
 * texts and this module's flags.
 */
#include "io/_1ledconverter.h"

namespace {
constexpr int16_t SioEth[] = {106, 107};
}

void T1LEDConverter::DownloadConfig()
{
    DownloadSettings({SioEth, "Starting download into 1LED converter...", 333,
                      "Doing download into 1LED converter...", true, true, -1, false,
                      "Successfully finished download into 1LED module!",
                      "Cannot download config into 1LED module!"});
}
