#pragma once

// A module for the IO page tests put on the fake gateway as the host's selected converter, its
// closing status lines (progress 1000) kept.

#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"

#include <QStringList>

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
