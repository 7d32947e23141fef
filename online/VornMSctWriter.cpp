/*
 * Builds the calibration file as one string in memory, line after line, and writes nothing to disk
 * itself. Each section opens with a tag line; the correction sections then give their row count
 * and the rows, flattened to one number a line. The numbers carry no labels, so a reader can tell
 * them apart only by position. Order, lines per row and filler lines must therefore stay in step
 * with what reads the file.
 */
#include "online/VornMSctWriter.h"

#include "platform/Numbers.h"
#include "toolmodel/xVORNM.h"

namespace {

// The file's version: what the tool's calibration image carries is not
// written back.
constexpr const char* kFileVersion = "3.0";
// Calibration parameter 0, which the VORN-M reader skips.
constexpr const char* kParameterZero = "400.0";
constexpr int kSmallStatics = 15;
constexpr int kGravityZeros = 6;

void Line(std::string& out, const std::string& text) {
    out += text;
    out += '\n';
}

} // namespace

std::string VornMSctDateToken(const std::string& dateText) {
    // Blanks are dropped wherever they stand, not just at the ends, so "3 / 05 / 23" becomes
    // "3/05/23". Text made only of blanks ends up empty and gets the same substitute as an empty
    // date.
    std::string token;
    for (char c : dateText)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            token += c;
    return token.empty() ? "0/0/0" : token;
}

std::string VornMSctText(const xVORNM& tool) {
    std::string out;
    Line(out, "&CALIBRATIONPARAMETERS_VORNM");
    Line(out, kFileVersion);
    Line(out, numbers::Format("%i", tool.m_serialNumber));
    Line(out, VornMSctDateToken(tool.m_calibrationDateText));
    Line(out, kParameterZero);
    for (double angle : tool.m_axisAngles)
        Line(out, numbers::Format("%0.0f", angle));
    Line(out, "");

    Line(out, "&STATICCOEFICIENTS_VORNM");
    // The line count stays kStaticCount even when the tool holds no coefficients: each is then
    // written as zero. The first 15 get two decimals and the rest five, so 0.00123 would be lost
    // as 0.00 among the first but is kept as 0.00123 later.
    for (int i = 0; i < xVORNGyro::kStaticCount; ++i) {
        const double f = tool.m_staticCoefficients ? double((*tool.m_staticCoefficients)[size_t(i)]) : 0.0;
        Line(out, i < kSmallStatics ? numbers::Format("%0.2f", f) : numbers::Format("%0.5f", f));
    }
    Line(out, "");

    Line(out, "&GYROOFFSETCORRECTION_VORNM");
    Line(out, numbers::Format("%i", int(tool.m_gyroOffsetRows.size())));
    // Five lines a row: the x temperature stands for both x and y, and z brings its own. The row's
    // y temperature is not written.
    for (const CARTyTEMP& r : tool.m_gyroOffsetRows) {
        Line(out, numbers::Format("%0.1f", r.temperature.x));
        Line(out, numbers::Format("%0.4f", r.value.x));
        Line(out, numbers::Format("%0.4f", r.value.y));
        Line(out, numbers::Format("%0.1f", r.temperature.z));
        Line(out, numbers::Format("%0.4f", r.value.z));
    }
    Line(out, "");

    Line(out, "&GYROGAINCORRECTION_VORNM");
    Line(out, numbers::Format("%i", int(tool.m_gyroGainRows.size())));
    for (const CARTyTEMP& r : tool.m_gyroGainRows) {
        Line(out, numbers::Format("%0.1f", r.temperature.x));
        Line(out, numbers::Format("%0.2f", r.value.x));
        Line(out, numbers::Format("%0.2f", r.value.y));
        Line(out, numbers::Format("%0.1f", r.temperature.z));
        Line(out, numbers::Format("%0.2f", r.value.z));
    }
    Line(out, "");

    Line(out, "&GYROGRAVITYCORRECTION_VORNM");
    Line(out, numbers::Format("%i", int(tool.m_gyroGravityRows.size())));
    // Sixteen lines a row: a temperature, eight coefficients, the z temperature and six constant
    // zeros that hold their places.
    for (const GravParam& r : tool.m_gyroGravityRows) {
        Line(out, numbers::Format("%0.1f", r.temperature.x));
        for (int i = 0; i < 8; ++i)
            Line(out, numbers::Format("%0.4f", r.coef[i]));
        Line(out, numbers::Format("%0.1f", r.temperature.z));
        for (int i = 0; i < kGravityZeros; ++i)
            Line(out, "0.00");
    }
    Line(out, "");

    // Accelerometer rows take six lines, since each axis has its own temperature. Gains need the
    // seven decimals: 1.0000123 at two would read 1.00.
    auto accelSection = [&out](const char* tag, const std::vector<CARTyTEMP>& rows, bool gain) {
        auto value = [gain](double v) {
            return gain ? numbers::Format("%0.7f", v) : numbers::Format("%0.2f", v);
        };
        Line(out, tag);
        Line(out, numbers::Format("%i", int(rows.size())));
        for (const CARTyTEMP& r : rows) {
            Line(out, numbers::Format("%0.1f", r.temperature.x));
            Line(out, value(r.value.x));
            Line(out, numbers::Format("%0.1f", r.temperature.y));
            Line(out, value(r.value.y));
            Line(out, numbers::Format("%0.1f", r.temperature.z));
            Line(out, value(r.value.z));
        }
    };
    accelSection("&ACCELOFFSETCORRECTION_VORNM", tool.m_acelOffsetRows, false);
    Line(out, "");
    accelSection("&ACCELGAINCORRECTION_VORNM", tool.m_acelGainRows, true);
    Line(out, "");
    Line(out, "");
    Line(out, "&END");
    return out;
}
