/*
 * Packs a calibration block into the paged bytes a tool stores, and rebuilds the block from pages
 * read back. Both directions share one buffer and one count of value bytes, and that count fixes
 * how many pages belong to the image. On reading, TakeFirstPage has to come first, because
 * TakePage drops page numbers the count does not cover. ReadCalibrationImage keeps this order and
 * stops at the first page that fails.
 */
#include "online/VornCalibrationImage.h"

#include <cstring>

VornCalibrationImage::VornCalibrationImage() {
    m_bytes.fill(0xFF);
}

bool VornCalibrationImage::SetBlock(const std::vector<double>& values) {
    if (values.empty() || values.size() > size_t(kMaxValues))
        return false;
    // Wipes what a longer earlier block left, so the rest of the last page is 0xFF again.
    m_bytes.fill(0xFF);
    m_length = int(values.size()) * 4;
    m_bytes[0] = uint8_t(m_length & 0xFF);
    m_bytes[1] = uint8_t(m_length >> 8);
    uint8_t* out = m_bytes.data() + 2;
    for (double v : values) {
        const float f = float(v);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int i = 0; i < 4; ++i)
            *out++ = uint8_t(bits >> (8 * i));
    }
    return true;
}

VornCalibrationImage::Status VornCalibrationImage::TakeFirstPage(const uint8_t reply[33]) {
    m_bytes.fill(0xFF);
    m_length = 0;
    const int length = reply[1] | (reply[2] << 8);
    // Tested before the size limit: 0xFFFF is also above 1200 and would otherwise come back as
    // TooLong.
    if (length == kNoCalibration)
        return Status::NoCalibration;
    if (length > kMaxValueBytes)
        return Status::TooLong;
    std::memcpy(m_bytes.data(), reply + 1, kPageBytes);
    m_length = length;
    return Status::Ok;
}

void VornCalibrationImage::TakePage(int page, const uint8_t reply[33]) {
    if (page < 0 || page >= PageCount())
        return;
    std::memcpy(m_bytes.data() + page * kPageBytes, reply + 1, kPageBytes);
}

std::vector<double> VornCalibrationImage::Block() const {
    std::vector<double> values;
    values.reserve(size_t(m_length / 4));
    const uint8_t* in = m_bytes.data() + 2;
    for (int i = 0; i < m_length / 4; ++i, in += 4) {
        const uint32_t bits =
            uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
        float f;
        std::memcpy(&f, &bits, 4);
        values.push_back(double(f));
    }
    return values;
}

VornCalibrationImage::Status ReadCalibrationImage(VornMLink& link, VornCalibrationImage* image) {
    uint8_t reply[vornm_command::kCalibrationPageReply];
    if (ReadCalibrationPage(link, 0, reply))
        return VornCalibrationImage::Status::LinkFailed;
    const VornCalibrationImage::Status status = image->TakeFirstPage(reply);
    if (status != VornCalibrationImage::Status::Ok)
        return status;
    // When a later page fails, the image keeps its length while the unread pages still hold 0xFF,
    // so Block() is meaningful only after Ok.
    for (int page = 1; page < image->PageCount(); ++page) {
        if (ReadCalibrationPage(link, uint8_t(page), reply))
            return VornCalibrationImage::Status::LinkFailed;
        image->TakePage(page, reply);
    }
    return VornCalibrationImage::Status::Ok;
}
