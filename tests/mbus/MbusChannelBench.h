#pragma once

// A converter of either M-Bus group opened on the gateway model with its simulated bus, the
// clock seam installed (each message pump stands for 5 ms), status texts and trace lines kept.

#include "comm/Commflags.h"
#include "comm/Trace.h"
#include "comm/Uipulse.h"
#include "mbus/Mbusconverter.h"
#include "mbus/Mbusfamily.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/MbusGateway.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>
#include <vector>

struct TChannelBench {
    explicit TChannelBench(int typeCode, uint8_t speedCode = 4) : Converter(typeCode)
    {
        Previous = QDir::currentPath();
        QDir::setCurrent(TraceDir.path());
        Gateway.Unit().SetModel(typeCode, 0x4108);
        Model = &Gateway.Unit().AddBehaviour<TMBusGatewayModel>(TMBusConverter::IsNewerGroup(typeCode),
                                                                 Converter.MaxMeters());
        Gateway.Attach(Converter);
        // The newer gateways poll their answer without sleeping: each pump stands for a moment.
        SavedPulse = UiPulse();
        UiPulse().ProcessMessages = [this] { Clock.Advance(5); };
        Converter.Open(true);
        Converter.MBusBaudCode = speedCode;
        Converter.OnStatus = [this](TBaseConverter*, const QString& text, int progress) {
            Statuses.push_back({text, progress});
        };
    }
    ~TChannelBench()
    {
        Converter.Close();
        UiPulse() = SavedPulse;
        AbortRequested = false;
        QDir::setCurrent(Previous);
    }
    bool Newer() const { return Converter.IsNewerGroup(); }
    // A longer moment per message pump: fewer polls where a wait runs to its end.
    void SetPumpStep(int milliseconds)
    {
        UiPulse().ProcessMessages = [this, milliseconds] { Clock.Advance(milliseconds); };
    }
    // The trace texts that start with one of the words, in order.
    QStringList Traced(const QStringList& starts) const
    {
        QFile file(TraceFileName(MBusTraceModule, QDate::currentDate()));
        QStringList texts;
        if (!file.open(QIODevice::ReadOnly))
            return texts;
        for (const QByteArray& line : file.readAll().split('\n'))
            for (const QString& start : starts)
                if (const auto at = QString::fromLatin1(line).indexOf(start); at >= 0) {
                    texts << QString::fromLatin1(line).mid(at).trimmed();
                    break;
                }
        return texts;
    }
    // Steps the secondary search to its end (at most steps steps); the identification patterns
    // selected, each once in order.
    QStringList SearchPatterns(int steps = 5000)
    {
        Converter.StartSecondarySearch();
        for (int step = 0; step < steps; ++step) {
            const int state = Converter.SecondarySearchStep();
            if (state == 8999)
                Converter.ContinueSecondarySearch();
            if (state == 9999)
                break;
        }
        return SelectedPatterns();
    }
    QStringList SelectedPatterns() const
    {
        QStringList patterns;
        for (const auto& f : Model->Frames()) {
            if (f.size() != 17)
                continue;
            const uint32_t id = uint32_t(f[7] | (f[8] << 8) | (f[9] << 16) | (uint32_t(f[10]) << 24));
            const QString text = QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')).toUpper();
            if (patterns.isEmpty() || patterns.last() != text)
                patterns << text;
        }
        return patterns;
    }
    std::vector<uint8_t> ControlFields() const
    {
        std::vector<uint8_t> fields;
        for (const auto& f : Model->Frames())
            fields.push_back(f.size() == 5 ? f[1] : f.at(4));
        return fields;
    }

    QTemporaryDir TraceDir;
    QString Previous;
    TFakeClock Clock;
    TUiPulse SavedPulse;
    TFakeGateway Gateway;
    TMBusConverter Converter;
    TMBusGatewayModel* Model = nullptr;
    std::vector<std::pair<QString, int>> Statuses;
};
