#include "transfer/StationFiles.h"

#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "platform/TextFile.h"
#include "platform/TextScanner.h"
#include "res/StringIds.h"
#include "toolmodel/UnitTables.h"
#include "transfer/PassMerge.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The depth lines need a depth sample this close to the station time.
constexpr float kNearSeconds = 10.0f;

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

char DecimalOf(const StationContext& c) {
    return c.localeName == "esp" ? ',' : '.';
}

std::string WithDecimal(std::string text, char decimal) {
    if (decimal != '.')
        std::replace(text.begin(), text.end(), '.', decimal);
    return text;
}

// A time unit's word as the time column of a data file spells it, in four
// characters: "secs", "mins", " hr ".
std::string ColumnWord(const TimeUnit& unit) {
    const std::string word = unit.word;
    return word.size() >= 4 ? word : " " + word + " ";
}

// The "~A" or units line with its time unit word set to the display unit.
std::string DisplayTimeUnit(std::string line, const TimeUnit& unit) {
    const std::string to = ColumnWord(unit);
    for (const TimeUnit& other : g_timeUnits) {
        if (other == unit)
            continue;
        const std::string from = ColumnWord(other);
        const size_t at = line.find(from);
        if (at != std::string::npos)
            line.replace(at, from.size(), to);
    }
    return line;
}

std::vector<std::string> StationLines(const StationContext& c, float startTime, float endTime) {
    const char decimal = DecimalOf(c);
    std::vector<std::string> lines;
    lines.push_back(WithDecimal(numbers::Format("#Station Time Offset: %2.*f %s", c.time.decimals,
                                                c.time.Shown(startTime), c.time.word),
                                decimal));
    const char* unit = c.depthUnit.word;
    if (!c.depth || !c.depth->loaded)
        return lines;
    // The depth of the nearest depth sample, when it lies near the station
    // time: a station outside the depth record gets no depth line.
    const auto depthLine = [&](const char* title, float time) {
        const DepthSample s = SnapToDepthSample(*c.depth, c.depthTrack, time);
        if (!(std::fabs(s.time - time) < kNearSeconds))
            return;
        lines.push_back(
            WithDecimal(numbers::Format("%s%2.2f %s", title, c.depthFactor * s.depth, unit), decimal));
    };
    depthLine("#Initial Depth: ", startTime);
    depthLine("#Final Depth: ", endTime);
    return lines;
}

// Copies the rows of the interval: each row's time (after the prefix of
// prefixLength characters) read, the rows before the start skipped, the
// rows up to the end written with the time in the display unit, and the
// copy ended at the first row past the end.
bool CopyRows(const StationContext& c, TextFileReader& in, OutputFile& out, float startTime, float endTime,
              size_t prefixLength) {
    const char decimal = DecimalOf(c);
    std::string line;
    std::string block;
    bool good = true;
    while (good && in.ReadLine(line)) {
        const size_t prefix = std::min(prefixLength, line.size());
        TextScanner scan(std::string_view(line).substr(prefix));
        float fileTime = 0.0f;
        if (!scan.ReadFloat(fileTime, decimal))
            continue;
        const float seconds = fileTime * c.timeFactor;
        if (seconds < startTime)
            continue;
        if (seconds > endTime)
            break;
        block.append(line, 0, prefix);
        block += WithDecimal(numbers::Format("%12.*f", c.time.decimals, c.time.Shown(seconds)), decimal);
        block += scan.Text().substr(size_t(scan.Position()));
        block += '\n';
        if (block.size() > (1u << 16)) {
            good = out.Write(block);
            block.clear();
        }
    }
    return good && out.Write(block);
}

// The station file takes its name only when whole; otherwise nothing of it
// is left.
bool Finish(const StationContext& c, OutputFile& out, bool good, std::string& stored) {
    if (good && out.Finish()) {
        stored = out.Path();
        return true;
    }
    out.Discard();
    c.messages->PostError(504, kFileNotWrittenWhole,
                          out.Path() + (out.Failure().empty() ? "" : " (" + out.Failure() + ")"));
    return false;
}

// Where a station file goes: a path of its own, or the next number of a
// series (prefix + n + suffix), which it takes only when it is stored, so
// that a file another writer stored under that number meanwhile is never
// replaced.
struct Target {
    std::string path;
    std::string prefix;
    std::string suffix;

    bool Open(OutputFile& out) const {
        return path.empty() ? out.OpenNumbered(prefix, suffix) : out.Open(path);
    }
};

bool OpenBoth(const StationContext& c, TextFileReader& in, OutputFile& out, const Target& target) {
    if (!in.Open(c.dataFilePath)) {
        c.messages->PostError(504, kCouldNotOpenFile, inputfile::Said(c.dataFilePath, in.Failure()));
        return false;
    }
    if (target.Open(out))
        return true;
    in.Close();
    c.messages->PostError(504, kCouldNotOpenFile, ": " + out.Path() + " (" + out.Failure() + ")");
    return false;
}

