#pragma once

#include <cstdint>
#include <string>

// The terminal-device calls the port object needs, kept in one file because
// the kernel's termios2 (the only way to reach 250000 and 256000 baud) cannot
// share a translation unit with the C library's <termios.h>.
namespace tty {

// The line settings of a COM port (what a Windows device control block held
// for this program): speed, parity and frame.
struct LineSettings {
    uint32_t baud = 9600;
    char parity = 'n'; // n, e, o, m (mark) or s (space)
    int dataBits = 8;  // 5 to 8
    int stopBits = 1;  // 1 or 2
};

// Opens a terminal device for exclusive use in raw mode (no echo, no line
// editing, no character translation, non-blocking reads). Returns the file
// descriptor, or -1 with errno set.
int OpenRaw(const std::string& path);
// Drops the exclusive claim and closes; true when the close succeeded.
bool Close(int fd);

// Sets the speed in both directions; any whole baud rate the driver takes.
bool SetSpeed(int fd, uint32_t baud);
bool GetLine(int fd, LineSettings* line);
bool SetLine(int fd, const LineSettings& line);
// Discards what the driver holds in both directions.
bool Flush(int fd);

} // namespace tty
