#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// What the DALK download needs of the tool-string container that turns a
// memory record into channel values: the application implements it over its
// connected tool string, tests over a fake string.
class RecordDecoder {
public:
    virtual ~RecordDecoder() = default;

    // Bytes of one record of the string (the sum of its modules' blocks).
    virtual size_t RecordSize() const = 0;
    // Half-width of the widest channel filter, in records.
    virtual int MaxFilterWidth() const = 0;

    // Empties the filter history before a download.
    virtual void ResetHistory() = 0;
    // Zeroes every tool's empty-record flag and count.
    virtual void ClearEmptyCounts() = 0;
    // Decodes the selected channels of a record into the filter history;
    // false when the record carries the end-of-memory marker (its last four
    // bytes FE FE FE FE), which leaves the history as it was.
    virtual bool DecodeRecord(std::span<const uint8_t> record) = 0;
    // The filtered values of the selected channels, each with its channel's
    // print format, one after the other (no time, no line end).
    virtual std::string FilteredRowText() = 0;

    // The DALK head's voltage and current from the head's four bytes at the
    // end of a record; false when the block carries no such value.
    virtual bool DecodeHeadVoltage(std::span<const uint8_t, 4> raw) = 0;
    virtual bool DecodeHeadCurrent(std::span<const uint8_t, 4> raw) = 0;

    // One module of the string for the CAN error report.
    struct ToolEmptyCount {
        std::string name;
        bool hasSelectedChannel = false;
        int emptyRecordCount = 0;
    };
    // Every module of the string, in string order.
    virtual std::vector<ToolEmptyCount> EmptyRecordCounts() const = 0;

    // The heading of the data file (LAS 2.0, or the text layout), as the
    // conversion writes it for a tool-string file, with the download's
    // differences: the .BIN path being written, no synchronisation offset
    // line, and the download's filter heading.
    virtual std::string DataFileHeader(const std::string& binPath, bool textLayout) = 0;
};
