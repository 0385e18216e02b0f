#pragma once

// A converter of the ASCII-configured gateways attached and open to the simulated gateway at
// unit 1, which also answers as unit 5 (the address the tests download); progress and texts
// recorded; the program's sleeps skipped. Helpers for the trace files and the Modbus writes.

#include "comm/Trace.h"
#include "platform/Exception.h"
#include "support/FakeAsciiGateway.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

using TLines = std::vector<std::string>;

inline TLines JoinLines(TLines head, const TLines& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A step of the dialogue scripted to answer wrongly (or not at all) and the text that must end it.
struct TScriptedFailure {
    const char* Command;
    std::optional<std::string> Reply;
    const char* Text;
};

// OP must fail, with exactly TEXT.
template <class TOp> void ExpectFailureText(TOp&& op, const char* text)
{
    try {
        op();
        ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
        EXPECT_EQ(ExceptionText(e).toStdString(), text);
    }
}

class TCommaLocale {
public:
    TCommaLocale() : Saved(QLocale()) { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~TCommaLocale() { QLocale::setDefault(Saved); }
private:
    QLocale Saved;
};

template <class TConverter> struct TAsciiBench {
    TAsciiBench(TFakeLink link, TAsciiFamily family, int16_t typeCode, const std::string& version, const char* title)
        : Gateway(link), Sim(Gateway.Unit().AddBehaviour<TFakeAsciiGateway>(family)), Converter(typeCode)
    {
        Gateway.Unit(5).AddBehaviour<TFakeAsciiGateway>(Sim);
        Sim.Data().Version = version;
        // These devices take a new Modbus address when they restart.
        Sim.Data().AddressAtRestart = true;
        Gateway.Unit().SetModel(typeCode);
        Gateway.Unit(5).SetModel(typeCode);
        Gateway.Attach(Converter);
        Converter.SetTitle(QString::fromLatin1(title));
        // Silent steps are part of the cases: their wait for a reply stays short.
        Converter.SetFrameTimeout(300);
        Converter.OnStatus = [this](TBaseConverter*, const QString& text, int progress) {
            Progress.push_back(progress);
            Texts.push_back(text);
        };
        Open = Converter.Open(false);
        Progress.clear();
        Texts.clear();
    }
    ~TAsciiBench() { Converter.Close(); }

    // The device has taken every line sent so far: a Modbus request behind them got its answer.
    void Settle() { Converter.ReadHoldingRegisters(0, 1); }

    TFakeClock Clock;
    TFakeGateway Gateway;
    TFakeAsciiGateway& Sim;
    TConverter Converter;
    std::vector<int> Progress;
    QStringList Texts;
    bool Open = false;
};

// Runs in a fresh current directory, where the trace files are written.
class TTraceDirectory {
public:
    TTraceDirectory() : Previous(QDir::currentPath()) { QDir::setCurrent(Dir.path()); }
    ~TTraceDirectory() { QDir::setCurrent(Previous); }

    // The texts of today's trace lines of a module (after the time fields), in order.
    static QStringList Texts(TTraceModule module)
    {
        QFile file(TraceFileName(module, QDate::currentDate()));
        QStringList texts;
        if (!file.open(QIODevice::ReadOnly))
            return texts;
        static const QRegularExpression fields(QStringLiteral("^.*?:\\d+[.,]\\d{3}:\\d+[.,]\\d{3}:(.*)$"));
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& line : lines) {
            if (line.isEmpty())
                continue;
            QString text = QString::fromLatin1(line);
            if (text.endsWith(QLatin1Char('\r')))
                text.chop(1);
            const auto m = fields.match(text);
            texts << (m.hasMatch() ? m.captured(1) : QStringLiteral("?") + text);
        }
        return texts;
    }

private:
    QTemporaryDir Dir;
    QString Previous;
};

// A device that takes no writes while deaf.
class TDeafToWrites : public TFakeDeviceBehaviour {
public:
    bool Answers(TFakeDevice&, const TFakeRequest& request) override
    {
        return !(Deaf && (request.Function == 6 || request.Function == 16));
    }
    std::atomic<bool> Deaf{true};
};

// The Modbus function codes of the write requests the gateway received, in order.
inline std::vector<int> WriteFunctions(const TFakeGateway& gateway)
{
    std::vector<int> functions;
    const size_t at = gateway.Link() == TFakeLink::ModbusTcp ? 7 : 1;
    for (const std::vector<uint8_t>& frame : gateway.Requests())
        if (frame.size() > at && (frame[at] == 6 || frame[at] == 16) && !(frame[0] == '#'))
            functions.push_back(frame[at]);
    return functions;
}
