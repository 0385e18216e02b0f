#include "app/Mainflags.h"

bool AbortRequested = false;

TCommandLine ParseCommandLine(const QStringList& arguments, bool ethRegsSwitch)
{
    TCommandLine result;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString word = arguments.at(i).toUpper();
        if (word == QLatin1String("FAST")) {
            result.TestBenchInterval = FastTestBenchIntervalMs;
        } else if (ethRegsSwitch && word == QLatin1String("ETH_REGS")) {
            // A request must carry at least one register and no more than a frame holds; any
            // other value would make every read of the newer M-Bus gateways fail.
            bool ok = false;
            const int value = i + 1 < arguments.size() ? arguments.at(i + 1).toInt(&ok, 10) : 0;
            result.EthRegs = ok && value >= 1 && value <= MaxRegistersPerRequest ? value
                                                                               : DefaultEthRegsPerRequest;
            ++i;
        }
    }
    return result;
}
