// Line speeds outside the fixed Bnnn table (128000, 250000, 256000, ...) need the termios2 call,
// whose kernel header cannot share a translation unit with <termios.h>.

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool SerialLineSetCustomSpeed(int Handle, int BaudRate)
{
    struct termios2 tio {};
    if (ioctl(Handle, TCGETS2, &tio) != 0)
        return false;
    tio.c_cflag &= ~CBAUD;
    tio.c_cflag |= BOTHER;
    tio.c_ispeed = static_cast<speed_t>(BaudRate);
    tio.c_ospeed = static_cast<speed_t>(BaudRate);
    return ioctl(Handle, TCSETS2, &tio) == 0;
}
