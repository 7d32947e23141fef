#include "transfer/PassMerge.h"

#include "datafiles/DataFileQueries.h"
#include "datafiles/DepthQueries.h"
#include "datafiles/TimeLasHeader.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/TextFile.h"
#include "platform/TextScanner.h"
#include "platform/VerificationCode.h"
#include "res/StringIds.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr uint32_t kSecondsBit = 0x40;
constexpr uint32_t kMinutesBit = 0x80;
constexpr uint32_t kHoursBit = 0x200;
constexpr uint32_t kMetersBit = 0x400;
constexpr uint32_t kFeetBit = 0x800;
constexpr uint32_t kPpgBit = 0x20000;
constexpr uint32_t kKgM3Bit = 0x40000;

constexpr double kMeterSteps[10] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10};
constexpr double kFootSteps[10] = {0.0625, 0.125, 0.25, 0.5, 1, 2, 5, 10, 20, 30};
constexpr const char* kNullText = "-999.2500";
// No pass of a real job comes near this; a depth cell that is no sensible
// number must not start an endless resampling.
constexpr double kMaxMergeRows = 50e6;
constexpr int kProgressEvery = 100;

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string PadRight(std::string text, size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string PadLeft(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

bool Blank(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

// Width and precision of a "%W.Pf" (or "%W.Plf") format, so that numbers are
// written with a literal format whatever the settings hold.
struct Fixed {
    int width = 0;
    int precision = 6;
};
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

// As "%*.*f": both give the exactly rounded decimal of the binary value, and
// to_chars does it without the printf machinery, which the rows of a long
// pass would otherwise spend most of their time in.
void AppendFixed(std::string& out, Fixed f, double value) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, f.precision);
    if (result.ec != std::errc()) {
        out += numbers::Format("%*.*f", f.width, f.precision, value);
        return;
    }
    const int length = int(result.ptr - buffer);
    if (length < f.width)
        out.append(size_t(f.width - length), ' ');
    out.append(buffer, result.ptr);
}

const char* DensityUnit(uint32_t mask) {
    if (mask & kPpgBit)
        return "PPG";
    if (mask & kKgM3Bit)
        return "KG/M3";
    return "G/CC";
}

// The mnemonic of a depth track label: up to its first blank; the unit
// between "(" and ")" when the label has "(", else between "[" and "]".
std::string TrackMnemonic(const std::string& label) {
    return label.substr(0, label.find(' '));
}
std::string TrackUnit(const std::string& label) {
    const bool round = Contains(label, "(");
    const size_t open = label.find(round ? '(' : '[');
    if (open == std::string::npos)
        return {};
    const size_t close = label.find(round ? ')' : ']', open + 1);
    return label.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Only a file the merge wrote: never a folder that happens to bear its name.
void RemoveFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec))
        std::filesystem::remove(path, ec);
}

// The scratch rows read back a large block at a time (the rows of a long
// pass are read once, line by line, with their CR LF ends).
class ScratchLines {
public:
    ~ScratchLines() { Close(); }
    bool Open(const std::string& path) {
        m_file = std::fopen(path.c_str(), "rb");
        m_buffer.resize(1 << 20);
        return m_file != nullptr;
    }
    void Close() {
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
    }
    // The next line without its line end; false at the end.
    bool Next(std::string_view& line) {
        for (;;) {
            const char* begin = m_buffer.data() + m_start;
            const char* end = m_buffer.data() + m_end;
            if (const void* lf = std::memchr(begin, '\n', size_t(end - begin))) {
                const char* stop = static_cast<const char*>(lf);
                m_start = size_t(stop + 1 - m_buffer.data());
                m_consumed += int64_t(stop + 1 - begin);
                if (stop > begin && stop[-1] == '\r')
                    --stop;
                line = std::string_view(begin, size_t(stop - begin));
                return true;
            }
            // Keep the unfinished line and read more behind it.
            std::memmove(m_buffer.data(), begin, size_t(end - begin));
            m_end = size_t(end - begin);
            m_start = 0;
            if (m_end == m_buffer.size())
                m_buffer.resize(m_buffer.size() * 2);
            const size_t got =
                m_file ? std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_file) : 0;
            if (got == 0) {
                m_failed = m_file && std::ferror(m_file);
                if (m_end == 0)
                    return false;
                // A last line without a line end.
                line = std::string_view(m_buffer.data(), m_end);
                m_consumed += int64_t(m_end);
                m_start = m_end = 0;
                return true;
            }
            m_end += got;
        }
    }
    int64_t Consumed() const { return m_consumed; }
    bool Failed() const { return m_failed; }

