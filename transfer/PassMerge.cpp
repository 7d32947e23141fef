/*
 * Turns time intervals of a log into LAS text at evenly stepped depths and passes that text
 * through the depth shifter to make the final pass files. Merge sets the step and the shifter's
 * channel table, then runs MergeOne for each usable grid row; MergeOne builds the text with
 * MergedLasText, sets up the shifter, and stores the result under a numbered name. WriteMergedLas
 * stores the same text directly, without the shifter. The step in m_step is shared state and has
 * to be set before either route samples rows. The free functions supply the density calculation,
 * the step tables and the grid's proposed intervals.
 */
#include "transfer/PassMerge.h"

#include "datafiles/DataFileQueries.h"
#include "datafiles/DepthQueries.h"
#include "datafiles/TimeLasHeader.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "platform/TextFile.h"
#include "platform/TextScanner.h"
#include "res/StringIds.h"
#include "toolmodel/UnitTables.h"
#include "transfer/MergedLas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// Both tables are indexed by the same selection, so they need ten entries each, in the order of
// the choices; MergeDepthStep checks for 0 to 9. Index 3, for example, means 0.1 m or 0.5 ft.
constexpr double kMeterSteps[10] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10};
constexpr double kFootSteps[10] = {0.0625, 0.125, 0.25, 0.5, 1, 2, 5, 10, 20, 30};
// Nine characters long; MergeOne gives the shifter this length as a separate number, so the two
// have to change together.
constexpr const char* kNullText = "-999.2500";
constexpr int kProgressEvery = 100;

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool Blank(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

// Text as it stands on disk: every line end CR LF, one that already is
// staying one.
std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        // The test for i == 0 keeps text[i - 1] inside the text when it begins with a line end.
        // For example, "a\nb\r\n" becomes "a\r\nb\r\n": only the first line end gains a CR.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

} // namespace

float MeanOfRange(int first, int last, const float* values) {
    float sum = 0.0f;
    for (int i = first; i <= last; ++i)
        sum += values[i];
    // Both ends count, hence the + 1: the range 2 to 4 is divided by 3. The caller must keep last
    // at or above first, since last == first - 1 would divide by zero.
    return sum / float(last - first + 1);
}

