#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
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
    // The next value; refused at the end of the block and when it is NaN or
    // infinite (or, read as float, beyond the single-precision range).
    CalibrationResult Next(double& value);
    CalibrationResult Next(float& value);
    // The next count values, each read as Next(float&) reads it.
    CalibrationResult NextValues(float* values, int count);
    // A count stored as a double, truncated toward zero; refused when not a
    // number, negative, above SctReader::kMaxRows or when count * width values
    // do not follow.
    CalibrationResult NextRowCount(int width, int& count, std::string_view table);

    // The values every block opens with: version, serial number and date
    // number (year * 10000 + month * 100 + day, 0 for none). The serial
    // number and the date must fit an int; the date is written out through
    // dateFormat, which takes day, month and year.
    struct Header {
        double version = 0.0;
        double date = 0.0;
        int serialNumber = 0;
        std::string dateText;
    };
    CalibrationResult NextHeader(const char* dateFormat, Header& header);

    // A correction table: its row count, then rows of Width values, each
    // turned into a Row by makeRow(const float*). rows is replaced only when
    // the whole table was read.
    template <int Width, typename Row, typename MakeRow>
    CalibrationResult NextTable(std::string_view table, MakeRow makeRow, std::vector<Row>& rows) {
        int n = 0;
        if (CalibrationResult r = NextRowCount(Width, n, table); !r.Ok())
            return r;
        std::vector<Row> read;
        read.reserve(size_t(n));
        std::array<float, Width> v{};
        for (int i = 0; i < n; ++i) {
            if (CalibrationResult r = NextValues(v.data(), Width); !r.Ok())
                return r;
            read.push_back(makeRow(v.data()));
        }
        rows = std::move(read);
        return {};
    }

    static CalibrationResult Truncated();
    static CalibrationResult OutOfRange();

private:
    // The next value as stored, whatever it holds.
    CalibrationResult NextStored(double& value);

    const std::vector<double>& m_block;
    size_t m_pos;
};

// Calibration parameters 1 to 4 where a calibration file or a block older
// than version 1.1 does not give them.
inline constexpr std::array<double, 4> kDefaultAxisAngles = {30.0, 30.0, 90.0, 90.0};

// Writes the opening values that NextHeader reads. Blocks of version 1.0 and
// below have no axis values; every block this program writes has them, so
// its version is at least 1.1.
// Refuses a calibration file's date whose number (dateNumber, from dateText)
// the block could not store and read back.
CalibrationResult CheckStorableDate(double dateNumber, const std::string& dateText);

void AppendCalibrationBlockHeader(std::vector<double>& block, double version, int32_t serialNumber,
                                  double dateNumber);
