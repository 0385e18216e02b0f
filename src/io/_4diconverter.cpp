/*
 * Runs the 4DI settings download by passing the module's SIO/ETH codes, its status texts and flags
 * to the shared DownloadSettings.
 */
#include "io/_4diconverter.h"

namespace {
constexpr int16_t SioEth[] = {92, 93};
}

void T4DIConverter::DownloadConfig()
{
    DownloadSettings({SioEth, "Starting download into 4DI converter...", 333,
                      "Doing download into 4DI converter...", true, true, -1, false,
                      "Successfully finsihed download into 4DI module!",
                      "Cannot download config into 4DI module!"});
}
