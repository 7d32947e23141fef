#include "survey/SurveyLog.h"

#include "datafiles/DataFileRecord.h"
#include "datafiles/DecodePass.h"
#include "datafiles/LogDocument.h"
#include "datafiles/PlotState.h"
#include "platform/InputFile.h"
#include "platform/MessageSink.h"
#include "res/StringIds.h"
#include "survey/SurveyHost.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/UnitTables.h"
#include "toolmodel/xTOOL.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>

namespace {

// The twelve channels of a log in matrix column order (column 1 first), with
// their decimals and whether the plot shows them after loading.
struct LogChannel {
    const char* longName;
    int decimals;
    bool shown;
};
constexpr std::array<LogChannel, SurveyLog::kChannels> kVornMChannels = {{
    {"VORNM-RawRateX", 3, true},
    {"VORNM-RawRateY", 3, true},
    {"VORNM-RawRateZ", 3, false},
    {"VORNM-RawAcelX", 3, false},
    {"VORNM-RawAcelY", 3, false},
    {"VORNM-RawAcelZ", 3, true},
    {"VORNM-TempGX", 2, false},
    {"VORNM-TempGY", 2, false},
    {"VORNM-TempGZ", 1, false},
    {"VORNM-TempA", 1, false},
    {"VORNM-TempE", 1, false},
    {"VORNM-MotPos", 2, true},
}};
constexpr std::array<LogChannel, SurveyLog::kChannels> kVornCChannels = {{
    {"VORNC-RawRateX", 3, true},
    {"VORNC-RawRateY", 3, true},
    {"VORNC-RawRateZ", 3, false},
    {"VORNC-RawAcelX", 3, false},
    {"VORNC-RawAcelY", 3, false},
    {"VORNC-RawAcelZ", 3, false},
    {"VORNC-TempGxy", 2, false},
    {"VORNC-TempGz", 2, false},
    {"VORNC-TempAX", 1, false},
    {"VORNC-TempAY", 1, false},
    {"VORNC-MotPos", 1, true},
    {"DALK - Temp", 1, false},
}};
// Matrix columns of the VORN-M temperatures that share one scale.
constexpr int kFirstTempColumn = 7;
constexpr int kLastTempColumn = 11;

std::string WithoutSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

class FileCloser {
public:
    explicit FileCloser(std::FILE* file) : m_file(file) {}
    ~FileCloser() {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    std::FILE* m_file;
};

// Display range of a channel from its data range: a margin of 5 % of the
// span, at least 2.5 % of lo + hi and at least 0.1.
void DisplayRange(const std::string& name, float lo, float hi, float& shownMin, float& shownMax) {
    float m = (hi - lo) * 0.05f;
    if (m < (lo + hi) * 0.025f)
        m = (lo + hi) * 0.025f;
    if (m < 0.1f)
        m = 0.1f;
    shownMin = lo - m;
    shownMax = hi + m;
    if (name.find("HCurr") != std::string::npos)
        shownMin = 0.0f;
    if (name.find("Rate") != std::string::npos) {
        const float r = std::max(std::fabs(shownMin), std::fabs(shownMax));
        shownMin = -r;
        shownMax = r;
    }
}

// The channels of the table that the string holds, as indices into the
// table in column order; a channel the string lacks is left out.
std::vector<int> SelectLogChannels(CTOOLS& tools, const std::array<LogChannel, SurveyLog::kChannels>& table,
                                   bool stringHasTool) {
    tools.m_selectedCount = 0;
    std::vector<int> selected;
    if (stringHasTool)
        for (int i = 0; i < SurveyLog::kChannels; ++i)
            if (tools.SelectChannel(table[size_t(i)].longName) == 0)
                selected.push_back(i);
    return selected;
}

// Decodes every record of the log into matrix rows (time first, then each
// selected channel); the count of rows the pass emitted, the filter's tail
// included. A log that does not open posts 155 and gives none.
uint64_t DecodeLogRows(CTOOLS& tools, MessageSink& messages, const std::string& path,
                       const DecodePassPlan& plan, double t0, double step, int channels,
                       DataFileRecord::Matrix& matrix) {
    // Temperatures decode in degrees Celsius whatever the display unit: the
    // survey's tool string is never handed the program's units, and every
    // survey text converts them when it is formed.
    uint64_t emitted = 0;
    std::string failure;
    if (std::FILE* file = inputfile::OpenStream(path, "rb", inputfile::kNoLimit, &failure)) {
        FileCloser closer(file);
        DecodePass pass(tools);
        pass.Run(file, plan, [&](uint64_t counter, std::span<const double> values) {
            matrix.push_back(float(t0 + double(counter) * step));
            for (size_t c = 0; c < size_t(channels); ++c)
                matrix.push_back(c < values.size() ? float(values[c]) : 0.0f);
            return true;
        });
        emitted = pass.Rows();
    } else {
        messages.PostError(155, kRequestedFileNotOpened, inputfile::Said(path, failure));
    }
    return emitted;
}

// The rows the record keeps and the rows its ranges are measured over.
struct LoadedRows {
    int rows = 0;
    int rangeRows = 0;
};
LoadedRows CountLoadedRows(uint64_t emitted, int maxFilterWidth) {
    LoadedRows n;
    // The last tail row is not counted.
    n.rows =
        emitted > 0 ? int(std::min<uint64_t>(emitted - 1, uint64_t(std::numeric_limits<int>::max()))) : 0;
    const int W = std::clamp<int>(maxFilterWidth, 0, CTOOLS::kMaxFilterWidth);
    // The ranges come from the rows of records, not from the filter's tail.
    n.rangeRows =
        int(std::min<uint64_t>(emitted > uint64_t(W) ? emitted - uint64_t(W) : 0, uint64_t(n.rows)));
    if (n.rangeRows == 0)
        n.rangeRows = n.rows;
    return n;
}

// The computation object's sample tables from the record's rows; the VORN-M
// rotor turns from counts into degrees between its two references here, the
// VORN-C's once its references are estimated.
void FillSampleTables(const DataFileRecord& record, const std::vector<int>& selected, bool vornM,
                      int rotorPosA, int rotorPosB, std::vector<AGPAR>& samples,
                      std::vector<MATXYZ>& attitudes) {
    const int rows = record.rowCount;
    const int rotorColumn = vornM ? SurveyLog::kVornMRotorColumn : SurveyLog::kVornCRotorColumn;
    samples.assign(size_t(rows), AGPAR{});
    attitudes.assign(size_t(rows), MATXYZ{});
    // Column of each table channel in the matrix (0 when not selected).
    std::array<int, SurveyLog::kChannels + 1> columnOf{};
    for (size_t k = 0; k < selected.size(); ++k)
        columnOf[size_t(selected[k] + 1)] = int(k) + 1;
    const auto value = [&](int row, int tableColumn) -> double {
        const int c = columnOf[size_t(tableColumn)];
        return c > 0 ? double(record.At(row, c)) : 0.0;
    };
    const double span = double(rotorPosB - rotorPosA);
    for (int i = 0; i < rows; ++i) {
        AGPAR& a = samples[size_t(i)];
        a.time = record.At(i, 0);
        a.gyro = CARTXYZ(value(i, 1), value(i, 2), value(i, 3));
        a.acel = CARTXYZ(value(i, 4), value(i, 5), value(i, 6));
        if (vornM) {
            a.gyroTemp = CARTXYZ(value(i, 7), value(i, 8), value(i, 9));
            a.acelTemp = CARTXYZ(value(i, 10), value(i, 10), value(i, 10));
            a.indexAngle = span != 0.0 ? (value(i, rotorColumn) - rotorPosA) / span * 180.0 : 0.0;
        } else {
            a.gyroTemp = CARTXYZ(value(i, 7), value(i, 7), value(i, 8));
            a.acelTemp = CARTXYZ(value(i, 9), value(i, 10), value(i, 10));
            a.indexAngle = value(i, rotorColumn);
        }
    }
}

// Ranges of the time and of every channel over the first rangeRows rows.
struct ChannelRanges {
    float timeMin = 0.0f;
    float timeMax = 0.0f;
    std::vector<float> lo;
    std::vector<float> hi;
};
ChannelRanges MeasureChannelRanges(const DataFileRecord& record, int channels, int rangeRows) {
    ChannelRanges r;
    r.lo.assign(size_t(channels), 0.0f);
    r.hi.assign(size_t(channels), 0.0f);
    for (int i = 0; i < rangeRows; ++i) {
        const float t = record.At(i, 0);
        r.timeMin = i == 0 ? t : std::min(r.timeMin, t);
        r.timeMax = i == 0 ? t : std::max(r.timeMax, t);
        for (int c = 0; c < channels; ++c) {
            const float v = record.At(i, c + 1);
            r.lo[size_t(c)] = i == 0 ? v : std::min(r.lo[size_t(c)], v);
            r.hi[size_t(c)] = i == 0 ? v : std::max(r.hi[size_t(c)], v);
        }
    }
    return r;
}

// Names, units, colours and scales of the loaded channels into the record
// and the plot; the VORN-M temperatures share one scale.
void DescribePlotChannels(const CTOOLS& tools, const std::array<LogChannel, SurveyLog::kChannels>& table,
                          const std::vector<int>& selected, const ChannelRanges& ranges, bool vornM,
                          DataFileRecord& record, PlotState& plot,
                          std::vector<SurveyPlotChannel>& plotChannels) {
    const int channels = int(selected.size());
    plot.channelCount = uint8_t(channels);
    plot.channelLabels.clear();
    plotChannels.clear();
    float commonMin = 200.0f, commonMax = -100.0f;
    for (int c = 0; c < channels; ++c) {
        const size_t ci = size_t(c);
        const uint8_t* map = tools.m_channelMap[ci].data();
        const xTOOL* owner = tools.m_stringTools[map[0]];
        const xCHANNEL& descriptor = owner->m_channels[map[1]];
        const LogChannel& lc = table[size_t(selected[ci])];
        SurveyPlotChannel pc;
        pc.name = WithoutSpaces(descriptor.m_columnHeader);
        pc.unit = WithoutSpaces(descriptor.m_unitHeader);
        if (pc.unit == "deg")
            pc.unit = "degC";
        pc.decimals = lc.decimals;
        pc.shown = lc.shown;
        for (int m = 0; m < kChannelMnemonicCount; ++m)
            if (pc.name == g_channelMnemonics[size_t(m)])
                pc.color = g_channelColors[size_t(m)];
        pc.commonTemp = vornM && selected[ci] + 1 >= kFirstTempColumn && selected[ci] + 1 <= kLastTempColumn;
        if (pc.commonTemp) {
            commonMin = std::min(commonMin, ranges.lo[ci]);
            commonMax = std::max(commonMax, ranges.hi[ci]);
        }
        record.channelName[ci] = pc.name;
        record.channelUnit[ci] = pc.unit;
        record.decimals[ci] = pc.decimals;
        record.dataMin[ci] = ranges.lo[ci];
        record.dataMax[ci] = ranges.hi[ci];
        DisplayRange(pc.name, ranges.lo[ci], ranges.hi[ci], plot.scaleMin[ci], plot.scaleMax[ci]);
        plot.channelLabels.push_back(pc.name + " [" + pc.unit + "] ");
        plot.penWidth[ci] = 1;
        plot.channelColor[ci] = pc.color;
        plot.hidden[ci] = pc.shown ? 0 : 1;
        plot.inTempGroup[ci] = pc.commonTemp ? 1 : 0;
        plot.inCclGroup[ci] = 0;
        plotChannels.push_back(std::move(pc));
    }
    if (vornM) {
        record.commonTempMin = plot.commonTempMin = commonMin;
        record.commonTempMax = plot.commonTempMax = commonMax;
    }
}

} // namespace

TimeWindow SurveyLog::Load(SurveyHost& host, LogDocument::Edit& edit, CTOOLS& tools, CKestrin& kestrin,
                           const LoadRequest& request) {
    DataFileRecord& record = edit.Time().record;
    PlotState& plot = edit.TimeAxis();
    const auto& table = request.vornM ? kVornMChannels : kVornCChannels;

    const std::vector<int> selected = SelectLogChannels(tools, table, request.stringHasTool);
    const int channels = int(selected.size());

    tools.m_channelFiltersPath = host.Context().ChannelFiltersPath();
    if (std::string failure; tools.LoadChannelFilters(&failure) == 0)
        host.Messages().PostError(kFilterFileMissingCode, kFilterDefinitionNotFound,
                                  inputfile::Said(tools.m_channelFiltersPath, failure));

    const double t0 = tools.m_jobInitialDelay + (request.vornM ? 0.0 : 60.0);
    const double step = tools.m_subsample / kSampleRate;

    record.Clear();
    record.loaded = true;
    record.path = request.path;
    record.title = request.path;
    record.startTime = request.start;
    record.timeOffset = 0.0f;
    record.timeName = "Time";
    record.timeUnit = request.viewUnit;
    record.timeFactor = float(request.timeFactor);
    record.columnCount = channels + 1;

    DecodePassPlan plan;
    plan.recordsOffset = m_recordsOffset;
    plan.skipErased = request.vornM;
    const uint64_t emitted =
        DecodeLogRows(tools, host.Messages(), request.path, plan, t0, step, channels, record.matrix);
    const LoadedRows counted = CountLoadedRows(emitted, tools.m_maxFilterWidth);
    const int rows = counted.rows;
    record.rowCount = rows;
    record.matrix.resize(size_t(rows) * size_t(record.columnCount));
    record.matrix.shrink_to_fit();

    FillSampleTables(record, selected, request.vornM, request.rotorPosA, request.rotorPosB, m_samples,
                     m_sampleAttitudes);
    kestrin.m_sampleCount = rows;
    kestrin.m_samples = m_samples.empty() ? nullptr : m_samples.data();
    kestrin.m_sampleAttitudes = m_sampleAttitudes.empty() ? nullptr : m_sampleAttitudes.data();

    const ChannelRanges ranges = MeasureChannelRanges(record, channels, counted.rangeRows);
    record.firstTime = rows > 0 ? record.At(0, 0) : 0.0f;
    record.lastTime = rows > 0 ? record.At(rows - 1, 0) : 0.0f;

    DescribePlotChannels(tools, table, selected, ranges, request.vornM, record, plot, m_plotChannels);
    plot.loaded = 1;
    return {ranges.timeMin, ranges.timeMax};
}