void ComputeDensity(int rows, int halfWindow, float factor, float* depth, const float* pressure,
                    float* density) {
    // The end formulas read three gradients, so a shorter pass is left alone and density keeps
    // whatever the caller put there.
    if (rows < 3)
        return;
    float* d = density;
    // Neighbouring depths must differ, because their difference is the divisor. On an upward pass
    // both differences change sign together, so the gradient keeps its sign.
    for (int i = 0; i + 1 < rows; ++i)
        d[i] = factor * (pressure[i + 1] - pressure[i]) / (depth[i + 1] - depth[i]) * 10.1972f;
    // The last row has no successor, so it continues the trend by half of the last change:
    // gradients ending 1.0, 1.2 give 1.3.
    d[rows - 1] = d[rows - 2] + (d[rows - 2] - d[rows - 3]) * 0.5f;
    // The first two gradients are kept now because the loop below overwrites d[1], and the first
    // row is extrapolated from the values before centring.
    const float first = d[0];
    const float second = d[1];
    float previous = d[0];
    for (int i = 1; i <= rows - 2; ++i) {
        const float own = d[i];
        d[i] = (own + previous) / 2.0f;
        // Carries the gradient as it was before averaging. Reading d[i - 1] instead would feed an
        // already averaged value into the next row.
        previous = own;
    }
    d[0] = first - (second - first) * 0.5f;
    const int n = halfWindow;
    if (n <= 0)
        return;
    const int w = 2 * n + 1;
    // The averages go into the depth buffer because the window still needs the unsmoothed
    // gradients in d. The depths are no longer needed once the differences are formed.
    float* r = depth;
    if (rows >= w) {
        // The window near the top shrinks evenly so that it stays centred on its row. With
        // halfWindow 2, row 0 takes itself alone and row 1 takes rows 0 to 2; row 2 is the first
        // with all five.
        for (int i = 0; i < n; ++i)
            r[i] = MeanOfRange(0, 2 * i, d);
        float sum = 0.0f;
        for (int i = 0; i <= 2 * n; ++i)
            sum += d[i];
        r[n] = sum / float(w);
        for (int i = n + 1; i <= rows - n - 1; ++i) {
            // Slides the full window by one row, adding the row that enters and dropping the one
            // that leaves. With halfWindow 2, row 3 adds d[5] and drops d[0].
            sum += d[i + n] - d[i - n - 1];
            r[i] = sum / float(w);
        }
        for (int j = rows - n; j < rows; ++j) {
            // h is the number of rows left below this one, which limits the window on both sides.
            // With 10 rows and halfWindow 2, row 8 has h = 1 and averages rows 7 to 9.
            const int h = rows - 1 - j;
            r[j] = MeanOfRange(j - h, rows - 1, d);
        }
    } else {
        // The full window does not fit anywhere, so each row takes the widest centred window the
        // pass allows. With 5 rows, half is 3: rows 0 to 2 average 1, 3 and 5 rows, and rows 3 and
        // 4 average 3 and 1.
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

double MergeDepthStep(const DepthUnit& unit, int index) {
    if (index < 0 || index > 9)
        return 0.0;
    return unit.Feet() ? kFootSteps[index] : kMeterSteps[index];
}

DepthSample SnapToDepthSample(const DataFileRecord& depth, int depthTrack, float time) {
    DepthSample s;
    s.time = time;
    // A depth of -1 together with the requested time is what the caller gets when the record has
    // no rows.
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
        // Only a strictly nearer later sample wins. Between samples at 10 s and 12 s, 11 s stays
        // on the first and 11.5 s moves to the second.
        if (time - t0 > t1 - time)
            ++row;
        s.time = depth.TimeAt(row);
    }
    // Track numbers start one below the column numbers GetValue takes, hence the + 1.
    s.depth = GetValue(depth, row, depthTrack + 1);
    return s;
}

PassGridRow AddDepthInterval(const DataFileRecord& depth, int depthTrack, double depthFactor, float timeA,
                             float timeB) {
    float lo = std::min(timeA, timeB);
    float hi = std::max(timeA, timeB);
    // The upper bound is never allowed below firstTime, since std::clamp is undefined when its
    // bounds are reversed, as they would be if lastTime were smaller.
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
    // The times come in start and end pairs, pass p using entries 2p and 2p + 1. The limit of two
    // passes keeps the reads inside the four entries.
    for (int p = 0; p < std::min(passes, 2); ++p)
        rows.push_back(AddDepthInterval(depth, depthTrack, depthFactor, times[2 * p], times[2 * p + 1]));
    return rows;
}

// ---------------------------------------------------------------------------
// The merged LAS

bool PassMerger::WriteMergedLas(float startTime, float endTime, const std::string& path, float startDepth,
                                float endDepth) {
    MessageSink& messages = *m_ctx.messages;
    std::string text;
    OutputFile out;
    // The text is built completely before a file is opened, so a depth range that cannot be
    // stepped never touches the path.
    if (!MergedLasText(startTime, endTime, startDepth, endDepth, text)) {
        messages.PostError(513, kMergedDataNotSaved, ": " + path + ": The depth range holds no row",
                           "Message");
        return false;
    }
    if (out.Open(path) && out.WriteCrLfText(text) && out.Finish())
        return true;
    out.Discard();
    messages.PostError(513, kMergedDataNotSaved, ": " + path + ": " + out.Failure(), "Message");
    return false;
}

bool PassMerger::MergedLasText(float startTime, float endTime, float startDepth, float endDepth,
                               std::string& text) {
    const MergeContext& c = m_ctx;
    const DataFileRecord& time = *c.timeData;
    const DataFileRecord& depth = *c.depthData;
    const auto progressRange = [&](int low, int high) {
        if (c.progressRange)
            c.progressRange(low, high);
    };
    const auto progress = [&](int position) {
        if (c.progressPosition)
            c.progressPosition(position);
    };

    // A track number outside the depth record counts as absent. The same flags choose the sampled
    // sources, the header entries and the row columns, which keeps the header in step with the
    // rows.
    const bool hasTension = c.tensionTrack >= 0 && c.tensionTrack < depth.Channels();
    const bool hasSpeed = c.speedTrack >= 0 && c.speedTrack < depth.Channels();
    const int channels = time.Channels();
    // Merge repeats this test to decide whether the shifter gets a density channel. The two
    // conditions must stay the same, or the text and the channel table disagree about the columns.
    const bool density = c.addChannel && c.pressureChannel >= 0 && c.pressureChannel < channels;

    mergedlas::DepthRange range;
    if (!mergedlas::PlanDepthRange(startDepth, endDepth, m_step, range))
        return false;
    const int n = range.rows;
    mergedlas::RowSources sources;
    sources.time = &time;
    sources.depth = &depth;
    sources.depthTrack = c.depthTrack;
    sources.tensionTrack = hasTension ? c.tensionTrack : -1;
    sources.speedTrack = hasSpeed ? c.speedTrack : -1;
    sources.depthFactor = c.depthFactor;
    sources.angles = c.continuousMode;

    // --- Rows: the density of each row needs the pressures of the whole
    // pass, so they are sampled first; the rest is sampled as it is written.
    std::vector<float> densities;
    if (density) {
        std::vector<float> depths(static_cast<size_t>(n)), pressures(static_cast<size_t>(n));
        densities.assign(size_t(n), 0.0f);
        progressRange(0, n);
        mergedlas::RowSampler sampler(sources, range, startTime);
        mergedlas::Row row;
        for (int i = 0; i < n; ++i) {
            sampler.Sample(i, row, c.pressureChannel);
            depths[size_t(i)] = float(row.depth);
            pressures[size_t(i)] = row.values[size_t(c.pressureChannel)];
            // Reports after every hundredth row: 250 rows give 100 and 200. The writing loop
            // further down adds a closing report of n.
            if ((i + 1) % kProgressEvery == 0)
                progress(i + 1);
        }
        const mergedlas::DensitySettings settings =
            mergedlas::DensityFor(c.units, c.densityFilter, c.wellDeviation, range);
        if (c.saveParameter) {
            c.saveParameter(18, settings.filterParameter);
            c.saveParameter(19, 1);
        }
        // With fewer than 3 rows the densities stay at their initial 0, and the row loop passes
        // false to AppendDensityText so they are not taken as results.
        if (n >= 3)
            ComputeDensity(n, settings.halfWindow, settings.factor, depths.data(), pressures.data(),
                           densities.data());
    } else if (c.saveParameter) {
        // Parameter 19 follows the density choice in both directions, while 18 is saved only when
        // a density is computed.
        c.saveParameter(19, 0);
    }

    // --- Text ---
    const mergedlas::Fixed timeFormat{12, c.units.time.decimals};
    const auto timeText = [&](float seconds) {
        // Absolute time needs both the setting and a formatter; without either one the header
        // shows elapsed time.
        if (c.absoluteTime && c.formatGridTime)
            return c.formatGridTime(seconds);
        return mergedlas::ElapsedTimeText(seconds, timeFormat, c.units.time);
    };
    mergedlas::Header h;
    h.units = c.units;
    h.depthFilePath = c.depthFilePath;
    h.dataFilePath = c.dataFilePath;
    h.logStartTime = c.logStartTime;
    h.startTimeText = timeText(startTime);
    h.endTimeText = timeText(endTime);
    h.range = range;
    if (c.continuousMode) {
        std::vector<std::string> lines;
        // A data file that cannot be read here only leaves the tool lines empty; the merge carries
        // on.
        if (textfile::ReadLines(c.dataFilePath, lines))
            h.toolLines = mergedlas::ToolBlockLines(lines);
    }
    h.density = density;
    h.densityFilter = c.densityFilter;
    h.wellDeviation = c.wellDeviation;
    h.client = c.client;
    h.well = c.well;
    h.field = c.field;
    std::copy(std::begin(c.startTimeParts), std::end(c.startTimeParts), std::begin(h.startTimeParts));
    const auto trackLabel = [&](int track) {
        // The label list may be shorter than the record's tracks, and such a track gets an empty
        // label. Negative numbers do not reach this point, because hasTension and hasSpeed exclude
        // them.
        return track < int(c.depthLabels.size()) ? c.depthLabels[size_t(track)] : std::string();
    };
    // A speed track that is the tension track too shortens both units.
    if (hasTension)
        h.tracks.push_back({trackLabel(c.tensionTrack), c.tensionTrack == c.speedTrack});
    if (hasSpeed)
        h.tracks.push_back({trackLabel(c.speedTrack), true});
    for (int ch = 0; ch < channels; ++ch) {
        h.channelNames.push_back(time.channelName[size_t(ch)]);
        h.channelUnits.push_back(time.channelUnit[size_t(ch)]);
        h.channelDescriptions.push_back(time.channelDescription[size_t(ch)]);
    }

    mergedlas::RowFormat format;
    format.time = timeFormat;
    format.timeUnitFactor = double(c.units.time.factor);
    format.tension = hasTension;
    format.speed = hasSpeed;
    format.channels = mergedlas::ChannelOutputs(time, c.timeLabels, c.units);

    // --- The file's text ---
    text = WithCrLf(mergedlas::HeaderText(h));
    progressRange(0, n);
    // The rows are sampled again from the start time with a sampler of their own, apart from the
    // one used for the density pressures.
    mergedlas::RowSampler sampler(sources, range, startTime);
    mergedlas::Row row;
    for (int i = 0; i < n; ++i) {
        sampler.Sample(i, row);
        mergedlas::AppendRowText(text, row, format);
        // The density is appended after the row's other columns, matching its place at the end of
        // the shifter's channel table.
        if (density)
            mergedlas::AppendDensityText(text, n >= 3, densities[size_t(i)], c.units.density);
        text += "\r\n";
        if ((i + 1) % kProgressEvery == 0)
            progress(i + 1);
    }
    progress(n);
    return true;
}

// ---------------------------------------------------------------------------
// The merge of the grid

bool PassMerger::Merge(const std::vector<MergeGridRow>& rows, int stepIndex, CDepthShifter& shifter,
                       const std::optional<CDepthShifter::Channel>& densityEntry,
                       const std::function<void()>& confirmOffsets) {
    const MergeContext& c = m_ctx;
    m_step = MergeDepthStep(c.units.depth, stepIndex);
    // The density column the rows carry must be a column of the shifter's
    // table too, or every row after it would be read one column off.
    const bool density = c.addChannel && c.pressureChannel >= 0 && c.pressureChannel < c.timeData->Channels();
    // Remembers the table's length so that the resize after the loop removes the density channel
    // again and a later merge does not add a second one.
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
        // For text and continuous-mode data no offsets are confirmed, so the general offset and
        // the channel correction are reset instead of keeping earlier settings.
        shifter.m_generalOffsetText = "0.00";
        shifter.m_channelOffsetCorrection = 0;
    }
    int attempted = 0;
    int failed = 0;
    for (const MergeGridRow& row : rows) {
        if (Blank(row.cells[0]) || Blank(row.cells[2]))
            continue;
        // A row whose times are equal names no file (516 says so).
        const bool namesFile = c.parseGridTime(row.cells[2]) != c.parseGridTime(row.cells[0]);
        attempted += namesFile ? 1 : 0;
        // MergeOne stands first so that it also runs for a row with equal times, which posts its
        // message there but does not count as a failed file.
        if (!MergeOne(row, shifter) && namesFile)
            ++failed;
    }
    if (c.saveParameter)
        c.saveParameter(5, stepIndex);
    shifter.m_channels.resize(ownChannels);
    // "Completed" only when every pass file was made, and some was.
    if (attempted == 0)
        c.messages->LogAndShowMessage(508, kNoMergedFileMade, {}, "Message");
    else if (failed == 0)
        c.messages->LogAndShowMessage(508, kDataMergingCompleted, {}, "Message");
    else
        c.messages->PostError(508, kSomeFilesNotMade, numbers::Format("%d of %d", failed, attempted),
                              "Message");
    // Also true when no row named a file, since nothing was attempted and so nothing failed.
    return failed == 0;
}

