// The gateway list pages: one live-value pass of a full KNX list (150 entries) and of a full
// EnOcean list (100 entries) against the fake gateway over MB/TCP and a pty, beside the floor of
// one request per entry (the Modbus benchmark's per-request floor); then the fill of a full list
// and its register sort with the page shown on the offscreen platform.

#include "Fakelinks.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/ui/Knxpages.h"
#include "platform/ui/Dialogs.h"
#include "support/RecordingPageHost.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Median and best of a number of runs, in ms.
double Measure(const char* what, int runs, const std::function<void()>& op, const std::function<void()>& prepare = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer clock;
        clock.start();
        op();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-46s %4d runs  median %9.2f ms  best %9.2f ms\n", what, runs, times[times.size() / 2], times.front());
    return times[times.size() / 2];
}

template <class TConverter, class TPage>
void RefreshPass(const TLinkRow& link, int16_t typeCode, const char* name, const std::function<void(TPage&)>& refresh)
{
    TFakeGateway gateway(link.Link);
    gateway.Unit().SetModel(typeCode);
    TConverter converter(typeCode);
    gateway.Attach(converter);
    for (int i = 0; i < TConverter::MaxEntries(); ++i)
        converter.InitEntry(i);
    TRecordingPageHost host;
    host.Selected = &converter;
    TPage page(host, nullptr);
    host.Shown = &page;
    page.Fill();
    char what[96];
    std::snprintf(what, sizeof what, "%s %d entries, %s", name, TConverter::MaxEntries(), link.Name);
    const double median = Measure(what, 5, [&] { refresh(page); });
    const double floor = double(TConverter::MaxEntries()) * link.FloorMs;
    std::printf("%-46s floor %9.0f ms  ratio %.2f\n", "", floor, median / floor);
}

// The sorts ask first; the benchmark answers Yes.
class TAnswerYes {
public:
    TAnswerYes()
    {
        Previous = SetMessageBoxHook([](QWidget*, const TMessageBoxRequest&) { return TMsgResult::Yes; });
    }
    ~TAnswerYes() { SetMessageBoxHook(Previous); }

private:
    TMessageBoxHook Previous;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    for (const TLinkRow& link : Links) {
        RefreshPass<TKNXConverter, TKNXPage>(link, 111, "KNX refresh pass", [](TKNXPage& page) { page.RefreshKNXValues(); });
        RefreshPass<TENOCEANConverter, TENOCEANPage>(link, 113, "EnOcean refresh pass",
                                                     [](TENOCEANPage& page) { page.RefreshENOCEANValues(); });
    }

    // Fill and register sort of full lists, registers descending (the sort's worst case).
    TRecordingPageHost host;
    TKNXConverter knx(111);
    TENOCEANConverter enocean(113);
    for (int i = 0; i < TKNXConverter::MaxEntries(); ++i)
        knx.InitEntry(i);
    for (int i = 0; i < TENOCEANConverter::MaxEntries(); ++i)
        enocean.InitEntry(i);
    const auto descending = [&] {
        for (int i = 0; i < knx.EntryCount; ++i)
            knx.Entries[size_t(i)].MODBUSRegister = knx.EntryCount - i;
        for (int i = 0; i < enocean.EntryCount; ++i)
            enocean.Entries[size_t(i)].MODBUSRegister = uint16_t(enocean.EntryCount - i);
    };
    TAnswerYes yes;
    {
        TKNXPage page(host, nullptr);
        host.Selected = &knx;
        host.Shown = &page;
        page.resize(1280, 860);
        page.show();
        Measure("KNX fill 150 rows + repaint", 50, [&] {
            page.Fill();
            page.repaint();
        });
        Measure("KNX register sort 150 rows + repaint", 20, [&] {
            page.SortKNXMODBUSregisterClick();
            page.repaint();
        }, [&] { descending(); page.Fill(); });
    }
    {
        TENOCEANPage page(host, nullptr);
        host.Selected = &enocean;
        host.Shown = &page;
        page.resize(1280, 860);
        page.show();
        Measure("EnOcean fill 100 rows + repaint", 50, [&] {
            page.Fill();
            page.repaint();
        });
        Measure("EnOcean register sort 100 rows + repaint", 20, [&] {
            page.SortENOCEANMODBUSregisterClick();
            page.repaint();
        }, [&] { descending(); page.Fill(); });
    }
    return 0;
}