// The writers: true, with the name the file took in stored, when the
// station file was stored whole.
bool WriteLas(const StationContext& c, float startTime, float endTime, const Target& target,
              std::string& stored) {
    // Where the station lines go: before the well block, else before the
    // curve block, else at the top.
    std::vector<std::string> header;
    {
        TextFileReader scan;
        if (!scan.Open(c.dataFilePath)) {
            c.messages->PostError(504, kCouldNotOpenFile, inputfile::Said(c.dataFilePath, scan.Failure()));
            return false;
        }
        std::string line;
        while (scan.ReadLine(line) && !Contains(line, "~A "))
            header.push_back(line);
    }
    size_t insertAt = 0;
    const auto well = std::find(header.begin(), header.end(), "~WELL INFORMATION BLOCK");
    const auto curve = std::find(header.begin(), header.end(), "~CURVE INFORMATION BLOCK");
    if (well != header.end())
        insertAt = size_t(well - header.begin());
    else if (curve != header.end())
        insertAt = size_t(curve - header.begin());

    TextFileReader in;
    OutputFile out;
    if (!OpenBoth(c, in, out, target))
        return false;
    std::string text;
    std::string line;
    size_t index = 0;
    bool eltimDone = false;
    bool marker = false;
    while (in.ReadLine(line)) {
        if (index == insertAt)
            for (const std::string& station : StationLines(c, startTime, endTime))
                text += station + "\n";
        ++index;
        if (Contains(line, "~A ")) {
            text += DisplayTimeUnit(line, c.time) + "\n";
            marker = true;
            break;
        }
        if (!eltimDone && Contains(line, "ELTIM.")) {
            eltimDone = true;
            std::string eltim = std::string("ELTIM.") + c.time.word;
            text += eltim + std::string(30 - eltim.size(), ' ') + ": Sample Time\n";
            continue;
        }
        text += line + "\n";
    }
    bool good = out.Write(text);
    if (marker)
        good = CopyRows(c, in, out, startTime, endTime, 0) && good;
    in.Close();
    return Finish(c, out, good, stored);
}

bool WriteText(const StationContext& c, float startTime, float endTime, const Target& target,
               std::string& stored) {
    TextFileReader in;
    OutputFile out;
    if (!OpenBoth(c, in, out, target))
        return false;
    std::string text;
    std::string line;
    while (in.ReadLine(line) && !line.empty())
        text += line + "\n";
    for (const std::string& station : StationLines(c, startTime, endTime))
        text += station + "\n";
    text += "\n";
    if (in.ReadLine(line))
        text += line + "\n";
    if (in.ReadLine(line))
        text += DisplayTimeUnit(line, c.time) + "\n";
    bool good = out.Write(text);
    const size_t prefix = c.rowSkipBytes > 0 ? size_t(c.rowSkipBytes - 1) : 0;
    good = CopyRows(c, in, out, startTime, endTime, prefix) && good;
    in.Close();
    return Finish(c, out, good, stored);
}

} // namespace

bool WriteStationLas(const StationContext& c, float startTime, float endTime, const std::string& path) {
    std::string stored;
    return WriteLas(c, startTime, endTime, Target{path, {}, {}}, stored);
}

bool WriteStationText(const StationContext& c, float startTime, float endTime, const std::string& path) {
    std::string stored;
    return WriteText(c, startTime, endTime, Target{path, {}, {}}, stored);
}

bool GenerateStationFiles(const StationContext& c, const std::vector<std::array<std::string, 2>>& gridRows) {
    const int count = int(gridRows.size());
    // gridRows holds grid rows 1 .. n - 1; the progress runs to n - 2.
    if (c.progressRange)
        c.progressRange(0, std::max(count - 1, 0));
    if (c.progressPosition)
        c.progressPosition(0);
    const std::string& data = c.dataFilePath;
    const std::string base = data.substr(0, data.size() >= 4 ? data.size() - 4 : 0);
    const auto blank = [](const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; };
    int attempted = 0;
    int failed = 0;
    for (int i = 0; i + 1 < count; ++i) {
        const auto& row = gridRows[size_t(i)];
        if (!blank(row[0]) && !blank(row[1])) {
            const float start = c.parseGridTime(row[0]);
            const float end = c.parseGridTime(row[1]);
            // The number is taken as the file is stored: a station file of
            // another run stored under it meanwhile keeps it.
            const Target target{{}, base + "_STATION_", c.textData ? ".txt" : ".LAS"};
            std::string path;
            const bool written =
                c.textData ? WriteText(c, start, end, target, path) : WriteLas(c, start, end, target, path);
            ++attempted;
            if (written)
                c.messages->LogAndShowMessage(505, kBlankText, path + ":\nStation File completed !",
                                              "Message");
            else
                ++failed;
        }
        if (c.progressPosition)
            c.progressPosition(i + 1);
    }
    // "All completed" only when every station file was made; a run with a
    // failed file must not look finished, so its progress goes back.
    if (failed == 0) {
        c.messages->LogMessage(506, kAllStationFilesCompleted, {}, "Message");
        return true;
    }
    if (c.progressPosition)
        c.progressPosition(0);
    c.messages->PostError(506, kSomeFilesNotMade, numbers::Format("%d of %d", failed, attempted), "Message");
    return false;
}
