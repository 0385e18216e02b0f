/*
 * Runs the 2RI settings download through the shared DownloadSettings, supplying the SIO/ETH codes,
 * the status texts and the flags.
 */
#include "io/_2riconverter.h"

namespace {
constexpr int16_t SioEth[] = {90, 91};
}

void T2RIConverter::DownloadConfig()
{
    DownloadSettings({SioEth, "Starting download into 2RI converter...", 333,
                      "Doing download into 2RI converter...", true, false, -1, false,
                      "Successfully finsihed download into 2RI module!",
                      "Cannot download config into 2RI module!"});
}
