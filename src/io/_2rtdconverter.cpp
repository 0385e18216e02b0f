#include "io/_2rtdconverter.h"

namespace {
constexpr int16_t SioEth[] = {88, 89};
}

void T2RTDConverter::DownloadConfig()
{
    // Firmware 0x1000 of the older 2RTD modules takes the address only.
    DownloadSettings({SioEth, "Starting download into 2RTD converter...", 333,
                      "Doing download into 2RTD converter...", true, true, 0x1000, true,
                      "Successfully finsihed download into 2RTD module!",
                      "Cannot download config into 2RTD module!"});
}
