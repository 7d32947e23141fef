#pragma once

#include "datafiles/PlotMatrix.h"
#include "platform/CTime.h"
#include "platform/DefaultInitAllocator.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One loaded data file (a converted time file or a depth-recorder file): its
// header texts and its samples as a matrix of floats in rows. Column 0 is the
// time in seconds as written in the file (`timeOffset` is kept apart and
// added on read); column c (1 .. channels) is channel c - 1.
//
// The record owns its matrix and is not copied: code that looks at a loaded
// file takes a const reference.
//
// The matrix's resize(n) leaves the new values unwritten: a reader sizes it
// for the rows it will fill (from several threads at once for a large file)
// without writing every value twice. Whoever grows it so writes every value
// before it is read, and shrinks it to the rows filled.
struct DataFileRecord {
    using Matrix = std::vector<float, DefaultInitAllocator<float>>;

    static constexpr int kMaxChannels = 25;

    DataFileRecord() = default;
    DataFileRecord(const DataFileRecord&) = delete;
    DataFileRecord& operator=(const DataFileRecord&) = delete;
    DataFileRecord(DataFileRecord&&) = default;
    DataFileRecord& operator=(DataFileRecord&&) = default;

    // True once a file is loaded into the record; an empty record has no rows.
    bool loaded = false;
    // The file the record was read from, and its text held for code that
    // reads rows again by their positions.
    std::string path;
    // Number format of the file: "English" (decimal point) or "esp" (comma).
    std::string localeName;
    std::string title;
    CTime startTime;
    // Positions of rows in the file's text (CR LF folded): the first data row
    // and every rowsPerOffset-th row after it.
    int64_t dataOffset = 0;
    std::vector<int64_t> rowOffsets;
    int rowsPerOffset = 5000;

    Matrix matrix;
    int columnCount = 0;
    int rowCount = 0;
    // Set at load: every time is at least the one before it, so a row can be
    // found by binary search.
    bool timesNonDecreasing = false;

    std::string timeName;
    std::string timeUnit;
    std::string timeDescription;
    float firstTime = 0;
    float lastTime = 0;
    float timeFactor = 1;
    float timeOffset = 0;

    std::array<float, kMaxChannels> dataMin{};
    std::array<float, kMaxChannels> dataMax{};
    std::array<std::string, kMaxChannels> channelName;
    std::array<std::string, kMaxChannels> channelUnit;
    std::array<std::string, kMaxChannels> channelDescription;
    std::array<int, kMaxChannels> decimals{};
    std::array<int, kMaxChannels> nameWidth{};

    float commonTempMin = 0;
    float commonTempMax = 0;
    float commonCclMin = 0;
    float commonCclMax = 0;

    int Channels() const { return columnCount > 0 ? columnCount - 1 : 0; }
    float At(int row, int column) const { return matrix[static_cast<size_t>(row) * columnCount + column]; }
    float& At(int row, int column) { return matrix[static_cast<size_t>(row) * columnCount + column]; }
    // The time of a row as the views use it: the file time plus the offset.
    float TimeAt(int row) const { return At(row, 0) + timeOffset; }
    // The values as the plot painters read them; valid until the matrix
    // changes size or the record is cleared.
    PlotMatrix Plot() const {
        if (rowCount <= 0 || columnCount <= 0 || matrix.size() < static_cast<size_t>(rowCount) * columnCount)
            return {};
        return {matrix.data(), rowCount, columnCount, timeOffset, timesNonDecreasing};
    }
    // Back to an empty record, its matrix released.
    void Clear() { *this = DataFileRecord(); }
};