private:
    std::FILE* m_file = nullptr;
    std::vector<char> m_buffer;
    size_t m_start = 0;
    size_t m_end = 0;
    int64_t m_consumed = 0;
    bool m_failed = false;
};

} // namespace

std::string NextFreeNumberedFile(const std::string& prefix, const std::string& suffix) {
    for (int n = 1;; ++n) {
        std::string path = prefix + std::to_string(n) + suffix;
        std::FILE* f = std::fopen(path.c_str(), "r");
        if (!f)
            return path;
        std::fclose(f);
    }
}

float MeanOfRange(int first, int last, const float* values) {
    float sum = 0.0f;
    for (int i = first; i <= last; ++i)
        sum += values[i];
    return sum / float(last - first + 1);
}

void ComputeDensity(int rows, int halfWindow, float factor, float* depth, const float* pressure,
                    float* density) {
    if (rows < 3)
        return;
    float* d = density;
    for (int i = 0; i + 1 < rows; ++i)
        d[i] = factor * (pressure[i + 1] - pressure[i]) / (depth[i + 1] - depth[i]) * 10.1972f;
    d[rows - 1] = d[rows - 2] + (d[rows - 2] - d[rows - 3]) * 0.5f;
    const float first = d[0];
    const float second = d[1];
    float previous = d[0];
    for (int i = 1; i <= rows - 2; ++i) {
        const float own = d[i];
        d[i] = (own + previous) / 2.0f;
        previous = own;
    }
    d[0] = first - (second - first) * 0.5f;
    const int n = halfWindow;
    if (n <= 0)
        return;
    const int w = 2 * n + 1;
    float* r = depth;
    if (rows >= w) {
        for (int i = 0; i < n; ++i)
            r[i] = MeanOfRange(0, 2 * i, d);
        float sum = 0.0f;
        for (int i = 0; i <= 2 * n; ++i)
            sum += d[i];
        r[n] = sum / float(w);
        for (int i = n + 1; i <= rows - n - 1; ++i) {
            sum += d[i + n] - d[i - n - 1];
            r[i] = sum / float(w);
        }
        for (int j = rows - n; j < rows; ++j) {
            const int h = rows - 1 - j;
            r[j] = MeanOfRange(j - h, rows - 1, d);
        }
    } else {
        const int half = (rows + 1) / 2;
        for (int j = 0; j < half; ++j)
            r[j] = MeanOfRange(0, 2 * j, d);
        for (int i = half; i < rows; ++i) {
            const int h = rows - 1 - i;
            r[i] = MeanOfRange(i - h, rows - 1, d);
        }
    }
    std::copy(r, r + rows, density);
}

double MergeDepthStep(uint32_t unitsMask, int index) {
    if (index < 0 || index > 9)
        return 0.0;
    return (unitsMask & kMetersBit) ? kMeterSteps[index] : kFootSteps[index];
}

DepthSample SnapToDepthSample(const DataFileRecord& depth, int depthTrack, float time) {
    DepthSample s;
    s.time = time;
    s.depth = -1.0f;
    if (depth.rowCount < 1)
        return s;
    float frac = 0.0f;
    int row = FindRowForTime(depth, time, &frac);
    if (row < 0) {
        row = depth.rowCount - 1;
        s.time = depth.TimeAt(row);
    } else {
        const float t0 = depth.TimeAt(row);
        const float t1 = depth.TimeAt(row + 1);
        if (time - t0 > t1 - time)
            ++row;
        s.time = depth.TimeAt(row);
    }
    s.depth = GetValue(depth, row, depthTrack + 1);
    return s;
}

