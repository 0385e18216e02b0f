// The scoped hold on a converter's port: closed on every path out of the scope.

#include "comm/Devicesession.h"

#include "platform/Exception.h"
#include "support/FakeGateway.h"
#include "TestConverter.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(DeviceSession, ClosesWhenTheOperationRaises)
{
    TFakeGateway gateway;
    gateway.Unit().SetModel(0);
    TTestConverter converter(0);
    gateway.Attach(converter);
    try {
        TDeviceSession session(converter);
        ASSERT_TRUE(session.Open());
        ASSERT_TRUE(converter.IsOpen());
        throw std::runtime_error("operation failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(converter.IsOpen());
    // The port can be opened again at once: nothing of the first open is left.
    TDeviceSession again(converter);
    EXPECT_TRUE(again.Open());
    again.Close();
    EXPECT_FALSE(converter.IsOpen());
    EXPECT_EQ(again.Held(), nullptr);
}

TEST(DeviceSession, ClosesThePortAFailedOpenLeftOpen)
{
    TFakeGateway gateway;
    gateway.Unit().SetModel(1); // another model than the converter's
    TTestConverter converter(0);
    gateway.Attach(converter);
    {
        TDeviceSession session(converter);
        EXPECT_THROW(session.Open(), Exception);
        EXPECT_TRUE(converter.IsOpen()) << "Open leaves the port to its caller's final step";
    }
    EXPECT_FALSE(converter.IsOpen());
}

TEST(DeviceSession, AttachClosesTheConverterHeldBefore)
{
    TFakeGateway first;
    first.Unit().SetModel(0);
    TFakeGateway second;
    second.Unit().SetModel(0);
    TTestConverter a(0), b(0);
    first.Attach(a);
    second.Attach(b);
    TDeviceSession session;
    EXPECT_EQ(session.Held(), nullptr);
    session.Attach(a);
    ASSERT_TRUE(session.Connect());
    session.Attach(a); // the same converter stays open
    EXPECT_TRUE(a.IsOpen());
    session.Attach(b);
    EXPECT_FALSE(a.IsOpen());
    ASSERT_TRUE(session.Open());
    EXPECT_EQ(session.Held(), &b);
    session.Close();
    EXPECT_FALSE(b.IsOpen());
}
