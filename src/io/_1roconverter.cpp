/*
 * Downloads 1RO settings through the shared DownloadSettings, with the common downloading text and
 * no second status text.
 */
#include "io/_1roconverter.h"

#include "catalogue/Reconst.h"

namespace {
constexpr int16_t SioEth[] = {94, 95};
}

void T1ROConverter::DownloadConfig()
{
    DownloadSettings({SioEth, SDownloading.Text, 800, nullptr, false, false, -1, false,
                      "Successfully finsihed download into 1RO module!",
                      "Cannot download config into 1RO module!"});
}
