#pragma once

// A DALI-2 (or older) gateway on the fake gateway with a simulated DALI line, shown in a small
// project tree (converter node with its lamp and device folders), for the commissioning dialogs'
// tests: fixed local time, the trace file in a fresh folder, scripted boxes, a recording
// application log, and unanswered queries that end their answer poll at once.

#include <gtest/gtest.h>

#include "comm/Logsink.h"
#include "comm/Projectitem.h"
#include "comm/ui/Useraction.h"
#include "dali/Daliconverter.h"
#include "dali/Dalifamily.h"
#include "comm/Trace.h"
#include "platform/Localtime.h"
#include "support/DaliAnswerWait.h"
#include "support/DaliBus.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/PlainNode.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace dalitest {

using TFrames = std::vector<TDaliBus::TFrame>;
inline TDaliBus::TFrame F(uint32_t value, int bits = 16) { return {bits, value}; }

// A node that keeps its children: enough of the project tree for the lists' nodes.
using TTestNode = TPlainNode;

inline const QDateTime Now(QDate(2026, 3, 7), QTime(9, 5, 3, 15));
inline const QString Stamp = QStringLiteral("09:05:03 07.03.2026");

// The line with its gateway; typeCode 127/128 keep lamps and devices in folders, 2 and 3 below
// the gateway's node.
class TDaliLineFixture {
public:
    explicit TDaliLineFixture(int typeCode = 128)
        : Time([] { return Now; }), Bus(Gateway.Unit().AddBehaviour<TDaliBus>()),
          Root(QStringLiteral("Project"), nullptr, TItemKind::None), Converter(int16_t(typeCode))
    {
        Gateway.Unit().AddBehaviour<TDaliSkipAnswerWait>(&Clock);
        Previous = QDir::currentPath();
        QDir::setCurrent(Dir.path());
        Gateway.Unit().SetModelAddressingItself(typeCode, 0x5000);
        Gateway.Attach(Converter);
        Converter.SetFrameTimeout(200);
        Bus.ReplyNoDali2Devices();
        Converter.ShowUnder(Root);
        if (Converter.HasDali2()) {
            Node()->AddChild(QStringLiteral("DALI 1.0 lamps"), nullptr, TItemKind::DaliLampsFolder);
            Node()->AddChild(QStringLiteral("DALI 2.0 devices"), nullptr, TItemKind::DaliDevicesFolder);
        }
        PreviousLog = ApplicationLog();
        SetApplicationLog(&Log);
        UserActionActive = false;
    }
    ~TDaliLineFixture()
    {
        SetApplicationLog(PreviousLog);
        Converter.UnlinkTreeNodes();
        UserActionActive = false;
        QDir::setCurrent(Previous);
    }
    TTestNode* Node() const { return static_cast<TTestNode*>(Root.Children.at(0).get()); }

    // The texts of the DALI trace lines (after the time fields), in order.
    static QStringList TraceTexts()
    {
        QFile file(TraceFileName(DaliTraceModule, QDate::currentDate()));
        QStringList texts;
        if (!file.open(QIODevice::ReadOnly))
            return texts;
        static const QRegularExpression fields(QStringLiteral("^.*?:\\d+[.,]\\d{3}:\\d+[.,]\\d{3}:(.*)$"));
        for (const QByteArray& line : file.readAll().split('\n')) {
            const auto match = fields.match(QString::fromLatin1(line).trimmed());
            if (match.hasMatch())
                texts << match.captured(1);
        }
        return texts;
    }
    static void ClearTrace() { QFile::remove(TraceFileName(DaliTraceModule, QDate::currentDate())); }
    // How often the frame went over the line.
    int Count(uint32_t frame, int bits = 16) const
    {
        int n = 0;
        for (const auto& f : Bus.Frames())
            n += f.Bits == bits && f.Value == frame;
        return n;
    }
    int CountIf(const std::function<bool(const TDaliBus::TFrame&)>& match) const
    {
        int n = 0;
        for (const auto& f : Bus.Frames())
            n += match(f);
        return n;
    }

    QTemporaryDir Dir;
    QString Previous;
    TFakeClock Clock;
    TScopedLocalTime Time;
    TScriptedDialogs Dialogs;
    TFakeGateway Gateway;
    TDaliBus& Bus;
    TTestNode Root;  // outlives the converter, whose objects clear their nodes when they go
    TDaliConverter Converter;
    TRecordingPageLog Log;
    TLogSink* PreviousLog = nullptr;
};

// A commissioning dialog on the line, given the gateway and shown for the test's life.
template <class TDialog> class TCommissioningDialogFixture : public ::testing::Test, public TDaliLineFixture {
protected:
    explicit TCommissioningDialogFixture(int typeCode = 128) : TDaliLineFixture(typeCode)
    {
        Dialog.SetConverter(&Converter);
        Dialog.show();
    }
    ~TCommissioningDialogFixture() override { Dialog.hide(); }

    // Ticks while the machine runs on its own; stops when it waits for the installer or ended.
    void Run(int limit = 400)
    {
        for (int i = 0; i < limit && Dialog.Running() && Dialog.UpdateTimer->isActive(); ++i)
            Dialog.UpdateTimerTimer();
    }

    TDialog Dialog;
};

} // namespace dalitest
