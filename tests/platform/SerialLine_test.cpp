/*
 * Checks how SerialLineMakeTermios turns line settings into a termios structure, without opening a
 * device. Each case starts from a structure with unwanted flags already set, so the function must
 * clear old bits as well as set new ones. The flag groups are then compared one by one under their
 * masks.
 */
#include "platform/SerialLine.h"

#include <gtest/gtest.h>

#include <termios.h>

namespace {

// The line state built for each setting, as a real UART driver receives it.
TEST(SerialLineTermios, SettingsGiveTheLineState)
{
    struct Case {
        TSerialLineSettings Settings;
        tcflag_t Parity;   // PARENB | PARODD | CMSPAR
        tcflag_t Size;
        bool TwoStop;
        bool RtsCts;
        bool XonXoff;
    };
    using P = TSerialParity;
    using F = TSerialFlowControl;
    // Mark and Space both use CMSPAR and differ in PARODD. Values outside the usual ones fall
    // back: the parity cast from 7 gives no parity, and 9 data bits give CS8.
    const Case cases[] = {
        {{19200, 8, false, P::None, F::None}, 0, CS8, false, false, false},
        {{19200, 8, false, P::Even, F::None}, PARENB, CS8, false, false, false},
        {{19200, 7, true, P::Odd, F::None}, PARENB | PARODD, CS7, true, false, false},
        {{19200, 8, false, P::Mark, F::None}, PARENB | PARODD | CMSPAR, CS8, false, false, false},
        {{19200, 8, true, P::Space, F::None}, PARENB | CMSPAR, CS8, true, false, false},
        {{19200, 8, false, static_cast<P>(7), F::XonXoff}, 0, CS8, false, false, true},
        {{19200, 5, false, P::None, F::RtsCts}, 0, CS5, false, true, false},
        {{19200, 9, false, P::None, F::None}, 0, CS8, false, false, false},
    };
    for (const Case& c : cases) {
        termios tio {};
        // The character size is a field of several bits, so the old CS6 must be masked out before
        // a new size is put in.
        tio.c_cflag = PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CS6; // leftovers to be cleared
        tio.c_iflag = IXON | IXOFF | ISTRIP;
        SerialLineMakeTermios(tio, c.Settings);
        const int parity = static_cast<int>(c.Settings.Parity);
        EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), c.Parity) << parity;
        EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.Parity != 0) << parity;
        EXPECT_EQ(tio.c_cflag & CSIZE, c.Size) << parity;
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.TwoStop) << parity;
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.RtsCts) << parity;
        EXPECT_EQ((tio.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.XonXoff) << parity;
        EXPECT_EQ(tio.c_iflag & ISTRIP, 0u);
        EXPECT_NE(tio.c_cflag & CREAD, 0u);
        EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
        EXPECT_EQ(tio.c_cc[VSTART], 17);
        EXPECT_EQ(tio.c_cc[VSTOP], 19);
        // With ICANON off, zero for both VMIN and VTIME makes a read return at once with whatever
        // has arrived, even nothing.
        EXPECT_EQ(tio.c_cc[VMIN], 0);
        EXPECT_EQ(tio.c_cc[VTIME], 0);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
    }
}

} // namespace
