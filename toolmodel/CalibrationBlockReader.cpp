#include "toolmodel/CalibrationBlockReader.h"

#include <cmath>
#include <limits>

#include "platform/Numbers.h"

CalibrationResult CalibrationBlockReader::Truncated() {
    return CalibrationResult::Refused(
        CalibrationError::TruncatedBlock,
        "Stored calibration block is shorter than its contents: calibration not loaded.");
}

CalibrationResult CalibrationBlockReader::Next(double& value) {
    if (Remaining() == 0)
        return Truncated();
    value = m_block[m_pos++];
    return {};
}

CalibrationResult CalibrationBlockReader::Next(float& value) {
    double d = 0.0;
    CalibrationResult r = Next(d);
    if (!r.Ok())
        return r;
    // A value outside the single-precision range is no calibration value.
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        return CalibrationResult::Refused(CalibrationError::BadNumber,
                                          "Stored calibration block holds a value out of range.");
    value = float(d);
    return {};
}

CalibrationResult CalibrationBlockReader::NextRowCount(int width, int& count, std::string_view table) {
    double d = 0.0;
    CalibrationResult r = Next(d);
    if (!r.Ok())
        return r;
    if (!(d >= 0.0 && d < SctReader::kMaxRows + 1.0))
        return CalibrationResult::Refused(
            CalibrationError::BadRowCount,
            numbers::Format("Stored calibration block: the row count of the %.*s table is out of range.",
                            int(table.size()), table.data()));
    count = int(d);
    if (size_t(count) * size_t(width) > Remaining())
        return Truncated();
    return {};
}
