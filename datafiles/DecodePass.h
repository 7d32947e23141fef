#pragma once

#include "toolmodel/UnitTables.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CTOOLS;
class OutputFile;

// Whole records of a .BIN file read through a large buffer: a record that
// the file cuts short is no record.
class BinRecordReader {
public:
    // The file stays the caller's; its position is not relied on.
    BinRecordReader(std::FILE* file, size_t recordSize);

    uint64_t FileSize() const { return m_fileSize; }
    uint64_t Position() const { return m_position; }
    void Seek(uint64_t offset) { m_position = offset; }
    // The record at the position into out (recordSize bytes) and the
    // position past it; false, and nothing changed, when no whole record is
    // left or the file cannot be read.
    bool Next(std::span<uint8_t> out);

private:
    bool Fill(uint64_t offset, size_t need);

    std::FILE* m_file;
    size_t m_recordSize;
    uint64_t m_fileSize = 0;
    uint64_t m_position = 0;
    std::vector<uint8_t> m_buffer;
    uint64_t m_bufferStart = 0;
    size_t m_bufferLength = 0;
};

// Where a pass over a file's records starts and how.
struct DecodePassPlan {
    uint64_t recordsOffset = 0; // the first record
    uint64_t dropRecords = 0;   // records read and dropped before the head search
    bool headSearch = false;    // the DALK head's voltage and current from the records
    uint64_t firstCounter = 0;  // row counter of the first row
    // Records whose bytes are all 0xFF (erased memory inside a VORN-M log)
    // are passed over wherever they stand, priming included.
    bool skipErased = false;
};

// One decoding pass over the records of a .BIN file through a tool-string
// container whose channels are selected and whose filters are loaded: the
// records the recording starts with are dropped, the head's supply values
// are looked up, the centred filter is primed and warmed up, every record
// gives a row of filtered values, and a tail of rows lets the filter reach
// the last records. Rows go to a callback with their counter, so a writer
// can print them and a loader can keep them.
class DecodePass {
public:
    // False from the callback ends the pass (a write failed).
    using RowFn = std::function<bool(uint64_t counter, std::span<const double> values)>;
    using ProgressFn = std::function<void(uint64_t position)>;

    static constexpr size_t kHeadSearchRecords = 10;
    static constexpr uint64_t kProgressEvery = 4096;

    explicit DecodePass(CTOOLS& tools) : m_tools(tools) {}

    // False when the callback stopped the pass.
    bool Run(std::FILE* file, const DecodePassPlan& plan, const RowFn& row, const ProgressFn& progress = {});

    // Counter the next row would have had: the rows written plus the first
    // counter.
    uint64_t NextCounter() const { return m_counter; }
    uint64_t Rows() const { return m_rows; }

private:
    bool EmitRow(const RowFn& row);

    CTOOLS& m_tools;
    uint64_t m_counter = 0;
    uint64_t m_rows = 0;
};

// A printf value format ("%12.2f", " %7.1f") turned into digits with
// std::to_chars; a format that is not one floating-point conversion with
// literal text around it falls back to " %9.3f".
class ValueFormat {
public:
    explicit ValueFormat(const std::string& format);
    // Appends the text of value at p and returns the end; needs MaxLength()
    // bytes free.
    char* Append(char* p, double value) const;
    size_t MaxLength() const { return m_prefix.size() + m_suffix.size() + size_t(m_width) + kMaxDigits; }

    // The longest %f text of a double with the longest precision a format
    // may ask for (two digits), and its sign.
    static constexpr size_t kMaxDigits = 420;
    // Padding and digits up to this long are moved in fixed-size pieces.
    static constexpr size_t kShortRun = 32;

private:
    std::string m_prefix;
    std::string m_suffix;
    std::string m_fallback; // the whole format when to_chars cannot do it
    int m_width = 0;
    int m_precision = 6;
    bool m_left = false;
    bool m_zero = false;
    char m_sign = 0; // '+', ' ' or none
};

// The rows of a time-based data file: the time of each row counter in the
// chosen unit, then each value with its channel's format, CR LF, gathered
// in a large buffer written whole through the output file, which so sees
// (and names) every failure.
class TimeRowWriter {
public:
    TimeRowWriter(OutputFile& out, const TimeUnit& unit, uint8_t subsample, double t0Hours,
                  const std::vector<std::string>& valueFormats);
    bool Row(uint64_t counter, std::span<const double> values);
    // Writes what is gathered; false when anything failed to reach the file.
    bool Flush();

private:
    static constexpr size_t kBufferSize = size_t(1) << 20;
    static constexpr size_t kFirstBufferSize = size_t(1) << 15;

    // Grows the buffer toward its full size, or writes what it holds.
    bool MakeRoom();

    OutputFile& m_out;
    ValueFormat m_time;
    double m_factor;
    double m_step; // hours per row
    double m_t0;
    std::vector<ValueFormat> m_values;
    size_t m_rowMax = 0;
    std::unique_ptr<char[]> m_buffer;
    size_t m_capacity = 0;
    size_t m_used = 0;
    bool m_failed = false;
    // No format can put a bare LF into a row, so the rows go to the file as
    // they are.
    bool m_crLfOnly = true;
};
