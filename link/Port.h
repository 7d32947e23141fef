#pragma once

#include <cstdint>

// The byte pipe to the interface box as the senders see it. The real one is
// Serial (a box over USB or a COM port); tests put an in-memory fake in its
// place so that every frame and time limit can be checked without hardware.
class Port {
public:
    virtual ~Port() = default;

    // Blocking read of up to count bytes; returns the number read, 0 when
    // nothing came within the port's read time-out.
    virtual int Read(uint8_t* buffer, int count) = 0;
    // Writes count bytes; returns what the port reports (see Serial::Write).
    virtual int Write(const uint8_t* buffer, int count) = 0;
    // One byte within the read time-out; false when none came.
    virtual bool ReadByte(uint8_t* out) = 0;
    // Bytes received and not yet read.
    virtual int BytesInQueue() = 0;
    // Discards everything pending in both directions.
    virtual int Purge() = 0;
    // The device has hung up or failed (a box pulled out): nothing will come
    // again until the link is opened anew. A device that is merely quiet is
    // not gone.
    virtual bool DeviceGone() { return false; }
};
