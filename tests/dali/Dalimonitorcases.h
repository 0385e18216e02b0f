#pragma once

// What the bus monitor decoder tests share: a gateway whose decoder context a case sets and
// reads back, and the decimal separator of the user's locale as the test's parameter. Expected
// texts write the separator as "{.}" ("DIRECT ARC POWER=127,50{.}00%").

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <ostream>

#include "dali/Daliconverter.h"

constexpr int32_t NoDeviceType = 0xFFFF;
constexpr int32_t NoFrame = -1;

struct TMonitorContext {
    int32_t LastCommand = NoDeviceType;
    int32_t LastFrame = NoFrame;
    int32_t LastInstanceType = 0;
    bool operator==(const TMonitorContext&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TMonitorContext& c)
{
    return out << "{lastCommand 0x" << std::hex << c.LastCommand << ", lastFrame 0x" << uint32_t(c.LastFrame)
               << std::dec << ", lastInstanceType " << c.LastInstanceType << "}";
}

// A gateway whose decoder context a case sets and reads back.
class TMonitorGateway {
protected:
    void SetContext(const TMonitorContext& c)
    {
        Dali.lastCommand = c.LastCommand;
        Dali.lastFrame = c.LastFrame;
        Dali.lastInstanceType = c.LastInstanceType;
    }
    TMonitorContext Context() const { return {Dali.lastCommand, Dali.lastFrame, Dali.lastInstanceType}; }

    TDaliConverter Dali{128};
};

// Decoders whose texts hold a decimal separator: every case runs with "." and with ",".
class DaliMonitorTest : public ::testing::TestWithParam<char>, protected TMonitorGateway {
protected:
    void SetUp() override
    {
        QLocale::setDefault(GetParam() == ',' ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    QString Expected(const char* text) const
    {
        return QString::fromUtf8(text).replace(QStringLiteral("{.}"), QString(QLatin1Char(GetParam())));
    }
};

// Both separators, with stable test names.
#define DALI_MONITOR_SEPARATORS(Fixture)                                                            \
    INSTANTIATE_TEST_SUITE_P(Separators, Fixture, ::testing::Values('.', ','),                       \
                             [](const ::testing::TestParamInfo<char>& info) {                       \
                                 return std::string(info.param == '.' ? "Point" : "Comma");        \
                             })
