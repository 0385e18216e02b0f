#include "mbus/ui/Mbuscommandframe.h"

#include "comm/ui/Pagehost.h"
#include "mbus/Mbusconverter.h"

#include <exception>

bool RunMBusCommand(TPageHost& host, const QString& logTag, TMBusCommandEnd end,
                    const std::function<void(TMBusConverter& gateway)>& operation)
{
    return RunDeviceCommand(host, logTag, [&](TDeviceCommandHost&, TBaseConverter& converter) {
        auto* gateway = dynamic_cast<TMBusConverter*>(&converter);
        if (!gateway)
            return;
        // Before the session closes the port: a gateway left in transparent mode would not
        // serve its map. Nothing to restart when the port never opened (a bad range text).
        struct TRestart {
            TMBusConverter& Gateway;
            bool Armed;
            ~TRestart()
            {
                if (!Armed || !Gateway.IsOpen())
                    return;
                try {
                    Gateway.Restart();
                } catch (const std::exception&) {
                    // The command's own failure, if any, is the one to show.
                }
            }
        } restart{*gateway, end == TMBusCommandEnd::RestartThenClose};
        operation(*gateway);
    });
}
