/*
 * Resamples a pass recorded against time onto evenly spaced depths and writes it as LAS text.
 * PlanDepthRange fixes the depth grid and RowSampler walks it: for each depth it finds the time in
 * the depth record, then reads the channels at that time from the time record. Values stay in
 * recorded units until AppendRowText applies the scales that ChannelOutputs chose. HeaderText
 * writes the headings for those same columns, so its column order and that of AppendRowText have
 * to change together.
 */
#include "transfer/MergedLas.h"

#include "datafiles/DataFileQueries.h"
#include "datafiles/DataFileRecord.h"
#include "datafiles/DepthQueries.h"
#include "datafiles/TimeLasHeader.h"
#include "platform/Numbers.h"
#include "toolmodel/UnitTables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace mergedlas {

namespace {

// Nine characters, which AppendDensityText pads to its ten-wide column. It has to agree with the
// null value that the header announces through laslines::kNullLine.
constexpr const char* kNullValue = "-999.2500";
// No pass of a real job comes near this; a depth cell that is no sensible
// number must not start an endless resampling.
constexpr double kMaxRows = 50e6;

bool Has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string Lowered(std::string text) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII letters.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Neither pad function cuts: a text longer than the width comes back whole and pushes what follows
// to the right.
std::string PadRight(std::string text, size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string PadLeft(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, as an empty text is found at every position.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The mnemonic of a depth track label: up to its first blank; the unit
// between "(" and ")" when the label has "(", else between "[" and "]".
std::string TrackMnemonic(const std::string& label) {
    // Without a blank, find gives npos and the whole label is the mnemonic.
    return label.substr(0, label.find(' '));
}
std::string TrackUnit(const std::string& label) {
    // Round brackets win when a label has both kinds. "TENS (lbs)" gives "lbs"; a label with no
    // opening bracket gives no unit, and one that is never closed gives everything after the
    // opening bracket.
    const bool round = Has(label, "(");
    const size_t open = label.find(round ? '(' : '[');
    if (open == std::string::npos)
        return {};
    const size_t close = label.find(round ? ')' : ']', open + 1);
    return label.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Rows

bool PlanDepthRange(float startDepth, float endDepth, double step, DepthRange& range) {
    // With the step signed by direction, the same floor and ceil move both ends inward for either
    // direction. From 10.1 to 12.9 at 0.25 the grid runs from 10.25 to 12.75; from 12.9 to 10.1 it
    // runs from 12.75 down to 10.25. Both have 11 rows.
    const double s = endDepth >= startDepth ? std::fabs(step) : -std::fabs(step);
    const double stop = std::floor(double(endDepth) / s) * s;
    const double start = std::ceil(double(startDepth) / s) * s;
    // The 0.1 absorbs rounding, so a quotient of 9.9999999 still counts as 10 steps; the 1.0 adds
    // the row at the start. A pass that lies between two grid depths gives a quotient of -1 and so
    // 0 rows, which still returns true.
    const double count = std::floor((stop - start) / s + 0.1) + 1.0;
    // Must come before the conversion to int below, which is undefined for a value that is not
    // finite or does not fit. A depth that is no number ends up here as a count that is not
    // finite. `range` is left untouched on failure.
    if (!(s != 0.0) || !std::isfinite(count) || count > kMaxRows)
        return false;
    range.start = start;
    range.stop = stop;
    range.step = s;
    range.rows = std::max(int(count), 0);
    return true;
}

// The start time picks the row of the depth record where the first search begins; a negative
// result falls back to row 0. The records behind `sources` are kept as pointers and must outlive
// the sampler.
RowSampler::RowSampler(const RowSources& sources, const DepthRange& range, float startTime)
    : m_src(sources), m_range(range), m_sense(range.step > 0 ? 1 : -1) {
    float frac = 0.0f;
    m_depthRow = std::max(FindRowForTime(*m_src.depth, startTime, &frac), 0);
}

// Works in two lookups: depth to time in the depth record, then time to channel values in the time
// record. Calls should go through the rows in order, because m_depthRow carries the search
// position from one to the next. A track that is absent leaves its field of `row` as it was.
void RowSampler::Sample(int i, Row& row, int onlyChannel) {
    const DataFileRecord& depth = *m_src.depth;
    const DataFileRecord& time = *m_src.time;
    // Computed from the row number rather than by adding the step each time, so rounding errors do
    // not build up over a long pass. The grid is in display units, and the division by depthFactor
    // takes it back to the unit of the depth record.
    row.depth = m_range.start + i * m_range.step;
    const float fileDepth = float(row.depth / m_src.depthFactor);
    float frac = 0.0f;
    const int found =
        depthdata::FindRowForDepth(depth, m_src.depthTrack, fileDepth, m_depthRow, m_sense, &frac);
    // A failed search keeps the last good position as the start for the next row.
    if (found >= 0)
        m_depthRow = found;
    // Column 0 of both records is the time, so tracks and channels are read at their index plus
    // one.
    row.time = InterpolateValue(depth, frac, found, 0);
    if (m_src.tensionTrack >= 0)
        row.tension = InterpolateValue(depth, frac, found, m_src.tensionTrack + 1);
    if (m_src.speedTrack >= 0)
        row.speed = InterpolateValue(depth, frac, found, m_src.speedTrack + 1);
    float timeFrac = 0.0f;
    const int timeRow = FindRowForTime(time, row.time, &timeFrac);
    const int channels = std::max(time.Channels(), 0);
    row.values.resize(size_t(channels));
    // With onlyChannel set, the loop covers that one channel, or nothing when the index is past
    // the last. The other entries of `values` are not refreshed and must not be read as belonging
    // to this row.
    const int first = onlyChannel >= 0 ? std::min(onlyChannel, channels) : 0;
    const int end = onlyChannel >= 0 ? std::min(onlyChannel + 1, channels) : channels;
    for (int ch = first; ch < end; ++ch)
        row.values[size_t(ch)] = m_src.angles ? InterpolateAngle(time, timeFrac, timeRow, ch + 1)
                                              : InterpolateValue(time, timeFrac, timeRow, ch + 1);
}

// Needs a range that PlanDepthRange accepted, since it divides by the step.
DensitySettings DensityFor(const DisplayUnits& units, float densityFilter, float wellDeviation,
                           const DepthRange& range) {
    const bool feet = units.Feet();
    DensitySettings d;
    // The half window is at most a tenth of the pass, so short passes are smoothed less. A filter
    // of 5 at a step of 0.25 gives 20 rows on a pass of 100, but only 8 on a pass of 20, where the
    // limit is 2.
    const float x = std::min(densityFilter, float(std::fabs(range.stop - range.start) / 10.0));
    d.halfWindow = int(std::floor(x / std::fabs(range.step)));
    const float filterMeters = feet ? densityFilter * 0.3048f : densityFilter;
    d.filterParameter = int(std::ceil(filterMeters * 1000.0f));
    // A gradient per foot becomes one per metre, and dividing by the cosine turns a gradient along
    // the hole into a vertical one: at 60 degrees of deviation it doubles.
    float k = (feet ? 3.2808399f : 1.0f) / std::cos(wellDeviation * 3.141592f / 180.0f);
    d.factor = k * units.density.perGcc;
    return d;
}

// ---------------------------------------------------------------------------
// Text

Fixed ParseFixed(std::string_view format) {
    Fixed f;
    size_t i = format.find('%');
    if (i == std::string_view::npos)
        return f;
    ++i;
    int width = 0;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
        width = std::min(width * 10 + (format[i++] - '0'), 64);
    f.width = width;
    if (i < format.size() && format[i] == '.') {
        ++i;
        int precision = 0;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
            precision = std::min(precision * 10 + (format[i++] - '0'), 20);
        f.precision = precision;
    }
    return f;
}

// Both give the exactly rounded decimal of the binary value, and to_chars
// does it without the printf machinery, which the rows of a long pass would
// otherwise spend most of their time in.
void AppendFixed(std::string& out, Fixed f, double value) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, f.precision);
    if (result.ec != std::errc()) {
        out += numbers::Format("%*.*f", f.width, f.precision, value);
        return;
    }
    const int length = int(result.ptr - buffer);
    // to_chars knows no width, so the blanks are added here. A longer number is written in full
    // and widens its column.
    if (length < f.width)
        out.append(size_t(f.width - length), ' ');
    out.append(buffer, result.ptr);
}

std::vector<ChannelOut> ChannelOutputs(const DataFileRecord& time, const std::vector<std::string>& labels,
                                       const DisplayUnits& units) {
    const int channels = std::max(time.Channels(), 0);
    std::vector<ChannelOut> outs(static_cast<size_t>(channels));
    for (int ch = 0; ch < channels; ++ch) {
        ChannelOut& o = outs[size_t(ch)];
        // The starting layout for every channel; scale 1 and offset 0 leave the value as recorded.
        // A channel beyond the end of `labels` keeps this.
        o.format = {12, time.decimals[size_t(ch)]};
        const std::string label = ch < int(labels.size()) ? Lowered(labels[size_t(ch)]) : std::string();
        if (Has(label, "[degc]")) {
            o.scale = units.tempFactor;
            o.offset = units.tempOffset;
        } else if (Has(label, "[bar]")) {
            o.scale = units.pressureFactor;
            o.offset = units.pressureOffset;
            // A format of "%9.3f" becomes "%12.3f", so pressures line up with the 12-wide channels
            // and their headings.
            o.format = ParseFixed(ReplaceAll(units.pressureFormat, "9", "12"));
        }
    }
    return outs;
}

void AppendRowText(std::string& out, const Row& row, const RowFormat& f) {
    AppendFixed(out, {10, 3}, row.depth);
    // Time is divided by its unit factor, while the channels below are multiplied by their scale
    // before the offset is added.
    AppendFixed(out, f.time, row.time / f.timeUnitFactor);
    if (f.tension)
        AppendFixed(out, {10, 3}, row.tension);
    if (f.speed)
        AppendFixed(out, {10, 3}, row.speed);
    const size_t channels = std::min(f.channels.size(), row.values.size());
    for (size_t ch = 0; ch < channels; ++ch) {
        const ChannelOut& o = f.channels[ch];
        AppendFixed(out, o.format, row.values[ch] * o.scale + o.offset);
    }
}

void AppendDensityText(std::string& out, bool haveDensity, float density, const DensityUnit& unit) {
    if (!haveDensity)
        out += PadLeft(kNullValue, 10);
    else
        AppendFixed(out, Fixed{10, unit.decimals}, density);
}

std::string ElapsedTimeText(float seconds, Fixed format, const TimeUnit& unit) {
    std::string text;
    AppendFixed(text, format, seconds / double(unit.factor));
    return text + " " + unit.word;
}

// The starting line is copied and the curve block line is not. A curve block title before the
// start is ignored; without a start the result is empty, and without an end the copy runs to the
// last line.
std::vector<std::string> ToolBlockLines(const std::vector<std::string>& surveyLines) {
    std::vector<std::string> lines;
    bool copying = false;
    for (const std::string& line : surveyLines) {
        if (!copying && Has(line, "# VORN-M SN:"))
            copying = true;
        else if (copying && Has(line, "~CURVE INFORMATION BLOCK"))
            break;
        if (copying)
            lines.push_back(line);
    }
    return lines;
}

// Builds the blocks in file order while collecting the two heading lines of the data table, which
// are added last. Depths in `range` are written as they are, so they must already be in the
// display unit.
std::string HeaderText(const Header& hd) {
    const bool feet = hd.units.Feet();
    const DepthRange& r = hd.range;
    const std::string depthSuffix = std::string("  ") + hd.units.depth.label;
    std::string h = laslines::kVersionBlock;
    h += "#--------------------------------------------------\n";
    h += "#Merged Files: \n";
    h += "# Depth File:" + hd.depthFilePath + "\n";
    h += "# Data  File:" + hd.dataFilePath + "\n";
    h += "# Reference Time: " + hd.logStartTime.Format("%d-%m-%y, %H:%M:%S") + "\n";
    h += "# Initial Time:   " + hd.startTimeText + "\n";
    h += "# End Time:       " + hd.endTimeText + "\n";
    h += numbers::Format("# Initial Depth: %10.3f", r.start) + depthSuffix + "\n";
    h += numbers::Format("# End Depth:     %10.3f", r.stop) + depthSuffix + "\n";
    for (const std::string& line : hd.toolLines)
        h += line + "\n";
    if (hd.density) {
        h += numbers::Format("# Density Filter:  %10.3f", double(hd.densityFilter)) + depthSuffix + "\n";
        h += numbers::Format("# Well Deviation:%10.1fdegrees\n", double(hd.wellDeviation));
    }
    h += "#--------------------------------------------------\n";
    h += laslines::kWellBlockTitle;
    // The blanks differ between the two sets so that the colon stays in the same column for "Feet"
    // and "Meters".
    if (feet) {
        h += numbers::Format("STRT.Feet %10.3f             : START DEPTH\n", r.start);
        h += numbers::Format("STOP.Feet %10.3f             : STOP DEPTH\n", r.stop);
        h += numbers::Format("STEP.Feet %10.3f             : STEP VALUE\n", r.step);
    } else {
        h += numbers::Format("STRT.Meters %10.3f           : START DEPTH\n", r.start);
        h += numbers::Format("STOP.Meters %10.3f           : STOP DEPTH\n", r.stop);
        h += numbers::Format("STEP.Meters %10.3f           : STEP VALUE\n", r.step);
    }
    h += laslines::kNullLine;
    h += "COMP." + PadRight(hd.client, 28) + ": COMPANY NAME\n";
    h += "WELL." + PadRight(hd.well, 28) + ": WELL NAME\n";
    h += "FLD." + PadRight(hd.field, 29) + ": FIELD NAME\n";
    h += "LOC.                             : LOCATION\n"
         "API.                             : API REFERENCE NUMBER\n"
         "CTRY.                            : COUNTRY\n"
         "CNTY.                            : COUNTY\n"
         "STAT.                            : STATE\n"
         "SRVC.                            : SERVICE COMPANY\n";
    h += numbers::Format("DATE.%02d-%02d-20%02d", int(hd.startTimeParts[3]), int(hd.startTimeParts[4]),
                         int(hd.startTimeParts[5])) +
         "                  : LOGDATE {MM-DD-YYYY}\n";
    h += "UWI.                             : UNIQUE WELL IDENTIFIER\n";
    h += laslines::kCurveBlockTitle;
    h += std::string("DEPT.") + (feet ? "Feet  " : "Meters") + "                   : \n";
    h += "ELTIM." + LasTimeCurveUnit(hd.units.time) + "                    : Elapsed Time\n";
    // Both heading lines grow together with the curve block below, so each curve entry and its
    // heading come from the same loop step.
    std::string columnLine = "#    DEPT       ELTIM ";
    std::string unitLine =
        std::string("~A ") + (feet ? "  Feet " : "Meters ") + LasTimeColumnHeading(hd.units.time, 11);
    for (const Header::Track& track : hd.tracks) {
        const std::string mnemonic = TrackMnemonic(track.label);
        std::string unit = TrackUnit(track.label);
        h += PadRight(mnemonic + "." + unit, 30) + ":\n";
        columnLine += PadLeft(mnemonic + " ", 10);
        // Only the heading is shortened, as the curve entry is already written. "ft/minute" and
        // its blank would fill all 10 characters and leave no gap to the column before.
        if (track.speed)
            unit = ReplaceAll(unit, "minute", "min");
        unitLine += PadLeft(unit + " ", 10);
    }
    // Looks for the bare unit, whereas ChannelOutputs looks for it in brackets within the label.
    // The two must pick the same channels, or values and printed units would disagree.
    const auto mappedUnit = [&](const std::string& unit) {
        const std::string lower = Lowered(unit);
        if (Has(lower, "degc"))
            return hd.units.tempLabel;
        if (Has(lower, "bar"))
            return hd.units.pressureLabel;
        return unit;
    };
    const size_t channels =
        std::min({hd.channelNames.size(), hd.channelUnits.size(), hd.channelDescriptions.size()});
    for (size_t ch = 0; ch < channels; ++ch) {
        const std::string unit = mappedUnit(hd.channelUnits[ch]);
        h += PadRight(hd.channelNames[ch] + "." + unit, 30) + ":" + hd.channelDescriptions[ch] + "\n";
        columnLine += PadLeft(hd.channelNames[ch], 12);
        unitLine += PadLeft(unit, 12);
    }
    if (hd.density) {
        h += PadRight(std::string("WDENS.") + hd.units.density.label, 30) + ": Fluid Density\n";
        columnLine += "    WDENS";
        unitLine += PadLeft(hd.units.density.label, 9);
    }
    h += laslines::kOtherSections;
    h += laslines::kWellData;
    // The unit line begins with "~A", which opens the data section in LAS, so it has to come last;
    // the column names go before it as a "#" comment.
    h += columnLine + "\n" + unitLine + "\n";
    return h;
}

} // namespace mergedlas