PassGridRow AddDepthInterval(const DataFileRecord& depth, int depthTrack, double depthFactor, float timeA,
                             float timeB) {
    float lo = std::min(timeA, timeB);
    float hi = std::max(timeA, timeB);
    lo = std::clamp(lo, depth.firstTime, std::max(depth.firstTime, depth.lastTime));
    hi = std::clamp(hi, depth.firstTime, std::max(depth.firstTime, depth.lastTime));
    PassGridRow row;
    row.startTime = lo;
    row.startDepth = float(depthFactor * SnapToDepthSample(depth, depthTrack, lo).depth);
    row.endTime = hi;
    row.endDepth = float(depthFactor * SnapToDepthSample(depth, depthTrack, hi).depth);
    return row;
}

std::vector<PassGridRow> AddPassIntervals(const DataFileRecord& depth, int depthTrack, double depthFactor) {
    float times[4] = {};
    const int passes = depthdata::FindPassIntervals(depth, depthTrack, times);
    std::vector<PassGridRow> rows;
    for (int p = 0; p < std::min(passes, 2); ++p)
        rows.push_back(AddDepthInterval(depth, depthTrack, depthFactor, times[2 * p], times[2 * p + 1]));
    return rows;
}

// ---------------------------------------------------------------------------
// The merged LAS

