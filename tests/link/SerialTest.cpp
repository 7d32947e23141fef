/*
 * Checks how Serial finds its boxes and reads its settings without any real device. The box list
 * comes from the VARDEX_BOXES environment variable, and EnumerateDevices turns it into
 * m_deviceCount, m_serials and Boxes(), which must agree index by index. The other tests cover the
 * mapping from serial number to box kind, the mode-text parser and what an unopened link answers.
 */
#include "link/Serial.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(SerialEnumeration, NamedBoxesGrowPastTenInDeviceNameOrder) {
    // Given out of order, with the serial-number forms scanf's %i reads and
    // entries that name no box.
    std::string list = " /x/box11=1045 ;/x/box2=0x408;;noequals;=1044;/x/box10=02024";
    // Together with box2, box10 and box11 above this gives eleven boxes. Plain text order would
    // put box10 right after box1, so the numbers in the names have to be compared as numbers.
    for (int i : {1, 3, 4, 5, 6, 7, 8, 9})
        list += ";/x/box" + std::to_string(i) + "=" + (i == 9 ? "abc" : "1031");
    setenv("VARDEX_BOXES", list.c_str(), 1);
    Serial link;
    const uint8_t count = link.EnumerateDevices();
    unsetenv("VARDEX_BOXES");

    ASSERT_EQ(count, 11);
    EXPECT_EQ(link.m_deviceCount, 11);
    ASSERT_EQ(link.m_serials.size(), 11u);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(link.Boxes()[i].path, "/x/box" + std::to_string(i + 1));
    EXPECT_EQ(link.m_serials[1], 1032); // 0x408
    EXPECT_EQ(link.m_serials[8], 0);    // no number in it
    EXPECT_EQ(link.m_serials[9], 1044); // octal 02024
    EXPECT_EQ(link.m_serials[10], 1045);
    // Not a device: the open fails and leaves the link closed.
    EXPECT_FALSE(link.OpenByIndex(19200, 10));
    // Index 11 is one past the last box and must be refused as well.
    EXPECT_FALSE(link.OpenByIndex(19200, 11));
    EXPECT_EQ(link.m_isOpen, 0);
}

TEST(SerialEnumeration, BoxKindBySerialNumber) {
    EXPECT_EQ(BoxTypeOfSerial(1031), BOX_DALKB);
    EXPECT_EQ(BoxTypeOfSerial(1032), BOX_DALKC);
    EXPECT_EQ(BoxTypeOfSerial(1044), BOX_VORNM);
    EXPECT_EQ(BoxTypeOfSerial(1045), BOX_VORNM_WIRELESS);
    EXPECT_EQ(BoxTypeOfSerial(0), BOX_DALKB);
    EXPECT_EQ(BoxTypeOfSerial(1046), BOX_DALKB);
}

TEST(SerialLineMode, ModeTextsOverTheCurrentSettings) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t baud;
        char parity;
        int dataBits;
        int stopBits;
    };
    const Case cases[] = {
        {"250000,n,8,1", true, 250000, 'n', 8, 1}, {"9600,E,7,2", true, 9600, 'e', 7, 2},
        {"19200", true, 19200, 'o', 7, 1},         {"4800,m,5,1.5", true, 4800, 'm', 5, 2},
        {"19200,x,8,1", false, 1200, 'o', 7, 1},   {"19200,n,9,1", false, 1200, 'o', 7, 1},
        {"19200,n,8,3", false, 1200, 'o', 7, 1},   {"fast,n,8,1", false, 1200, 'o', 7, 1},
        {"0,n,8,1", false, 1200, 'o', 7, 1},       {"", false, 1200, 'o', 7, 1},
        {"19200,n,8,1,1", false, 1200, 'o', 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts from these values, so a rejected text must leave all four untouched,
        // while 19200 alone changes the speed and keeps o, 7 and 1. A stop-bit text of 1.5 is
        // stored as 2.
        tty::LineSettings line{1200, 'o', 7, 1};
        EXPECT_EQ(Serial::ParseLineMode(c.text, &line), c.ok);
        EXPECT_EQ(line.baud, c.baud);
        EXPECT_EQ(line.parity, c.parity);
        EXPECT_EQ(line.dataBits, c.dataBits);
        EXPECT_EQ(line.stopBits, c.stopBits);
    }
}

TEST(SerialComPort, NumberOrPath) {
    Serial link;
    link.m_comPort = 3;
    EXPECT_EQ(link.ComPortPath(), "/dev/ttyS2");
    // A path, once set, wins over the number. Number 3 gave ttyS2 because the port numbers count
    // from one.
    link.m_comPath = "/dev/ttyUSB4";
    EXPECT_EQ(link.ComPortPath(), "/dev/ttyUSB4");
    // Nothing open: every operation answers "nothing" instead of touching a device.
    uint8_t byte = 0;
    EXPECT_EQ(link.Read(&byte, 1), 0);
    EXPECT_EQ(link.Write(&byte, 1), 0);
    EXPECT_EQ(link.BytesInQueue(), 0);
    EXPECT_FALSE(link.ApplyLineSettings());
    EXPECT_TRUE(link.Close());
}
