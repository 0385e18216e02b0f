// One test-mode refresh of the SLIM IO page for every SLIM IO family against the fake gateway,
// over Modbus TCP and RTU on a pty pair, set against its floor: the requests it sends (the open's
// included) times the fixed sleeps and idle waits of one request (the Modbus benchmark's floor).
// Then the build of the 523-row DMX list and its showing again.

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

#include "catalogue/Modelcatalogue.h"
#include "Fakelinks.h"
#include "comm/ui/Registerlist.h"
#include "comm/ui/Useraction.h"
#include "io/_1roconverter.h"
#include "io/_slimioconverter.h"
#include "io/ui/Slimiopage.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"

namespace {

constexpr int Rounds = 5;

struct TFamilyRow {
    int TypeCode;
    const char* Name;
};
constexpr TFamilyRow Families[] = {{94, "1RO"},  {96, "2RO/2SSR"}, {133, "4DO"}, {100, "4AIU"}, {102, "4AOU"},
                                   {104, "2AIU2AOU"}, {129, "1S0"}, {131, "2S0"}, {109, "DMX"}};

std::unique_ptr<TIOModuleConverter> MakeModule(int typeCode)
{
    if (ModelCatalogue::Entry(typeCode).Class == TModelClass::OneRO)
        return std::make_unique<T1ROConverter>(int16_t(typeCode));
    return std::make_unique<TSLIMIOConverter>(int16_t(typeCode));
}

double Ms(const QElapsedTimer& clock, int rounds) { return double(clock.nsecsElapsed()) / 1e6 / rounds; }

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("%d rounds each; time per refresh\n", Rounds);
    std::printf("%-8s %-9s %8s %12s %10s %12s\n", "link", "family", "requests", "refresh", "floor", "over floor");
    for (const TLinkRow& link : Links) {
        for (const TFamilyRow& family : Families) {
            TFakeGateway gateway(link.Link);
            gateway.Unit().SetModel(family.TypeCode);
            std::unique_ptr<TIOModuleConverter> module = MakeModule(family.TypeCode);
            gateway.Attach(*module);
            QStringList failures;
            module->OnStatus = [&](TBaseConverter*, const QString& text, int progress) {
                if (progress == 1000)
                    failures << text;
            };
            TRecordingPageHost host;
            host.Selected = module.get();
            TSLIMIOPage page(host, nullptr);
            host.Shown = &page;
            page.Fill();
            page.RefreshValues(*module); // warm-up: the first connect
            gateway.ClearRequests();
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < Rounds; ++i)
                page.RefreshValues(*module);
            const double ms = Ms(clock, Rounds);
            const int requests = int(gateway.RequestCount()) / Rounds;
            const int floor = requests * link.FloorMs;
            std::printf("%-8s %-9s %8d %9.1f ms %7d ms %9.1f ms%s\n", link.Name, family.Name, requests, ms, floor,
                        ms - floor, failures.isEmpty() ? "" : "  (failed)");
        }
    }

    TRecordingPageHost host;
    TSLIMIOConverter dmx(109);
    host.Selected = &dmx;
    TSLIMIOPage page(host, nullptr);
    host.Shown = &page;
    page.resize(1100, 700);
    page.show();
    QElapsedTimer clock;
    clock.start();
    page.Fill();
    QApplication::processEvents();
    const double first = Ms(clock, 1);
    clock.restart();
    for (int i = 0; i < Rounds; ++i) {
        page.Fill();
        QApplication::processEvents();
    }
    std::printf("DMX list of %d rows: build %.2f ms, showing again %.2f ms\n", page.List().RowCount(), first,
                Ms(clock, Rounds));
    return 0;
}