bool PassMerger::WriteMergedLas(float startTime, float endTime, const std::string& path, float startDepth,
                                float endDepth) {
    const MergeContext& c = m_ctx;
    MessageSink& messages = *c.messages;
    const DataFileRecord& time = *c.timeData;
    const DataFileRecord& depth = *c.depthData;
    const uint32_t mask = c.unitsMask;
    const bool feet = (mask & kFeetBit) != 0;
    const bool meters = (mask & kMetersBit) != 0;
    const std::string scratchPath = (std::filesystem::path(path).parent_path() / "~TEMP_FILE").string();
    const auto fail = [&] {
        RemoveFile(scratchPath);
        RemoveFile(path);
        messages.AddMessage(513, MessageKind::ERROR, kMergedDataNotSaved, {}, true, true, false, "Message");
        return false;
    };
    const auto progressRange = [&](int low, int high) {
        if (c.progressRange)
            c.progressRange(low, high);
    };
    const auto progress = [&](int position) {
        if (c.progressPosition)
            c.progressPosition(position);
    };

    const bool hasTension = c.tensionTrack >= 0 && c.tensionTrack < depth.Channels();
    const bool hasSpeed = c.speedTrack >= 0 && c.speedTrack < depth.Channels();
    const int channels = time.Channels();
    const bool density = c.addChannel && c.pressureChannel >= 0 && c.pressureChannel < channels;

    // Both ends move inward onto multiples of the step.
    const double s = endDepth >= startDepth ? std::fabs(m_step) : -std::fabs(m_step);
    const double stop = std::floor(double(endDepth) / s) * s;
    const double start = std::ceil(double(startDepth) / s) * s;
    const double count = std::floor((stop - start) / s + 0.1) + 1.0;
    if (!(s != 0.0) || !std::isfinite(count) || count > kMaxMergeRows)
        return fail();
    const int n = std::max(int(count), 0);
    progressRange(0, n);

    TextFileWriter scratch;
    if (!scratch.Open(scratchPath, "w"))
        return fail();

    // Each channel in its display unit and number layout.
    struct ChannelOut {
        float scale = 1.0f;
        float offset = 0.0f;
        Fixed format;
    };
    std::vector<ChannelOut> outs(size_t(std::max(channels, 0)));
    for (int ch = 0; ch < channels; ++ch) {
        ChannelOut& o = outs[size_t(ch)];
        o.format = {12, time.decimals[size_t(ch)]};
        const std::string label =
            ch < int(c.timeLabels.size()) ? Lower(c.timeLabels[size_t(ch)]) : std::string();
        if (Contains(label, "[degc]")) {
            o.scale = c.tempFactor;
            o.offset = c.tempOffset;
        } else if (Contains(label, "[bar]")) {
            o.scale = c.pressureFactor;
            o.offset = c.pressureOffset;
            o.format = ParseFixed(ReplaceAll(c.pressureFormat, "9", "12"));
        }
    }
    const Fixed timeFormat = ParseFixed(c.fileTimeFormat);

    std::vector<float> depths, pressures, densities;
    if (density) {
        depths.assign(size_t(n), 0.0f);
        pressures.assign(size_t(n), 0.0f);
        densities.assign(size_t(n), 0.0f);
    }

    const int sense = s > 0 ? 1 : -1;
    float frac = 0.0f;
    int depthRow = std::max(FindRowForTime(depth, startTime, &frac), 0);
    std::string rows;
    rows.reserve(1 << 16);
    bool good = true;
    for (int i = 0; i < n && good; ++i) {
        const double d = start + i * s;
        const float fileDepth = float(d / c.depthFactor);
        frac = 0.0f;
        const int row = depthdata::FindRowForDepth(depth, c.depthTrack, fileDepth, depthRow, sense, &frac);
        if (row >= 0)
            depthRow = row;
        const float t = InterpolateValue(depth, frac, row, 0);
        AppendFixed(rows, {10, 3}, d);
        AppendFixed(rows, timeFormat, t / c.timeUnitFactor);
        if (hasTension)
            AppendFixed(rows, {10, 3}, InterpolateValue(depth, frac, row, c.tensionTrack + 1));
        if (hasSpeed)
            AppendFixed(rows, {10, 3}, InterpolateValue(depth, frac, row, c.speedTrack + 1));
        float timeFrac = 0.0f;
        const int timeRow = FindRowForTime(time, t, &timeFrac);
        for (int ch = 0; ch < channels; ++ch) {
            const float v = c.continuousMode ? InterpolateAngle(time, timeFrac, timeRow, ch + 1)
                                             : InterpolateValue(time, timeFrac, timeRow, ch + 1);
            const ChannelOut& o = outs[size_t(ch)];
            AppendFixed(rows, o.format, v * o.scale + o.offset);
            if (density && ch == c.pressureChannel)
                pressures[size_t(i)] = v;
        }
        if (density)
            depths[size_t(i)] = float(d);
        rows += "\r\n";
        if ((i + 1) % kProgressEvery == 0) {
            progress(i + 1);
            good = scratch.WriteCrLfText(rows);
            rows.clear();
        }
    }
    good = good && scratch.WriteCrLfText(rows);
    rows.clear();
    if (!scratch.Close() || !good)
        return fail();

    ScratchLines in;
    TextFileWriter out;
    if (!in.Open(scratchPath) || !out.Open(path, "w")) {
        out.Close();
        return fail();
    }
    const int64_t scratchSize = int64_t(std::filesystem::file_size(scratchPath));
    progressRange(0, int(std::min<int64_t>(scratchSize, INT32_MAX)));

    const double stepAbs = std::fabs(s);
    if (density) {
        const float x = std::min(c.densityFilter, float(std::fabs(stop - start) / 10.0));
        const int half = int(std::floor(x / stepAbs));
        const float filterMeters = feet ? c.densityFilter * 0.3048f : c.densityFilter;
        if (c.saveParameter) {
            c.saveParameter(18, int(std::ceil(filterMeters * 1000.0f)));
            c.saveParameter(19, 1);
        }
        float k = (feet ? 3.2808399f : 1.0f) / std::cos(c.wellDeviation * 3.141592f / 180.0f);
        if (mask & kPpgBit)
            k *= 8.345404452f;
        else if (mask & kKgM3Bit)
            k *= 1000.0f;
        if (n >= 3)
            ComputeDensity(n, half, k, depths.data(), pressures.data(), densities.data());
    } else if (c.saveParameter) {
        c.saveParameter(19, 0);
    }

    // The header, now that the rows are known.
    const char* timeSuffix = (mask & kHoursBit)     ? " hr"
                             : (mask & kMinutesBit) ? " mins"
                             : (mask & kSecondsBit) ? " secs"
                                                    : "";
    const char* timeCurve = (mask & kHoursBit) ? "hr  " : (mask & kMinutesBit) ? "mins" : "secs";
    const char* timeColumn = (mask & kHoursBit)     ? "         hr "
                             : (mask & kMinutesBit) ? "       mins "
                                                    : "       secs ";
    const char* depthSuffix = feet ? "  Feet" : meters ? "  Meters" : "";
    const auto timeText = [&](float seconds) {
        if (c.absoluteTime && c.formatGridTime)
            return c.formatGridTime(seconds);
        std::string text;
        AppendFixed(text, timeFormat, seconds / c.timeUnitFactor);
        return text + timeSuffix;
    };
    std::string h = laslines::kVersionBlock;
    h += "#--------------------------------------------------\n";
    h += "#Merged Files: \n";
    h += "# Depth File:" + c.depthFilePath + "\n";
    h += "# Data  File:" + c.dataFilePath + "\n";
    h += "# Reference Time: " + c.logStartTime.Format("%d-%m-%y, %H:%M:%S") + "\n";
    h += "# Initial Time:   " + timeText(startTime) + "\n";
    h += "# End Time:       " + timeText(endTime) + "\n";
    h += numbers::Format("# Initial Depth: %10.3f", start) + depthSuffix + "\n";
    h += numbers::Format("# End Depth:     %10.3f", stop) + depthSuffix + "\n";
    if (c.continuousMode) {
        std::vector<std::string> lines;
        if (textfile::ReadLines(c.dataFilePath, lines)) {
            bool copying = false;
            for (const std::string& line : lines) {
                if (!copying && Contains(line, "# VORN-M SN:"))
                    copying = true;
                else if (copying && Contains(line, "~CURVE INFORMATION BLOCK"))
                    break;
                if (copying)
                    h += line + "\n";
            }
        }
    }
    if (density) {
        h += numbers::Format("# Density Filter:  %10.3f", double(c.densityFilter)) + depthSuffix + "\n";
        h += numbers::Format("# Well Deviation:%10.1fdegrees\n", double(c.wellDeviation));
    }
    h += "#--------------------------------------------------\n";
    h += laslines::kWellBlockTitle;
    if (feet) {
        h += numbers::Format("STRT.Feet %10.3f             : START DEPTH\n", start);
        h += numbers::Format("STOP.Feet %10.3f             : STOP DEPTH\n", stop);
        h += numbers::Format("STEP.Feet %10.3f             : STEP VALUE\n", s);
    } else {
        h += numbers::Format("STRT.Meters %10.3f           : START DEPTH\n", start);
        h += numbers::Format("STOP.Meters %10.3f           : STOP DEPTH\n", stop);
        h += numbers::Format("STEP.Meters %10.3f           : STEP VALUE\n", s);
    }
    h += laslines::kNullLine;
    h += "COMP." + PadRight(c.client, 28) + ": COMPANY NAME\n";
    h += "WELL." + PadRight(c.well, 28) + ": WELL NAME\n";
    h += "FLD." + PadRight(c.field, 29) + ": FIELD NAME\n";
    h += "LOC.                             : LOCATION\n"
         "API.                             : API REFERENCE NUMBER\n"
         "CTRY.                            : COUNTRY\n"
         "CNTY.                            : COUNTY\n"
         "STAT.                            : STATE\n"
         "SRVC.                            : SERVICE COMPANY\n";
    h += numbers::Format("DATE.%02d-%02d-20%02d", int(c.startTimeParts[3]), int(c.startTimeParts[4]),
                         int(c.startTimeParts[5])) +
         "                  : LOGDATE {MM-DD-YYYY}\n";
    h += "UWI.                             : UNIQUE WELL IDENTIFIER\n";
    h += laslines::kCurveBlockTitle;
    h += std::string("DEPT.") + (feet ? "Feet  " : "Meters") + "                   : \n";
    h += std::string("ELTIM.") + timeCurve + "                    : Elapsed Time\n";
    std::string columnLine = "#    DEPT       ELTIM ";
    std::string unitLine = std::string("~A ") + (feet ? "  Feet " : "Meters ") + timeColumn;
    for (const int track : {c.tensionTrack, c.speedTrack}) {
        if (!(track == c.tensionTrack ? hasTension : hasSpeed))
            continue;
        const std::string label = track < int(c.depthLabels.size()) ? c.depthLabels[size_t(track)] : "";
        const std::string mnemonic = TrackMnemonic(label);
        std::string unit = TrackUnit(label);
        h += PadRight(mnemonic + "." + unit, 30) + ":\n";
        columnLine += PadLeft(mnemonic + " ", 10);
        if (track == c.speedTrack)
            unit = ReplaceAll(unit, "minute", "min");
        unitLine += PadLeft(unit + " ", 10);
    }
    const auto mappedUnit = [&](const std::string& unit) {
        const std::string lower = Lower(unit);
        if (Contains(lower, "degc"))
            return c.tempUnitLabel;
        if (Contains(lower, "bar"))
            return c.pressureUnitLabel;
        return unit;
    };
    for (int ch = 0; ch < channels; ++ch) {
        const std::string unit = mappedUnit(time.channelUnit[size_t(ch)]);
        h += PadRight(time.channelName[size_t(ch)] + "." + unit, 30) + ":" +
             time.channelDescription[size_t(ch)] + "\n";
        columnLine += PadLeft(time.channelName[size_t(ch)], 12);
        unitLine += PadLeft(unit, 12);
    }
    if (density) {
        h += PadRight(std::string("WDENS.") + DensityUnit(mask), 30) + ": Fluid Density\n";
        columnLine += "    WDENS";
        unitLine += PadLeft(DensityUnit(mask), 9);
    }
    h += laslines::kOtherSections;
    h += laslines::kWellData;
    h += columnLine + "\n" + unitLine + "\n";
    good = out.Write(h);

    // The rows, with the density at the end of each.
    const bool kgm3 = !(mask & kPpgBit) && (mask & kKgM3Bit);
    std::string_view line;
    std::string block;
    int k = 0;
    while (good && in.Next(line)) {
        block += line;
        if (density) {
            if (n < 3)
                block += PadLeft(kNullText, 10);
            else if (k < n)
                AppendFixed(block, kgm3 ? Fixed{10, 1} : Fixed{10, 3}, densities[size_t(k)]);
        }
        block += "\r\n";
        ++k;
        if (k % kProgressEvery == 0) {
            progress(int(std::min<int64_t>(in.Consumed(), INT32_MAX)));
            good = out.WriteCrLfText(block);
            block.clear();
        }
    }
    good = good && !in.Failed() && out.WriteCrLfText(block);
    progress(int(std::min<int64_t>(scratchSize, INT32_MAX)));
    in.Close();
    if (!out.Close() || !good)
        return fail();
    RemoveFile(scratchPath);
    return true;
}

