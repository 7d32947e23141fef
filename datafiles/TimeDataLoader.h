#pragma once

#include "datafiles/DataFileRecord.h"
#include "datafiles/PlotState.h"
#include "platform/CTime.h"
#include "platform/TextScanner.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Reads a converted time data file (the LAS layout or the text layout of the
// conversion, and the survey's continuous-mode LAS files) into a data record
// and the time view's plot state, in the phases the view runs one after the
// other: header, columns, data, and the finishing of the display ranges. A
// phase that fails says why in Failure() and the later phases are not run.
//
// The whole file is read into memory first; the matrix takes room for a row
// on every line at once, and a file that cannot be held is refused, never
// cut short. A file read from disk lets the text of its rows go as they are
// read, so the text and the matrix are never held whole at once, and keeps
// no text afterwards.
class TimeDataLoader {
public:
    struct Failure {
        int code = 0;          // the message code, 0 while nothing failed
        unsigned stringId = 0; // the text
        std::string extraText; // appended to the text
    };

    // textFormat: the text layout (a ".txt" file); else the LAS layout.
    explicit TimeDataLoader(bool textFormat) : m_textFormat(textFormat) {}

    // Reads the file; false (code 403) when it cannot be read or held.
    bool Open(const std::string& path);
    // The file's bytes as they are on disk (tests and the fuzz target).
    void OpenBytes(std::string_view bytes, const std::string& path = {});

    // Header phase: the start date and, in the LAS layout, where the curve
    // block is. False (code 404) when the file ends inside the header.
    bool ReadHeader();
    // Column phase: names, units, labels, and the number format of the rows.
    // Writes the time label, the channel labels and the channel count of axis.
    bool ReadColumns(PlotState& axis);
    // Data phase: the rows into the matrix, their time span (TimeSpan) and
    // each channel's range into axis, colours and visibility, the four unit
    // normalisations. acceptInvalidPoints is asked once, at the first value
    // that cannot be read: true goes on and takes the previous row's value
    // for it and every later one; false fails (code 410).
    bool ReadData(PlotState& axis, const std::function<bool()>& acceptInvalidPoints);
    // Finishing: each channel's file range into the record and the shown
    // range widened by its margin, the fixed ends of supply-current,
    // collar-locator and rate channels. A file spanning no time gets half a
    // second on each side of its time span.
    void FinishRanges(PlotState& axis);
    // The time span of the rows read (seconds), the full view's window.
    const TimeWindow& TimeSpan() const { return m_timeSpan; }

    const Failure& GetFailure() const { return m_failure; }
    DataFileRecord& Record() { return m_record; }
    const DataFileRecord& Record() const { return m_record; }
    // The file's text; empty once the rows of a file read from disk are read.
    const TextScanner& Scanner() const { return m_scanner; }

    // hour, minute, second, day, month, year - 2000 as read from the header.
    const uint8_t* StartTimeParts() const { return m_startTimeParts; }
    CTime StartTime() const { return m_record.startTime; }
    // The job header's start and end texts: "15-Mar-19, 10:20".
    std::string StartDateText() const;
    // From the start time and the end of the time window (whole seconds).
    std::string EndDateText(float windowEnd) const;
    int RowSkipBytes() const { return m_rowSkipBytes; }
    int ChannelCount() const { return m_channels; }
    int AccelZChannel() const { return m_accelZChannel; }
    int PressureChannel() const { return m_pressureChannel; }
    int TemperatureChannel() const { return m_temperatureChannel; }
    // The line (from 1) of the row that ended the rows early, one whose count
    // of values differs from the columns; 0 when the rows ran to the end.
    int64_t StopLine() const { return m_stopLine; }

    // Everything in one go, as the fuzz target and the benchmark load a file.
    bool LoadAll(PlotState& axis, const std::function<bool()>& acceptInvalidPoints);

    static constexpr int kRowOffsetSlots = 64;
    static constexpr int kFirstRowsPerOffset = 5000;
    // Data of at least this size are read in parts at once, one thread each
    // (one part where the process may use one processor).
    static size_t s_parallelBytes;
    // Parts of such data; 0: one per processor the process may use, at most
    // eight.
    static unsigned s_threads;
    // The text of a file read from disk is let go behind its reader in units
    // of this many bytes (a power of two; tests take smaller ones).
    static int64_t s_releaseUnit;

private:
    bool Fail(int code, unsigned stringId, std::string extraText = {});
    void ReadTextHeaderLine(std::string_view line);
    void ReadLasHeaderLine(std::string_view line);
    void SetStartTime();
    void ReadCurveDescriptions();
    bool ReadRows(PlotState& axis, const std::function<bool()>& acceptInvalidPoints,
                  bool partsAllowed = true);
    bool ReadAgain(std::string& failure);
    void KeepNoText();
    void NoteRowOffset(int64_t position, int rowsStored);
    void SetColoursAndVisibility(PlotState& axis);
    void NormaliseTimeUnit(PlotState& axis);
    void NormaliseTemperatureChannels(PlotState& axis);
    void NormalisePressureChannel(PlotState& axis);
    void GroupCclChannels(PlotState& axis);

    bool m_textFormat;
    TextScanner m_scanner;
    // The text came from the file at m_record.path and can be read again.
    bool m_fromFile = false;
    DataFileRecord m_record;
    Failure m_failure;

    // Header
    float m_dateParts[6] = {}; // hour, minute, second, day, month, year as read
    bool m_dayMonthYearForm = false;
    bool m_dateRead = false;
    uint8_t m_startTimeParts[6] = {};
    int64_t m_curveBlock = -1;
    bool m_wrapped = false;

    // Columns
    int64_t m_columnLine = 0;
    int m_channels = 0;
    int m_rowSkipBytes = 0;
    char m_decimal = '.';
    int64_t m_stopLine = 0;
    TimeWindow m_timeSpan;

    int m_accelZChannel = -1;
    int m_pressureChannel = -1;
    int m_temperatureChannel = -1;
};

// A log's time as the job header's date texts write it: "15-Mar-19, 10:20".
std::string LogDateText(const CTime& time);
