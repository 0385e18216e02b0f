#pragma once

// A module for the IO page tests put on the fake gateway as the host's selected converter, its
// closing status lines (progress 1000) kept.

#include "comm/ui/Registerlist.h"
#include "comm/ui/Useraction.h"
#include "io/Bigioconverter.h"
#include "io/ui/Bigiopage.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"

#include <QAction>
#include <QStringList>

#include <memory>
#include <vector>

inline void AttachSelectedModule(TFakeGateway& gateway, TBaseConverter& module, int typeCode, TRecordingPageHost& host,
                                 QStringList& status)
{
    gateway.Unit().SetModel(typeCode);
    gateway.Attach(module);
    module.OnStatus = [&status](TBaseConverter*, const QString& text, int progress) {
        if (progress == 1000)
            status << text;
    };
    host.Selected = &module;
}

// A module page on a host that shows the error box, its module on the fake gateway; status lines
// at 1000 recorded; the page filled, no action flag raised.
template <class TPage, class TModule> struct TModulePageBench {
    explicit TModulePageBench(int typeCode, TFakeLink link = TFakeLink::ModbusTcp) : Gateway(link), Module(int16_t(typeCode))
    {
        AttachSelectedModule(Gateway, Module, typeCode, Host, Status);
        Page = std::make_unique<TPage>(Host, nullptr);
        Host.Shown = Page.get();
        Page->Fill();
        UserActionActive = false;
    }
    ~TModulePageBench() { UserActionActive = false; }
    TRegisterList& List() { return Page->List(); }
    QStringList Values()
    {
        QStringList values;
        for (int i = 0; i < List().RowCount(); ++i)
            values << List().Value(i);
        return values;
    }
    void Trigger(const char* action) { Page->template findChild<QAction*>(QLatin1String(action))->trigger(); }
    // The function codes of the requests the gateway received, in order.
    std::vector<int> FunctionCodes()
    {
        std::vector<int> codes;
        for (const auto& frame : Gateway.Requests())
            if (frame.size() > 7)
                codes.push_back(Gateway.Link() == TFakeLink::ModbusTcp ? frame[7] : frame[1]);
        return codes;
    }

    TFakeClock Clock;
    TFakeGateway Gateway;
    TModule Module;
    TErrorBoxPageHost Host;
    std::unique_ptr<TPage> Page;
    QStringList Status;
};

// A BIG IO module of the model given on the fake gateway (Modbus TCP) under the fake clock, its
// page filled on a host that records errors instead of showing them.
struct TBigIOPageOnGateway {
    explicit TBigIOPageOnGateway(int typeCode) : Gateway(TFakeLink::ModbusTcp), Module(int16_t(typeCode)), Page(Host, nullptr)
    {
        Gateway.Unit().SetModel(typeCode);
        Gateway.Attach(Module);
        Host.Selected = &Module;
        Host.Shown = &Page;
        Page.Fill();
    }

    TFakeClock Clock;
    TFakeGateway Gateway;
    TBIGIOConverter Module;
    TRecordingPageHost Host;
    TBIGIOPage Page;
};