// ---------------------------------------------------------------------------
// The merge of the grid

void PassMerger::Merge(const std::vector<MergeGridRow>& rows, int stepIndex, CDepthShifter& shifter,
                       const std::optional<CDepthShifter::Channel>& densityEntry,
                       const std::function<void()>& confirmOffsets) {
    const MergeContext& c = m_ctx;
    m_step = MergeDepthStep(c.unitsMask, stepIndex);
    // The density column the rows carry must be a column of the shifter's
    // table too, or every row after it would be read one column off.
    const bool density = c.addChannel && c.pressureChannel >= 0 && c.pressureChannel < c.timeData->Channels();
    const size_t ownChannels = shifter.m_channels.size();
    if (density) {
        CDepthShifter::Channel entry;
        entry.name = "WDENS";
        entry.width = 10;
        shifter.m_channels.push_back(densityEntry ? *densityEntry : entry);
    }
    if (!c.textData && !c.continuousMode) {
        // The confirmation comes before the passes, whose direction gives
        // the step its sign: it shows the step's size.
        shifter.m_depthStep = float(std::fabs(m_step));
        if (confirmOffsets)
            confirmOffsets();
    } else {
        shifter.m_generalOffsetText = "0.00";
        shifter.m_channelOffsetCorrection = 0;
    }
    for (const MergeGridRow& row : rows) {
        if (Blank(row.cells[0]) || Blank(row.cells[2]))
            continue;
        MergeOne(row, shifter);
    }
    if (c.saveParameter)
        c.saveParameter(5, stepIndex);
    shifter.m_channels.resize(ownChannels);
    c.messages->AddMessage(508, MessageKind::MESSAGE, kDataMergingCompleted, {}, false, true, true,
                           "Message");
}

