#pragma once

#include "datafiles/BinFile.h"
#include "datafiles/RecordDecoder.h"
#include "toolmodel/UnitTables.h"

#include <functional>
#include <string>

class CTOOLS;

// The connected tool string's record decoding for the DALK download, over the
// application's tool-string container.
class ToolsRecordDecoder : public RecordDecoder {
public:
    // What the data file's heading takes from outside the tool string.
    struct Heading {
        BinTime connectionTime;
        uint16_t jobInitialDelay = 0;
        uint8_t subsample = 15;
        // The time unit and the temperature and pressure labels.
        DisplayUnits units{};
        // The job header's texts.
        std::string client, well, field;

        // The job's part, from the header image the download completed.
        static Heading FromHeader(const DalkHeaderFields& dalk);
    };

    explicit ToolsRecordDecoder(CTOOLS& tools);

    // Asked when the heading is written, after the download completed the
    // header image.
    std::function<Heading()> m_heading;

    size_t RecordSize() const override;
    int MaxFilterWidth() const override;
    void ResetHistory() override;
    void ClearEmptyCounts() override;
    bool DecodeRecord(std::span<const uint8_t> record) override;
    std::string FilteredRowText() override;
    bool DecodeHeadVoltage(std::span<const uint8_t, 4> raw) override;
    bool DecodeHeadCurrent(std::span<const uint8_t, 4> raw) override;
    std::vector<ToolEmptyCount> EmptyRecordCounts() const override;
    std::string DataFileHeader(const std::string& binPath, bool textLayout) override;

    // One value with a channel's print format; a format that is not a single
    // floating-point conversion (the tables are outside input) falls back to
    // " %9.3f" rather than reach printf.
    static std::string FormatValue(const std::string& format, double value);
    static bool IsValueFormat(const std::string& format);

private:
    CTOOLS& m_tools;
};
