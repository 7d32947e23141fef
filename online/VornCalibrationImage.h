#pragma once

#include "online/VornMLink.h"

#include <array>
#include <cstdint>
#include <vector>

// The calibration of the VIDU-M as the VORN-M keeps it: a 16-bit count of
// value bytes, then the calibration block as single-precision floats (low
// byte first), the rest of the last page 0xFF, in 32-byte pages. Built from
// a block to be written page by page, or gathered from the pages read back.
class VornCalibrationImage {
public:
    static constexpr int kPageBytes = kCalibrationPageBytes;
    static constexpr int kMaxValues = 300;
    static constexpr int kMaxValueBytes = 4 * kMaxValues;
    static constexpr int kMaxPages = (kMaxValueBytes + 2 + kPageBytes - 1) / kPageBytes;
    // What a tool without calibration announces.
    static constexpr int kNoCalibration = 0xFFFF;

    enum class Status {
        Ok,
        NoCalibration, // the tool announces none
        TooLong,       // more value bytes than an image holds: refused before any further page
        LinkFailed,    // a page read did not go through
    };

    VornCalibrationImage();

    // Block to image; false (and the image unchanged) for no values or more
    // than an image holds.
    bool SetBlock(const std::vector<double>& values);
    // The pages that carry the image: every page up to the one holding its
    // last value byte.
    int PageCount() const { return PagesFor(m_length); }
    // The 32 bytes of page p (0 <= p < kMaxPages).
    const uint8_t* Page(int p) const { return m_bytes.data() + p * kPageBytes; }

    // Image from pages: page 0's reply (33 bytes, the first not part of the
    // page) sets the length and tells how many pages make the image.
    Status TakeFirstPage(const uint8_t reply[33]);
    void TakePage(int page, const uint8_t reply[33]);
    int ValueBytes() const { return m_length; }
    // The first ValueBytes() / 4 floats as doubles.
    std::vector<double> Block() const;

    static int PagesFor(int valueBytes) { return (valueBytes + 2 + kPageBytes - 1) / kPageBytes; }

private:
    std::array<uint8_t, kMaxPages * kPageBytes> m_bytes;
    int m_length = 0;
};

// Reads the image from the tool: page 0 first, then as many pages as its
// length asks for.
VornCalibrationImage::Status ReadCalibrationImage(VornMLink& link, VornCalibrationImage* image);
