#pragma once

#include "link/Port.h"
#include "link/Tty.h"

#include <cstdint>
#include <string>
#include <vector>

// The kind of the opened interface box, told by its USB serial number.
enum BoxType : uint8_t {
    BOX_DALKB = 1,          // any serial number but the three below
    BOX_DALKC = 2,          // 1032
    BOX_VORNM = 3,          // 1044
    BOX_VORNM_WIRELESS = 4, // 1045
};

// The box kind of a serial number.
BoxType BoxTypeOfSerial(int serialNumber);

// The one link object of the program: an interface box (a USB serial bridge,
// vendor 0x10C4 product 0xEA61, seen as a tty) or a COM port (any terminal
// device path). It carries no framing and no protocol.
//
// Every byte the tty delivers is moved into the object's own receive buffer
// whenever it reads, counts or waits: the tty's own queue holds only about
// 4 KB, so a multi-page reply would never show in full, and a real box would
// lose bytes, if the count looked at the tty alone.
class Serial : public Port {
public:
    // An interface box found by the enumeration.
    struct Box {
        std::string path;       // its terminal device
        std::string serialText; // its USB serial-number string
    };

    Serial() = default;
    ~Serial() override;
    Serial(const Serial&) = delete;
    Serial& operator=(const Serial&) = delete;

    // Finds the boxes, numbered in the order of their device names; fills
    // m_serials and m_deviceCount and returns the count.
    uint8_t EnumerateDevices();
    // Opens box number index of the last enumeration at the baud rate; closes
    // an open link first, so reopening is how the speed is switched.
    bool OpenByIndex(uint32_t baud, int index);
    // Opens a box by index (*ioIndex) or by its serial text (storing the index
    // found through ioIndex); when there is none, the COM port.
    bool Open(uint32_t baud, bool bySerial, char* ioIndex, const char* serialText);
    // Reads the COM port's line settings into m_dcb and rebuilds them from a
    // mode text such as "250000,n,8,1"; a text that does not parse leaves them.
    bool SetLineMode(const std::string& modeText);
    bool ApplyLineSettings();
    // Box: 1000 ms read and write time-outs. COM port: the five time-out
    // members become the port's time-outs.
    void ApplyTimeouts();

    int Read(uint8_t* buffer, int count) override;
    // Box: the bytes written. COM port: 1 when all were written, else 0.
    int Write(const uint8_t* buffer, int count) override;
    bool ReadByte(uint8_t* out) override;
    int BytesInQueue() override;
    int Purge() override;
    // The open terminal has hung up or failed; false for a closed link.
    bool DeviceGone() override;
    bool Close();

    // The boxes of the last enumeration, in box-number order.
    const std::vector<Box>& Boxes() const { return m_boxes; }
    // The device the COM port road opens: m_comPath when set, else the
    // terminal that Linux gives COM m_comPort (COM1 is /dev/ttyS0).
    std::string ComPortPath() const;
    // The device of the open link (empty when closed).
    const std::string& OpenPath() const { return m_openPath; }

    // Every box present: the USB bridges of the interface boxes and the
    // stand-ins named in VARDEX_BOXES ("path=serial;path=serial"), in the
    // order of their device names.
    static std::vector<Box> FindBoxes();
    // Device names in the kernel's numbering order (ttyUSB2 before ttyUSB10).
    static bool DeviceNameLess(const std::string& a, const std::string& b);
    // A device name or setting as typed or configured, without the white
    // space around it.
    static std::string Trimmed(const std::string& text);
    // Reads a serial-number string as scanf's "%i" does (decimal, octal with
    // a leading 0, hexadecimal with 0x); 0 when it holds no number.
    static int ParseSerialNumber(const std::string& text);
    // Parses a Windows mode text ("250000,n,8,1") over the given settings.
    static bool ParseLineMode(const std::string& modeText, tty::LineSettings* line);

    // COM port time-outs, in Windows terms (ms; 0xFFFFFFFF as Windows reads it).
    uint32_t m_writeTimeoutConstant = 0;
    uint32_t m_writeTimeoutMultiplier = 0;
    uint32_t m_readTimeoutConstant = 0;
    uint32_t m_readTimeoutMultiplier = 0;
    uint32_t m_readIntervalTimeout = 0;
    // 1 while a box or the COM port is open: "connected" to the rest of the program.
    int m_isOpen = 0;
    // 1 when the open link is a box, 0 for the COM port.
    int m_isUsb = 0;
    uint8_t m_boxType = 0;
    // The errno of the last failed device call (0 when none failed).
    uint32_t m_lastErrors = 0;
    // COM port number (program parameter 6).
    int m_comPort = 1;
    // A COM port chosen by its path; empty to use COM m_comPort.
    std::string m_comPath;
    tty::LineSettings m_dcb;
    // Serial number of each box of the last enumeration; grows with the boxes.
    std::vector<int> m_serials;
    uint8_t m_deviceCount = 0;

private:
    struct ComTimeouts {
        uint32_t readInterval = 0, readMultiplier = 0, readConstant = 0;
        uint32_t writeMultiplier = 0, writeConstant = 0;
    };

    bool OpenBox(const Box& box, uint32_t baud);
    bool OpenCom();
    // Moves what the tty holds into the receive buffer; false when the
    // device has failed or gone.
    bool Drain();
    // Waits until the tty has something to read or the deadline passes.
    bool WaitReadable(int64_t deadlineMs);
    int TakeBuffered(uint8_t* buffer, int count);
    // Reads until count bytes, the deadline, or (when firstByteEnds) the first
    // bytes, whichever comes first; intervalMs > 0 also ends it after that
    // long without a byte once one has come.
    int ReadUntil(uint8_t* buffer, int count, int64_t deadlineMs, bool firstByteEnds, int intervalMs);
    int WriteAll(const uint8_t* buffer, int count, int64_t deadlineMs);
    size_t Buffered() const { return m_rx.size() - m_rxHead; }

    int m_fd = -1;
    std::string m_openPath;
    std::vector<Box> m_boxes;
    int m_usbReadTimeoutMs = 2000;
    int m_usbWriteTimeoutMs = 2000;
    ComTimeouts m_comTimeouts;
    std::vector<uint8_t> m_rx;
    size_t m_rxHead = 0;
};
