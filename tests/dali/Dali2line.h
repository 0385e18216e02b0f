#pragma once

// A DALI-2 gateway (firmware 5.0.0, an empty device-type table) on a fake gateway with its
// simulated DALI line, its statuses recorded, in a fresh current folder for the trace files.

#include "dali/Daliconverter.h"
#include "support/DaliBus.h"
#include "support/FakeGateway.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>
#include <vector>

struct TDali2Line {
    QTemporaryDir Dir;
    QString Previous = QDir::currentPath();
    TFakeGateway Gateway;
    TDaliBus& Bus;
    TDaliConverter Converter;
    std::vector<std::pair<QString, int>> Statuses;
    // The gateway's catalogue: empty until a test adds entries (AddEntry).
    std::shared_ptr<TDali20DevicesData> Catalogue = std::make_shared<TDali20DevicesData>(TDaliConverter::CatalogueCapacity);

    explicit TDali2Line(TFakeLink link = TFakeLink::ModbusTcp, int typeCode = 127)
        : Gateway(link), Bus(Gateway.Unit().AddBehaviour<TDaliBus>()), Converter(int16_t(typeCode))
    {
        QDir::setCurrent(Dir.path());
        Gateway.Unit().SetModelAddressingItself(typeCode, 0x5000);
        Gateway.Attach(Converter);
        Converter.SetFrameTimeout(200);
        Bus.ClearDeviceTypeTable();
        Converter.OnStatus = [this](TBaseConverter*, const QString& text, int progress) {
            Statuses.emplace_back(text, progress);
        };
        Converter.catalogue = Catalogue;
    }
    ~TDali2Line() { QDir::setCurrent(Previous); }

    std::vector<int> Progress(const QString& text) const
    {
        std::vector<int> values;
        for (const auto& [t, p] : Statuses)
            if (t == text)
                values.push_back(p);
        return values;
    }
    std::pair<QString, int> LastStatus() const { return Statuses.empty() ? std::pair<QString, int>{} : Statuses.back(); }
    // The catalogue entry with the key and parameter texts.
    TDali20DeviceData* AddEntry(int32_t key, const QStringList& parameters)
    {
        TDali20DeviceData* entry = Catalogue->Add(key, "Maker", "Sensor", "1", "2", "1.0", "I", int(parameters.size()));
        for (int i = 0; i < parameters.size(); ++i)
            TDali20DevicesData::SetParameter(entry, i, parameters[i]);
        return entry;
    }
};