bool PassMerger::MergeOne(const MergeGridRow& row, CDepthShifter& shifter) {
    const MergeContext& c = m_ctx;
    MessageSink& messages = *c.messages;
    const float startTime = c.parseGridTime(row.cells[0]);
    const float endTime = c.parseGridTime(row.cells[2]);
    const float startDepth = float(numbers::ParseDouble(row.cells[1]));
    const float endDepth = float(numbers::ParseDouble(row.cells[3]));
    if (endTime == startTime) {
        messages.AddMessage(
            516, MessageKind::MESSAGE, kBlankText,
            numbers::Format("Merged File #%i Failed: End Time equals Start Time", row.gridRow), false, true,
            true, "Message");
        return false;
    }
    const std::string& data = c.dataFilePath;
    const std::string base = data.substr(0, data.size() >= 4 ? data.size() - 4 : 0);
    const bool down = startDepth < endDepth;
    const std::string passPath = NextFreeNumberedFile(base + (down ? "_PASS_DOWN_" : "_PASS_UP_"), ".LAS");
    const std::string mergedPath = passPath.substr(0, passPath.size() - 4) + "_TEMP.LAS";
    if (!WriteMergedLas(startTime, endTime, mergedPath, startDepth, endDepth))
        return false;

    const auto abandon = [&](bool report) {
        shifter.m_lasFile = TextScanner();
        RemoveFile(mergedPath);
        RemoveFile(passPath);
        if (report)
            messages.AddMessage(513, MessageKind::ERROR, kMergedDataNotSaved, {}, true, true, false,
                                "Message");
        return false;
    };
    std::optional<TextScanner> merged = TextScanner::FromFile(mergedPath);
    if (!merged)
        return abandon(true);
    shifter.m_lasFile = std::move(*merged);
    shifter.m_lasPath = mergedPath;
    // The data start after the "~A" line, and the first depth.
    TextScanner& in = shifter.m_lasFile;
    in.Seek(0);
    std::string_view line;
    while (in.ReadLine(line) && !Contains(line, "~A")) {
    }
    shifter.m_dataStart = in.Position();
    float firstDepth = 0.0f;
    if (!in.ReadFloat(firstDepth, '.'))
        firstDepth = 0.0f;
    in.Seek(0);

    shifter.m_standalone = 0;
    shifter.m_firstDepth = firstDepth;
    shifter.m_depthStep = float(down ? std::fabs(m_step) : -std::fabs(m_step));
    shifter.m_unitFactor = (c.unitsMask & kFeetBit) ? 0.3048f : 1.0f;
    shifter.m_decimal = '.';
    shifter.m_nullText = kNullText;
    shifter.m_nullLength = 9;
    shifter.m_depthColumnWidth = 9;
    shifter.m_depthDecimals = 3;
    shifter.m_depthFormat = "%9.3f";
    for (CDepthShifter::Channel& channel : shifter.m_channels)
        channel.width = std::max(channel.width, shifter.m_nullLength + 1);
    shifter.m_outputPath = passPath;
    if (!shifter.m_outputFile.Open(passPath, "w"))
        return abandon(true);
    // The shifter reports its own failure (606) and removes what it wrote.
    if (!shifter.OnGenerateCorrectedLas())
        return abandon(false);
    shifter.m_lasFile = TextScanner();

    int64_t lineOffset = 0;
    if (!verification::FindLine(passPath, lineOffset) || !verification::CompleteFile(passPath, lineOffset))
        return abandon(true);
    (down ? m_lastPassDownFile : m_lastPassUpFile) = passPath;
    messages.AddMessage(507, MessageKind::MESSAGE, kBlankText, passPath + ":\nMerged File completed !", false,
                        true, true, "Message");
    RemoveFile(mergedPath);
    return true;
}
