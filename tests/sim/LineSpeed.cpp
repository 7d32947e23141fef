// The speed the host set on the terminal; the kernel's termios2 carries the
// custom speeds (250000, 256000) that the C library's termios cannot name.
#include <asm/termbits.h>
#include <cstdint>
#include <sys/ioctl.h>

namespace toolsim {

uint32_t TerminalBaud(int fd) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return 0;
    return t.c_ospeed;
}

} // namespace toolsim
