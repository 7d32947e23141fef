/*
 * Turns a flat array of doubles back into checked calibration values, and writes the three values
 * such an array opens with. NextStored alone advances the position; the Next overloads add the
 * finite and single-precision checks on top of it. The values carry no tags, so a caller must read
 * them in the order in which they were written. A refusal does not move the position back.
 */
#include "toolmodel/CalibrationBlockReader.h"

#include <cmath>
#include <limits>

#include "platform/Numbers.h"

namespace {

// Stored numbers become integers only when they fit.
bool ToInt(double d, int& out) {
    // Truncating first lets 2147483647.9 pass as 2147483647. The negated test also refuses NaN,
    // which fails both comparisons; casting it to int would be undefined.
    d = std::trunc(d);
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
        return false;
    out = int(d);
    return true;
}

CalibrationResult BadBlockValue(const char* what) {
    return CalibrationResult::Refused(CalibrationError::BadNumber,
                                      std::string("Stored calibration block: the ") + what +
                                          " is out of range.");
}

} // namespace

CalibrationResult CalibrationBlockReader::OutOfRange() {
    return CalibrationResult::Refused(CalibrationError::BadNumber,
                                      "Stored calibration block holds a value out of range.");
}

CalibrationResult CalibrationBlockReader::Truncated() {
    return CalibrationResult::Refused(
        CalibrationError::TruncatedBlock,
        "Stored calibration block is shorter than its contents: calibration not loaded.");
}

CalibrationResult CalibrationBlockReader::NextStored(double& value) {
    if (Remaining() == 0)
        return Truncated();
    // The position advances before Next checks the value, so a call after a refusal reads the
    // following one.
    value = m_block[m_pos++];
    return {};
}

CalibrationResult CalibrationBlockReader::Next(double& value) {
    double d = 0.0;
    CalibrationResult r = NextStored(d);
    if (!r.Ok())
        return r;
    // The same rule as for the numbers of a calibration file: NaN and
    // infinities are no calibration values.
    if (!std::isfinite(d))
        return OutOfRange();
    value = d;
    return {};
}

CalibrationResult CalibrationBlockReader::Next(float& value) {
    double d = 0.0;
    CalibrationResult r = Next(d);
    if (!r.Ok())
        return r;
    // A value outside the single-precision range is no calibration value.
    if (std::fabs(d) > std::numeric_limits<float>::max())
        return OutOfRange();
    value = float(d);
    return {};
}

CalibrationResult CalibrationBlockReader::NextValues(float* values, int count) {
    for (int i = 0; i < count; ++i)
        if (CalibrationResult r = Next(values[i]); !r.Ok())
            return r;
    return {};
}

CalibrationResult CalibrationBlockReader::NextRowCount(int width, int& count, std::string_view table) {
    double d = 0.0;
    CalibrationResult r = NextStored(d);
    if (!r.Ok())
        return r;
    // The upper bound is one above kMaxRows because the fraction is cut off afterwards; NaN fails
    // both comparisons and is refused.
    if (!(d >= 0.0 && d < SctReader::kMaxRows + 1.0))
        return CalibrationResult::Refused(
            CalibrationError::BadRowCount,
            numbers::Format("Stored calibration block: the row count of the %.*s table is out of range.",
                            int(table.size()), table.data()));
    count = int(d);
    // Multiplied as size_t, so a large count cannot overflow int. 5 rows of width 3 need 15 values
    // still to come.
    if (size_t(count) * size_t(width) > Remaining())
        return Truncated();
    return {};
}

CalibrationResult CalibrationBlockReader::NextHeader(const char* dateFormat, Header& header) {
    double version = 0.0, serial = 0.0, date = 0.0;
    CalibrationResult r = Next(version);
    if (r.Ok())
        r = Next(serial);
    if (r.Ok())
        r = Next(date);
    if (!r.Ok())
        return r;
    int serialNumber = 0;
    if (!ToInt(serial, serialNumber))
        return BadBlockValue("serial number");
    std::string dateText;
    // A date of 0 or below leaves the text empty, while the header still gets the number as
    // stored.
    if (date > 0.0) {
        int d = 0;
        if (!ToInt(date, d))
            return BadBlockValue("calibration date");
        // For example 20240315 gives year 2024, then 315 / 100 = 3 for the month and 315 - 300 =
        // 15 for the day.
        const int year = d / 10000;
        const int month = (d - 10000 * year) / 100;
        const int day = d - 10000 * year - 100 * month;
        // The format is one of the tool classes' own constants, never read from a file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        dateText = numbers::Format(dateFormat, day, month, year);
#pragma GCC diagnostic pop
    }
    // Assigned only after the last check, so a refused block leaves the caller's header untouched.
    header = {version, date, serialNumber, std::move(dateText)};
    return {};
}

CalibrationResult CheckStorableDate(double dateNumber, const std::string& dateText) {
    int stored = 0;
    // The same test as in NextHeader, so a date refused there on loading is already refused here.
    if (dateNumber > 0.0 && !ToInt(dateNumber, stored))
        return CalibrationResult::Refused(CalibrationError::BadNumber,
                                          "Calibration file: the calibration date \"" + dateText +
                                              "\" is not a date.");
    return {};
}

void AppendCalibrationBlockHeader(std::vector<double>& block, double version, int32_t serialNumber,
                                  double dateNumber) {
    // A version of 1.0 or below is written as 1.1; 2.0 stays 2.0.
    block.push_back(version > 1.0 ? version : 1.1);
    block.push_back(serialNumber);
    block.push_back(dateNumber);
}
