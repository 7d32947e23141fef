#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "toolmodel/SctReader.h"

// Reads a stored calibration block (an array of doubles from a recorded file
// or from the tool's memory) value by value. Nothing is read past its end,
// and a row count is checked against the values still to come.
class CalibrationBlockReader {
public:
    explicit CalibrationBlockReader(const std::vector<double>& block, size_t start = 0)
        : m_block(block), m_pos(start) {}

    size_t Remaining() const { return m_pos < m_block.size() ? m_block.size() - m_pos : 0; }
    // The next value; refused at the end of the block.
    CalibrationResult Next(double& value);
    CalibrationResult Next(float& value);
    // A count stored as a double, truncated toward zero; refused when not a
    // number, negative, above SctReader::kMaxRows or when count * width values
    // do not follow.
    CalibrationResult NextRowCount(int width, int& count, std::string_view table);

    static CalibrationResult Truncated();

private:
    const std::vector<double>& m_block;
    size_t m_pos;
};
