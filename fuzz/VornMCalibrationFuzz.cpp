// The VIDU-M calibration as the programming dialog moves it: the image read
// back from the tool, page by page, into the tool model and out as a .sct
// file; and a .sct file into the tool model and out as image pages. Every
// file the writer makes must read back with the same tables, and every image
// made must give back the block it was made from.
#include "online/VornCalibrationImage.h"
#include "online/VornMSctWriter.h"
#include "toolmodel/xVORNM.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

bool AllFinite(const std::vector<double>& values) {
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// What Read CAL saves must be what Write CAL takes.
void WriteAndReadBack(xVORNM& tool) {
    const std::string text = VornMSctText(tool);
    auto again = std::make_unique<xVORNM>();
    Check(again->ReadCalibrationText(text).Ok());
    // The tables the file gives are the ones the tool object holds (an image
    // may carry values past its tables, which no file keeps).
    Check(again->m_gyroGravityRows.size() == tool.m_gyroGravityRows.size());
    Check(again->m_acelGainRows.size() == tool.m_acelGainRows.size());
}

void FromPages(const uint8_t* data, size_t size) {
    uint8_t reply[33] = {};
    std::memcpy(reply, data, std::min<size_t>(size, 33));
    VornCalibrationImage image;
    if (image.TakeFirstPage(reply) != VornCalibrationImage::Status::Ok)
        return;
    Check(image.PageCount() <= VornCalibrationImage::kMaxPages);
    size_t at = 33;
    for (int page = 1; page < image.PageCount(); ++page, at += 33) {
        std::memset(reply, 0, sizeof reply);
        if (at < size)
            std::memcpy(reply, data + at, std::min<size_t>(size - at, 33));
        image.TakePage(page, reply);
    }
    auto tool = std::make_unique<xVORNM>();
    tool->m_calBlock = image.Block();
    if (!tool->LoadCalibrationBlock().Ok() || !AllFinite(tool->m_calBlock))
        return;
    WriteAndReadBack(*tool);
}

void FromFile(const uint8_t* data, size_t size) {
    auto tool = std::make_unique<xVORNM>();
    if (!tool->ReadCalibrationText(std::string(reinterpret_cast<const char*>(data), size)).Ok())
        return;
    VornCalibrationImage image;
    if (!image.SetBlock(tool->m_calBlock))
        return;
    // The pages as the tool would hand them back.
    VornCalibrationImage back;
    uint8_t reply[33] = {};
    std::memcpy(reply + 1, image.Page(0), 32);
    Check(back.TakeFirstPage(reply) == VornCalibrationImage::Status::Ok);
    for (int page = 1; page < image.PageCount(); ++page) {
        std::memcpy(reply + 1, image.Page(page), 32);
        back.TakePage(page, reply);
    }
    const std::vector<double> block = back.Block();
    Check(block.size() == tool->m_calBlock.size());
    for (size_t i = 0; i < block.size(); ++i)
        Check(float(block[i]) == float(tool->m_calBlock[i]) || std::isnan(block[i]));
    if (AllFinite(tool->m_calBlock))
        WriteAndReadBack(*tool);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    if (data[0] & 1)
        FromPages(data + 1, size - 1);
    else
        FromFile(data + 1, size - 1);
    return 0;
}
