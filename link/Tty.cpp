/*
 * Opens a terminal device for raw bytes and reads or changes its speed and framing through the
 * kernel's termios2 calls. OpenRaw gives the descriptor that the other functions take, and Close
 * also gives up the exclusive claim. Changes to the line read the current settings, alter their
 * own bits and write the whole back, so the raw mode set at opening is kept.
 */
#include "link/Tty.h"

// Only the kernel's own terminal definitions here: see Tty.h.
#include <asm/termbits.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tty {
namespace {

bool Get(int fd, termios2* t) {
    return ioctl(fd, TCGETS2, t) == 0;
}
bool Set(int fd, const termios2& t) {
    return ioctl(fd, TCSETS2, &t) == 0;
}

// BOTHER makes the kernel take the speed as a plain number, so rates without a constant of their
// own, such as 250000, work. Output and input speed bits are both cleared first, or old ones would
// mix with it.
void SetSpeedBits(termios2* t, uint32_t baud) {
    t->c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t->c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t->c_ispeed = baud;
    t->c_ospeed = baud;
}

} // namespace

int OpenRaw(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The box or COM port is ours alone while open, as it was on Windows.
    if (ioctl(fd, TIOCEXCL) != 0) {
        // Closing may overwrite errno, so the cause of the failure is saved for the caller.
        int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    termios2 t{};
    if (!Get(fd, &t)) {
        int err = errno;
        Close(fd);
        errno = err;
        return -1;
    }
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    // With both at 0 a read returns at once with what is there; waiting is left to the caller.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (!Set(fd, t)) {
        int err = errno;
        Close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

bool Close(int fd) {
    if (fd < 0)
        return false;
    // The claim belongs to the terminal, not the descriptor, and would outlast this close if
    // another descriptor still held it open.
    ioctl(fd, TIOCNXCL);
    return ::close(fd) == 0;
}

bool SetSpeed(int fd, uint32_t baud) {
    termios2 t{};
    if (baud == 0 || !Get(fd, &t))
        return false;
    SetSpeedBits(&t, baud);
    return Set(fd, t);
}

bool GetLine(int fd, LineSettings* line) {
    termios2 t{};
    if (!Get(fd, &t))
        return false;
    line->baud = t.c_ospeed;
    switch (t.c_cflag & CSIZE) {
    case CS5:
        line->dataBits = 5;
        break;
    case CS6:
        line->dataBits = 6;
        break;
    case CS7:
        line->dataBits = 7;
        break;
    default:
        line->dataBits = 8;
        break;
    }
    // CMSPAR fixes the parity bit, so PARODD then chooses mark or space instead of odd or even.
    if (!(t.c_cflag & PARENB))
        line->parity = 'n';
    else if (t.c_cflag & CMSPAR)
        line->parity = (t.c_cflag & PARODD) ? 'm' : 's';
    else
        line->parity = (t.c_cflag & PARODD) ? 'o' : 'e';
    line->stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return true;
}

bool SetLine(int fd, const LineSettings& line) {
    termios2 t{};
    if (line.baud == 0 || !Get(fd, &t))
        return false;
    SetSpeedBits(&t, line.baud);
    // Cleared fields already mean no parity and one stop bit, so those cases set nothing below.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    switch (line.dataBits) {
    case 5:
        t.c_cflag |= CS5;
        break;
    case 6:
        t.c_cflag |= CS6;
        break;
    case 7:
        t.c_cflag |= CS7;
        break;
    default:
        t.c_cflag |= CS8;
        break;
    }
    switch (line.parity) {
    case 'e':
        t.c_cflag |= PARENB;
        break;
    case 'o':
        t.c_cflag |= PARENB | PARODD;
        break;
    case 'm':
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case 's':
        t.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    if (line.stopBits == 2)
        t.c_cflag |= CSTOPB;
    return Set(fd, t);
}

bool Flush(int fd) {
    // Drops unread input and unsent output in the kernel only; bytes already read by the program
    // are untouched.
    return ioctl(fd, TCFLSH, TCIOFLUSH) == 0;
}

} // namespace tty