bool PassMerger::MergeOne(const MergeGridRow& row, CDepthShifter& shifter) {
    const MergeContext& c = m_ctx;
    MessageSink& messages = *c.messages;
    const float startTime = c.parseGridTime(row.cells[0]);
    const float endTime = c.parseGridTime(row.cells[2]);
    const float startDepth = float(numbers::ParseDouble(row.cells[1]));
    const float endDepth = float(numbers::ParseDouble(row.cells[3]));
    if (endTime == startTime) {
        messages.LogAndShowMessage(
            516, kBlankText,
            numbers::Format("Merged File #%i Failed: End Time equals Start Time", row.gridRow), "Message");
        return false;
    }
    const std::string& data = c.dataFilePath;
    // Drops the last four characters, taken as the extension: "log.LAS" gives "log". A shorter
    // path gives an empty base instead of letting the subtraction wrap round.
    const std::string base = data.substr(0, data.size() >= 4 ? data.size() - 4 : 0);
    // Depth growing from start to end means down: 100 to 200 is a down pass, 200 to 100 an up
    // pass. Equal depths fall on the up side.
    const bool down = startDepth < endDepth;
    const std::string series = base + (down ? "_PASS_DOWN_" : "_PASS_UP_");
    // The merged text goes to the shifter in memory: no file of a fixed name
    // beside the pass is ever written, read back or removed, so a user's
    // file or link there stays as it is and two merges never share one.
    std::string merged;
    if (!MergedLasText(startTime, endTime, startDepth, endDepth, merged)) {
        messages.PostError(513, kMergedDataNotSaved, ": " + series + ": The depth range holds no row",
                           "Message");
        return false;
    }
    // Common exit for failures after the shifter has received the text: it replaces the scanner so
    // the text does not linger there. An empty reason posts nothing, for when the shifter has
    // already reported.
    const auto abandon = [&](const std::string& why) {
        shifter.m_lasFile = TextScanner();
        if (!why.empty())
            messages.PostError(513, kMergedDataNotSaved, ": " + shifter.m_outputFile.Path() + ": " + why,
                               "Message");
        return false;
    };
    shifter.m_lasFile = TextScanner(merged);
    merged = std::string();
    // The pass's own name stands for its input: the shifter proposes names
    // after it only when it runs alone.
    shifter.m_lasPath = series + ".LAS";
    // The data start after the "~A" line, and the first depth.
    TextScanner& in = shifter.m_lasFile;
    in.Seek(0);
    std::string_view line;
    // The loop has no body because ReadLine moves the position itself. It stops with the "~A" line
    // consumed, so Position then gives the start of the first data row.
    while (in.ReadLine(line) && !Contains(line, "~A")) {
    }
    shifter.m_dataStart = in.Position();
    float firstDepth = 0.0f;
    if (!in.ReadFloat(firstDepth, '.'))
        firstDepth = 0.0f;
    // Reading the first depth moved the scanner into the data, so it goes back to the top before
    // the shifter runs.
    in.Seek(0);

    shifter.m_standalone = 0;
    shifter.m_firstDepth = firstDepth;
    // The magnitude comes from m_step and the sign from the direction alone: a step of 0.1 becomes
    // 0.1 going down and -0.1 going up.
    shifter.m_depthStep = float(down ? std::fabs(m_step) : -std::fabs(m_step));
    // One foot is 0.3048 m, so this is the number of metres in one depth unit.
    shifter.m_unitFactor = c.units.Feet() ? 0.3048f : 1.0f;
    shifter.m_decimal = '.';
    shifter.m_nullText = kNullText;
    shifter.m_nullLength = 9;
    // Width, decimals and format describe the same depth column and must agree: 9 and 3 go with
    // "%9.3f".
    shifter.m_depthColumnWidth = 9;
    shifter.m_depthDecimals = 3;
    shifter.m_depthFormat = "%9.3f";
    for (CDepthShifter::Channel& channel : shifter.m_channels)
        channel.width = std::max(channel.width, shifter.m_nullLength + 1);
    if (!shifter.m_outputFile.OpenNumbered(series, ".LAS"))
        return abandon(shifter.m_outputFile.Failure());
    shifter.m_outputPath = shifter.m_outputFile.Path();
    // The shifter reports its own failure (606) and leaves nothing new.
    if (!shifter.OnGenerateCorrectedLas())
        return abandon({});
    shifter.m_lasFile = TextScanner();
    // The pass takes its name whole and with its code, or not at all.
    if (!shifter.m_outputFile.FinishCertified(shifter.m_verificationLineOffset))
        return abandon(shifter.m_outputFile.Failure());
    // The path is read again after the file is finished, because its number is settled only when
    // it is stored; the path taken at opening may not be the final one.
    const std::string& passPath = shifter.m_outputFile.Path();
    (down ? m_lastPassDownFile : m_lastPassUpFile) = passPath;
    messages.LogAndShowMessage(507, kBlankText, passPath + ":\nMerged File completed !", "Message");
    return true;
}
