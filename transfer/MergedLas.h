#pragma once

#include "platform/CTime.h"

#include "toolmodel/UnitTables.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DataFileRecord;

// The rows and texts of a merged pass file (the time data resampled onto
// depth): the rows as numbers, then their text and the header's, over plain
// inputs. The merger writes these texts into the file in order.
namespace mergedlas {

// --- Rows ---

// The depths of a pass at a fixed step: both ends moved inward onto
// multiples of the step, the step signed by the pass direction.
struct DepthRange {
    double start = 0.0;
    double stop = 0.0;
    double step = 0.0;
    int rows = 0;
};
// False when no sensible number of rows comes out: a zero step, a depth that
// is no number, or more rows than any real pass has.
bool PlanDepthRange(float startDepth, float endDepth, double step, DepthRange& range);

// Where the rows come from.
struct RowSources {
    const DataFileRecord* time = nullptr;
    const DataFileRecord* depth = nullptr;
    int depthTrack = -1;
    int tensionTrack = -1; // -1: none
    int speedTrack = -1;   // -1: none
    double depthFactor = 1.0;
    // A continuous-mode survey: its channels are angles, interpolated across
    // the turn.
    bool angles = false;
};

// One row: its depth (display unit), the time the depth record gives for
// it, the tension and speed there and every time channel at that time, as
// recorded (no display conversion).
struct Row {
    double depth = 0.0;
    float time = 0.0f;
    float tension = 0.0f;
    float speed = 0.0f;
    std::vector<float> values;
};

// The rows of a pass, taken in order from the first: each search starts
// where the previous row was found.
class RowSampler {
public:
    RowSampler(const RowSources& sources, const DepthRange& range, float startTime);
    // Row i; only `onlyChannel` of the values when it is 0 or more.
    void Sample(int i, Row& row, int onlyChannel = -1);

private:
    RowSources m_src;
    DepthRange m_range;
    int m_sense = 1;
    int m_depthRow = 0;
};

// The density column's settings from the collection window's: the half
// window of the smoothing in rows, the factor from the pressure gradient to
// the density unit, and the filter in millimetres as parameter 18 keeps it.
struct DensitySettings {
    int halfWindow = 0;
    float factor = 1.0f;
    int filterParameter = 0;
};
DensitySettings DensityFor(const DisplayUnits& units, float densityFilter, float wellDeviation,
                           const DepthRange& range);

// --- Text ---

// Width and precision of a "%W.Pf" (or "%W.Plf") format, so that numbers
// are written with a literal format whatever the settings hold.
struct Fixed {
    int width = 0;
    int precision = 6;
};
Fixed ParseFixed(std::string_view format);
// As "%*.*f".
void AppendFixed(std::string& out, Fixed f, double value);

// Each time channel in its display unit and number layout.
struct ChannelOut {
    float scale = 1.0f;
    float offset = 0.0f;
    Fixed format;
};
// The channels labelled "[degC]" and "[bar]" (any case) take the
// temperature and pressure conversions; the pressure also takes its format
// widened to 12; the others keep the record's decimals in 12 characters.
std::vector<ChannelOut> ChannelOutputs(const DataFileRecord& time, const std::vector<std::string>& labels,
                                       const DisplayUnits& units);

struct RowFormat {
    Fixed time;
    double timeUnitFactor = 1.0;
    bool tension = false;
    bool speed = false;
    std::vector<ChannelOut> channels;
};
// The numbers of one row, without a line end.
void AppendRowText(std::string& out, const Row& row, const RowFormat& f);
// The density value after a row's numbers; NULL when the pass was too short
// to have a density.
void AppendDensityText(std::string& out, bool haveDensity, float density, const DensityUnit& unit);

// A time since the log start in the file's time unit ("%W.Pf" and " secs",
// " mins" or " hr").
std::string ElapsedTimeText(float seconds, Fixed format, const TimeUnit& unit);
// The lines of a continuous-mode survey file that its passes carry: from
// "# VORN-M SN:" up to the curve block.
std::vector<std::string> ToolBlockLines(const std::vector<std::string>& surveyLines);

struct Header {
    DisplayUnits units{.tempLabel = "degC", .pressureLabel = "bar"};
    std::string depthFilePath;
    std::string dataFilePath;
    CTime logStartTime;
    std::string startTimeText;
    std::string endTimeText;
    DepthRange range;
    std::vector<std::string> toolLines;
    bool density = false;
    float densityFilter = 0.0f;
    float wellDeviation = 0.0f;
    std::string client, well, field;
    uint8_t startTimeParts[6] = {}; // hour, minute, second, day, month, year - 2000
    // The depth tracks written after the time: their labels ("NAME (unit)"
    // or "NAME [unit]"), and whether the unit line shortens "minute".
    struct Track {
        std::string label;
        bool speed = false;
    };
    std::vector<Track> tracks;
    // The time channels.
    std::vector<std::string> channelNames;
    std::vector<std::string> channelUnits;
    std::vector<std::string> channelDescriptions;
};
// The header up to and including the unit line of the data ("~A ...").
std::string HeaderText(const Header& h);

} // namespace mergedlas
