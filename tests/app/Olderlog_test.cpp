// Two differences of the older build found beside its own pages: the log line's stamp in the
// system's short date and long time format, and a pasted converter's identification, which only
// the M-Bus gateways copy there.

#include "app/Logging.h"
#include "app/Project.h"
#include "comm/Baseconverter.h"
#include "platform/Edition.h"
#include "support/FakeGateway.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(OlderLog, StampInTheSystemsShortDateAndLongTime)
{
    const QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 9));
    {
        // Kept in a block of its own so that the current edition has ended before the older one is
        // set.
        TScopedEdition current(Edition2025());
        EXPECT_EQ(TLogging::FormatLine(when, 2, "x"), "14:05:09 07.03.2026 {device 2} - x");
    }
    TScopedEdition older(Edition2020());
    // The expected stamp is built from the same system locale, so the test holds whatever the
    // regional settings of the machine are.
    const QLocale system = QLocale::system();
    const QString stamp = system.toString(when.date(), system.dateFormat(QLocale::ShortFormat)) + ' ' +
                          system.toString(when.time(), system.timeFormat(QLocale::LongFormat));
    EXPECT_EQ(TLogging::FormatLine(when, TLogging::MainEntry, "Opening log"), stamp + " {main} - Opening log");
    // Device 0 is a real position and must not read as the main entry. The line feed becomes a
    // blank, so one entry stays one line.
    EXPECT_EQ(TLogging::FormatLine(when, 0, "a\nb"), stamp + " {device 0} - a b");
}

TEST(OlderAssign, OnlyTheMBusGatewaysCopyTheIdentificationInTheOlderBuild)
{
    struct TCase {
        int TypeCode;
        bool OlderCopies;
    };
    // Codes 0 and 62 are M-Bus gateways, serial and Ethernet; 2, 6 and 12 are a DALI, a DMX and a
    // 2RI model.
    const TCase cases[] = {{0, true}, {62, true}, {2, false}, {6, false}, {12, false}};
    for (const bool older : {true, false}) {
        TScopedEdition edition(older ? Edition2020() : Edition2025());
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::Message() << (older ? "older " : "current ") << c.TypeCode);
            TProjectTree tree;
            TBaseConverter* source = tree.AddDevice(c.TypeCode);
            TBaseConverter* pattern = tree.AddDevice(c.TypeCode);
            // The source identified by its device.
            TFakeGateway gateway;
            gateway.Unit().SetModel(c.TypeCode, 0x1203);
            gateway.Attach(*source);
            // The qualified name calls the base class's Open directly, past any override in the
            // model's class, so all five models identify themselves in the same way.
            source->TBaseConverter::Open(true);
            source->Close();
            ASSERT_TRUE(source->IsIdentified());
            const QString version = source->GetVersion();
            pattern->Assign(*source);
            // The current build copies for each model, so the table's column counts in the older
            // pass only.
            const bool copies = older ? c.OlderCopies : true;
            EXPECT_EQ(pattern->IsIdentified(), copies);
            EXPECT_EQ(pattern->GetVersion(), copies ? version : QString("????"));
            EXPECT_EQ(pattern->GetIdentification() == source->GetIdentification(), copies);
        }
    }
}
