/*
 * Collects points in time from the data and depth views into a table and hands it to one of four
 * jobs: station files, a pass merge, a clock shift of the depth record or a gradient export.
 * m_mode picks the job and the columns, so it must be set before InitCollection. View clicks and
 * the time selector both end as cell text, which the jobs parse back into seconds. Row 0 holds the
 * titles and, outside mode 2, CompactGrid keeps one empty row at the bottom. m_tableChanged marks
 * unwritten work, so OnCancel asks before closing.
 */
#include "transfer/DataCollectionDlg.h"

#include "datafiles/AutoSynch.h"
#include "datafiles/DataFileQueries.h"
#include "datafiles/DataFileRecord.h"
#include "datafiles/JobHeader.h"
#include "datafiles/LogDocument.h"
#include "platform/Grid.h"
#include "platform/InputFile.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/TaggedSections.h"
#include "platform/TextScanner.h"
#include "platform/Utilities.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/ToolTables.h"
#include "toolmodel/ToolType.h"
#include "toolmodel/UnitTables.h"
#include "transfer/ChannelColumnMatch.h"
#include "transfer/GradientFile.h"
#include "transfer/PassMerge.h"
#include "transfer/StationFiles.h"
#include "transfer/TransferHost.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Index into both step lists below, so a basic user gets 0.20 in metres or 1.0 in feet. The two
// lists must stay at least five entries long.
constexpr int kBasicUserStep = 4;
constexpr int kHeaderLines = 20;
// fgets with a 255-character buffer: at most 254 characters a line.
constexpr size_t kHeaderLineBuffer = 255;

const std::vector<std::string> kMetreSteps = {"0.01", "0.02", "0.05", "0.10", "0.20",
                                              "0.50", "1.00", "2.00", "5.00", "10.0"};
const std::vector<std::string> kFeetSteps = {"0.0625", "0.125", "0.250", "0.500", "1.0",
                                             "2.0",    "5.0",   "10.0",  "20.0",  "30.0"};

// "%f-%f-%f, %f:%f:%f" as scanf reads it: numbers after leading blanks, the
// literal separators between them, a blank in the format matching any run of
// blanks. Fields after the first mismatch stay 0; the count read is returned.
int ScanDateTime(const std::string& text, float fields[6]) {
    // The first separator is empty because the text starts straight with a number. "05-03-24, 10"
    // therefore reads four fields and leaves minutes and seconds at 0.
    static const char* const kSeparators[6] = {"", "-", "-", ", ", ":", ":"};
    size_t pos = 0;
    int read = 0;
    // Cleared before scanning, since the scan can return early and ParseClockTime uses the six
    // fields without looking at the count.
    for (int k = 0; k < 6; ++k) {
        fields[k] = 0.0f;
    }
    for (int k = 0; k < 6; ++k) {
        for (const char* s = kSeparators[k]; *s; ++s) {
            if (*s == ' ') {
                while (pos < text.size() && TextScanner::IsBlank(text[pos]))
                    ++pos;
                continue;
            }
            if (pos >= text.size() || text[pos] != *s)
                return read;
            ++pos;
        }
        size_t used = 0;
        const double value = numbers::ParseDouble(std::string_view(text).substr(pos), '.', &used);
        if (used == 0)
            return read;
        // The clamp keeps large numbers inside the range of int, so the later cast in Whole stays
        // defined for them.
        fields[k] = float(std::clamp(value, -1.0e9, 1.0e9));
        pos += used;
        ++read;
    }
    return read;
}

// Cuts the fraction off towards zero: 30.9 gives 30.
int Whole(float value) {
    return int(value);
}

// The counts are checked to be positive before they are cast to size_t, where a negative one would
// turn huge. The product is formed in size_t so that a large record cannot overflow int.
bool HasRows(const DataFileRecord* record) {
    return record && record->loaded && record->rowCount > 0 && record->columnCount > 0 &&
           record->matrix.size() >= size_t(record->rowCount) * size_t(record->columnCount);
}

// The row nearest to time (a tie keeps the earlier), the last row when the
// time lies past the data; -1 for a record without rows.
int NearestRow(const DataFileRecord& record, double time) {
    if (!HasRows(&record))
        return -1;
    float frac = 0.0f;
    const int row = FindRowForTime(record, float(time), &frac);
    // No row found and the last row found end the same way, because neither has a following sample
    // to compare with.
    if (row < 0 || row + 1 >= record.rowCount)
        return record.rowCount - 1;
    const double t0 = record.TimeAt(row);
    const double t1 = record.TimeAt(row + 1);
    // With samples at 10 and 12, a time of 11 stays on the earlier row since 1 > 1 is false, while
    // 11.5 moves to the later one.
    return time - t0 > t1 - time ? row + 1 : row;
}

// The column's value at time, between the samples around it; the first or
// last sample's value outside the data.
double ValueNear(const DataFileRecord& record, double time, int column) {
    if (!HasRows(&record) || column < 0 || column >= record.columnCount)
        return 0.0;
    float frac = 0.0f;
    const int row = FindRowForTime(record, float(time), &frac);
    if (row < 0 || row + 1 >= record.rowCount)
        return record.At(record.rowCount - 1, column);
    // Clamping the fraction stops the interpolation from running past the two samples, which is
    // what holds the first value for times before the data.
    return InterpolateValue(record, std::clamp(frac, 0.0f, 1.0f), row, column);
}

} // namespace

// Looks for the marker in the first twenty pieces of the text. A line too long for the buffer
// comes as several pieces, and each of them counts towards the twenty. With vornCOnly the VORN-M
// marker is ignored.
bool HeaderMarksContinuousMode(std::string_view head, bool vornCOnly) {
    TextScanner scanner(head);
    std::string_view piece;
    for (int line = 0; line < kHeaderLines && scanner.ReadPiece(piece, kHeaderLineBuffer); ++line) {
        if (piece.find("#VORN-C CONTINUOUS MODE") != std::string_view::npos)
            return true;
        if (!vornCOnly && piece.find("#VORN-M CONTINUOUS MODE") != std::string_view::npos)
            return true;
    }
    return false;
}

// Reads just the start of the file, 2 * 20 * 255 = 10200 bytes, and leaves the decision to
// HeaderMarksContinuousMode. A file that cannot be opened counts as not continuous.
bool IsContinuousModeFile(const std::string& path, bool vornCOnly) {
    // Twenty header lines never need more than this, whatever their line ends.
    constexpr size_t kHeadBytes = 2 * kHeaderLines * kHeaderLineBuffer;
    inputfile::InputFile file;
    if (!file.Open(path))
        return false;
    std::string head(kHeadBytes, '\0');
    // Cuts the buffer to what was read. A negative result becomes 0, so a failed read leaves an
    // empty header and the answer is false.
    head.resize(size_t(std::max<int64_t>(file.Read(head.data(), int64_t(head.size())), 0)));
    return HeaderMarksContinuousMode(head, vornCOnly);
}

// Takes the name out of a "name [unit] " label and drops the one character before the bracket as
// well. In "PRES [psi] " the bracket is at 5, so the first four characters, "PRES", are returned.
// Without a bracket, or with one at the very start, the name is empty.
std::string ChannelNameOfLabel(const std::string& label) {
    const size_t bracket = label.find('[');
    if (bracket == std::string::npos || bracket == 0)
        return {};
    return label.substr(0, bracket - 1);
}

CDataCollectionDlg::CDataCollectionDlg(TransferHost& host)
    : DialogObject("Data Points Collection"), m_shifter(host), m_host(host) {
    // These callbacks capture this, so they hold for as long as the dialog stays at its address.
    m_timeSelector.m_postCursorCommand = [this](int command) { PostCursorCommand(command); };
    m_timeSelector.m_onResult = [this](CTimeSelector&) { OnTimeSelected(); };
    // The two modal steps go through replaceable functions. The callers test them before use, so
    // an empty one skips that step.
    m_runToolStringManager = [this](CToolManager& manager) { return manager.DoModal(Window()); };
    m_confirmSensorOffsets = [this](CDepthShifter& shifter) { shifter.DoModal(Window()); };
    m_table.Reset({"", ""});
}

// Seconds in one displayed unit: divide seconds by it to show them, multiply a shown value by it
// to get seconds. With a factor of 60, 90 s is shown as 1.5.
float CDataCollectionDlg::TimeUnitFactor() const {
    return m_host.Units().time.factor;
}

// --- Opening ---

bool CDataCollectionDlg::InitCollection() {
    // Prepares the fields for one opening of the dialog and returns false when the mode needs a
    // depth column that the loaded depth record lacks. That return comes before the table is laid
    // out.
    const DisplayUnits& units = m_host.Units();
    m_lastPassUpFile.clear();
    m_lastPassDownFile.clear();
    m_absoluteTime = m_host.Units().AbsoluteTime() ? 1 : 0;
    // The doubled percent sign survives the first formatting, so 3 decimals give "%11.3f", the
    // format the time cells are then written with.
    m_gridTimeFormat = numbers::Format("%%11.%df", m_host.Units().time.decimals);

    m_depthFactor = 1.0;
    if (m_host.Document().Depth().loaded) {
        const DataFileRecord* depth = &m_host.Document().DepthRecord();
        // Remembered so that OnCancel can put the depth record back where it stood before a
        // synchronization moved it.
        m_savedDepthOffset = depth ? depth->timeOffset : 0.0f;
        const int track = m_host.Document().Depth().depthTrack;
        const bool hasDepth = depth && track >= 0 && track < depth->Channels();
        // Without a depth column only the time points can be collected.
        if (!hasDepth && m_mode != 0)
            return false;
        // Depth values stay in the record's own unit. The factor converts them for display and is
        // needed just when the record is in metres and the user works in feet.
        if (hasDepth && depth->channelUnit[size_t(track)].find("Meters") != std::string::npos && units.Feet())
            m_depthFactor = kMetresToFeet;
    }
    m_depthUnitTitle = units.depth.word;

    m_topRow = 1;
    // Makes the next CompactGrid use m_topRow instead of the scroll position the grid control
    // still has.
    m_keepTopRow = 1;
    m_tableChanged = 0;
    // OnViewCursorMove and OnViewPick ignore the views until this is set.
    m_collecting = 1;
    m_pickingPoints = 0;
    // A row left waiting for its end by the last opening is gone with the table.
    m_nextIsStart = 1;
    m_densityGroupEnabled = false;
    m_densityFieldsEnabled = false;
    m_collectEnabled = true;
    m_mergeEnabled = true;
    m_collectButtonText = "Collect Point";
    m_timeSelector.m_bArmed = 0;

    // Clock times carry their own format, so their titles go without a unit.
    const std::string u = m_absoluteTime ? "" : m_host.Units().time.label;
    const auto timeTitle = [&](const char* title) {
        return m_absoluteTime ? std::string(title) : std::string(title) + " [" + u + "]";
    };
    const auto unitTitle = [](const char* title, const std::string& unit) {
        return std::string(title) + " [" + unit + "]";
    };
    MessageSink& messages = m_host.Messages();
    m_stepGroupVisible = false;
    m_densityGroupVisible = false;
    m_synchButtonsVisible = false;
    m_stepComboEnabled = false;
    m_stepEntries.clear();
    // Other methods depend on the column order set here. The end time is in column 1 in mode 0 and
    // in column 2 in mode 1, where each depth sits right of its time.
    switch (m_mode) {
    case 0:
        messages.LogMessage(0, kStationIntervalCollection);
        m_table.Reset({timeTitle("Start Time"), timeTitle("End Time")});
        m_columnTwips = {2670, 2670};
        m_mergeButtonText = "Generate Files";
        break;
    case 1:
        messages.LogMessage(0, kMergeIntervalSelectionLog);
        m_table.Reset({timeTitle("Start Time"), unitTitle("Start Depth", m_depthUnitTitle),
                       timeTitle("End Time"), unitTitle("End Depth", m_depthUnitTitle)});
        m_columnTwips = {1500, 1335, 1500, 1335};
        m_mergeButtonText = "Merge Files";
        m_stepGroupVisible = true;
        m_densityGroupVisible = true;
        break;
    case 2:
        messages.LogMessage(0, kSynchronizeFilesLog);
        m_table.Reset({timeTitle("Data Ref Time"), timeTitle("Depth Ref Time")});
        m_columnTwips = {2770, 2770};
        m_mergeButtonText = "Synchronize";
        m_synchButtonsVisible = true;
        break;
    // SnapToSample and IsTimeColumn compare with 3 by number, so this layout goes with mode 3
    // although the switch would accept other values.
    default:
        m_table.Reset({timeTitle("Time"), unitTitle("Depth", m_host.Units().depthLabel),
                       unitTitle("Press", m_host.Units().pressureLabel),
                       unitTitle("Temp", m_host.Units().tempLabel)});
        m_columnTwips = {2000, 1200, 1200, 1200};
        m_mergeButtonText = "Export ASCII";
        break;
    }

    if (m_mode == 1) {
        const bool metres = !units.Feet();
        m_stepUnits = m_filterUnits = units.depth.symbol;
        // 0.3048 is the length of a foot in metres.
        m_shifter.m_unitFactor = metres ? 1.0f : 0.3048f;
        m_stepEntries = metres ? kMetreSteps : kFeetSteps;
        m_stepIndex = 0;
        m_stepComboEnabled = true;
        m_defaultStepIndex = m_host.Context().m_mergeStepValue;
        if (m_host.Document().Time().pressureChannel >= 0) {
            m_densityGroupEnabled = true;
            // The parameter is stored as a whole number of thousandths in metres. A stored 3048
            // gives 3.048, which the division below turns into 10 for a user working in feet.
            m_densityFilter = float(m_host.Context().ParameterInt(PARAM_DENSITY_FILTER) / 1000.0);
            if (!metres)
                m_densityFilter = float(m_densityFilter / 0.3048);
            m_addChannel = m_host.Context().ParameterInt(PARAM_DENSITY_CHANNEL_ON) != 0 ? 1 : 0;
            m_densityFieldsEnabled = m_addChannel != 0;
        }
        if (m_basicUser) {
            m_stepIndex = kBasicUserStep;
            m_stepComboEnabled = false;
        } else
            m_stepIndex = std::clamp(m_defaultStepIndex, 0, int(m_stepEntries.size()) - 1);
        // The default index was clamped to the list above, so a stored value out of range still
        // picks a valid step.
        m_stepText = m_stepEntries[size_t(m_stepIndex)];
        m_nextIsStart = 1;

        // Must run before PrepareToolString, which reads the tool types gathered here.
        FillShifterChannels();
        m_continuousModeFile = IsContinuousModeFile(m_host.Document().Time().filePath) ? 1 : 0;
        PrepareToolString();
        // The tool string is asked for when the data is neither text nor continuous mode, and the
        // session file is rewritten just when the user confirms with OK.
        if (!m_host.Document().Time().textFormat && !m_continuousModeFile && m_runToolStringManager &&
            m_runToolStringManager(m_shifter.m_toolManager) == IdOk)
            m_shifter.m_toolManager.SaveSessionString(m_host.Context().SessionFilePath());
        if (!m_continuousModeFile) {
            for (int type : m_shifter.m_lasToolTypes) {
                if (std::string_view(g_toolTypeNames[size_t(type)]).find("VORN-C") == std::string_view::npos)
                    continue;
                if (!IsContinuousModeFile(m_host.Document().Time().filePath, true))
                    messages.PostWarning(408, kNotVornCProcessedLas);
            }
        }
    }
    return true;
}

// Builds the channel list for the depth shifter in a fixed order: elapsed time, tension and speed
// if the depth record has them, then the channels of the time record. It also gathers the tool
// types these channels belong to and derives the density channel from the pressure channel.
void CDataCollectionDlg::FillShifterChannels() {
    std::vector<CDepthShifter::Channel>& channels = m_shifter.m_channels;
    channels.clear();
    const auto entry = [](std::string name, int width) {
        CDepthShifter::Channel channel;
        channel.name = std::move(name);
        channel.width = width;
        return channel;
    };
    channels.push_back(entry("ELTIM", 12));
    if (const DataFileRecord* depth = &m_host.Document().DepthRecord(); m_host.Document().Depth().loaded) {
        const auto trackLabel = [depth](int track) {
            return depth->channelName[size_t(track)] + " [" + depth->channelUnit[size_t(track)] + "] ";
        };
        const int tension = m_host.Document().Depth().tensionTrack;
        const int speed = m_host.Document().Depth().speedTrack;
        if (tension >= 0 && tension < DataFileRecord::kMaxChannels)
            channels.push_back(entry(ChannelNameOfLabel(trackLabel(tension)), 10));
        if (speed >= 0 && speed < DataFileRecord::kMaxChannels)
            channels.push_back(entry(ChannelNameOfLabel(trackLabel(speed)), 12));
    }

    // The tools must exist before the loop below, because MatchChannelColumn looks the column
    // names up in them.
    m_shifter.m_tools.CreateTools();
    std::vector<int> usedTypes;
    // Where the time channels begin: 1 with elapsed time alone, up to 3 when tension and speed
    // were added. It turns a channel number into a list index further down.
    const int firstTimeEntry = int(channels.size());
    const DataFileRecord* time = &m_host.Document().Time().record;
    const int timeChannels = time ? std::min(time->Channels(), int(DataFileRecord::kMaxChannels)) : 0;
    for (int c = 0; c < timeChannels; ++c) {
        const std::string label = time->channelName[size_t(c)] + " [" + time->channelUnit[size_t(c)] + "] ";
        CDepthShifter::Channel channel = entry(ChannelNameOfLabel(label), time->nameWidth[size_t(c)]);
        // Only a column named exactly as a descriptor is that sensor.
        const ChannelColumnMatch match =
            MatchChannelColumn(m_shifter.m_tools, WithoutBlanks(channel.name), &usedTypes);
        // A column without a match stays in the list with the default tool fields.
        if (match.Found()) {
            channel.toolType = match.toolType;
            channel.channel = match.channel;
            channel.sensorOffset = match.sensorOffset;
        }
        channels.push_back(std::move(channel));
    }
    // When VORNC is among the types, VORNB is taken out, so the tool string is not built with
    // both.
    if (std::find(usedTypes.begin(), usedTypes.end(), int(TOOL_VORNC)) != usedTypes.end())
        usedTypes.erase(std::remove(usedTypes.begin(), usedTypes.end(), int(TOOL_VORNB)), usedTypes.end());
    m_shifter.m_lasToolTypes = std::move(usedTypes);

    // The density channel is described by the same tool, channel and sensor offset as the pressure
    // channel. Without a pressure channel it keeps just its name and width.
    m_densityChannel = entry("WDENS", 10);
    const int pressure = m_host.Document().Time().pressureChannel;
    // With tension and speed present and pressure channel 2, the entry wanted is 3 + 2 = 5. The
    // bound matters because the list stops at kMaxChannels time channels.
    if (pressure >= 0 && firstTimeEntry + pressure < int(channels.size())) {
        const CDepthShifter::Channel& source = channels[size_t(firstTimeEntry + pressure)];
        m_densityChannel.toolType = source.toolType;
        m_densityChannel.channel = source.channel;
        m_densityChannel.sensorOffset = source.sensorOffset;
    }
}

// Starts from the tool string saved in the session file and keeps it if it has an address for each
// tool type the data uses. One missing type is enough to replace it with a string built from the
// used types.
void CDataCollectionDlg::PrepareToolString() {
    m_shifter.UseProgramFolder();
    CToolManager& manager = m_shifter.m_toolManager;
    manager.LoadSessionString(m_host.Context().SessionFilePath());
    const std::vector<int>& used = m_shifter.m_lasToolTypes;
    for (int type : used) {
        if (manager.HasToolAddress(g_toolAddresses[size_t(type)]))
            continue;
        manager.m_structHead.clear();
        // DALK is put in front by hand, so the loop skips names containing it to avoid a second
        // entry.
        manager.m_toolNames = {"DALK"};
        for (int module : used)
            if (std::string_view(g_toolTypeNames[size_t(module)]).find("DALK") == std::string_view::npos)
                manager.m_toolNames.push_back(g_toolTypeNames[size_t(module)]);
        manager.ReadToolStructures();
        // The rebuild already covered the whole list of used types, so checking the remaining ones
        // is pointless.
        break;
    }
}

// --- Time texts ---

std::string CDataCollectionDlg::FormatGridTime(double seconds) const {
    // Clock texts are rounded to whole seconds, so a time written to a cell in absolute mode and
    // parsed back can differ from the original by a fraction of a second.
    if (m_absoluteTime)
        return FormatClockTime(ClockTimeFromSeconds(float(seconds)));
    return FormatNumberWith(m_gridTimeFormat, seconds / TimeUnitFactor());
}

std::string CDataCollectionDlg::TimeFieldText() const {
    // The picked time is a float: its fifteenth digit is noise, not data.
    const std::string text = FormatNumberWith(m_gridTimeFormat, m_cursorTimeShown);
    // Removes the padding of the fixed-width format. The min covers a text of blanks, where
    // find_first_not_of returns npos and substr would throw.
    return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

// Gives the time in seconds since the log start, or nothing when not even the first number can be
// read. Callers that must tell an unreadable cell from time 0 use this one rather than
// ParseGridTime.
std::optional<float> CDataCollectionDlg::ParseGridTimeText(const std::string& text) const {
    if (m_absoluteTime) {
        float fields[6];
        // One readable field is enough here. The missing ones are 0 and ParseClockTime brings them
        // into range.
        if (ScanDateTime(text, fields) == 0)
            return std::nullopt;
        return float(SecondsSinceLogStart(ParseClockTime(text)));
    }
    size_t used = 0;
    const double value = numbers::ParseDouble(text, '.', &used);
    if (used == 0)
        return std::nullopt;
    return float(value * TimeUnitFactor());
}

// An empty or unreadable cell gives 0, the same as a cell holding time 0.
float CDataCollectionDlg::ParseGridTime(const std::string& text) const {
    return ParseGridTimeText(text).value_or(0.0f);
}

CTime CDataCollectionDlg::ClockTimeFromSeconds(float seconds) const {
    return CTime(m_host.Document().LogStartTime()).PlusRounded(seconds);
}

std::string CDataCollectionDlg::FormatClockTime(const CTime& time) {
    return time.Format("%d-%m-%y, %H:%M:%S");
}

// Reads back what FormatClockTime writes, with the day first and a two-digit year: "05-03-24,
// 10:20:30" becomes 5 March 2024. The two methods must change together.
CTime CDataCollectionDlg::ParseClockTime(const std::string& text) {
    float f[6];
    ScanDateTime(text, f);
    return utilities::MakeClampedTime(Whole(f[2]) + 2000, Whole(f[1]), Whole(f[0]), Whole(f[3]), Whole(f[4]),
                                      Whole(f[5]));
}

// The inverse of ClockTimeFromSeconds, in whole seconds. A time before the log start gives a
// negative number.
double CDataCollectionDlg::SecondsSinceLogStart(const CTime& time) const {
    return double(time.GetTime() - m_host.Document().LogStartTime());
}

// --- Picking ---

void CDataCollectionDlg::OnViewCursorMove(double seconds) {
    if (!m_collecting)
        return;
    m_cursorTime = seconds;
    ShowCursorTime();
}

// Passes a view time to the open time selector. True means the selector took it and the caller
// must not use it for the table.
bool CDataCollectionDlg::FeedPicker(double seconds) {
    if (!m_timeSelector.m_bArmed)
        return false;
    m_timeSelector.m_fValue = float(seconds);
    m_timeSelector.ShowValue();
    return true;
}

void CDataCollectionDlg::OnViewPick(bool fromDepthView) {
    if (!m_collecting)
        return;
    // The selector comes first: while it is armed, a click in a view sets its value and adds no
    // row.
    if (FeedPicker(m_cursorTime))
        return;
    const DataFileRecord* record =
        m_mode == 0 ? &m_host.Document().Time().record : &m_host.Document().DepthRecord();
    // In mode 2 the reference may lie between samples, so the cursor time is used as it is. The
    // other modes move it to the nearest sample.
    if (m_mode != 2) {
        if (!record)
            return;
        SnapToSample(*record, m_cursorTime);
    }
    AddPickedPoint(fromDepthView ? 1 : 0);
}

void CDataCollectionDlg::ShowCursorTime() {
    StoreControls();
    m_cursorTimeShown = m_cursorTime / TimeUnitFactor();
    // Every pointer move comes here: only the time field is written.
    ShowTimeField();
}

// Moves m_cursorTime to the nearest sample and leaves the values of the point in the m_point
// fields for AddPickedPoint and OnTimeSelected. Mode 0 needs the time alone, mode 1 adds the
// depth, mode 3 also pressure and temperature. A record without rows changes nothing.
void CDataCollectionDlg::SnapToSample(const DataFileRecord& record, double time) {
    if (m_mode == 2)
        return;
    const int row = NearestRow(record, time);
    if (row < 0)
        return;
    m_cursorTime = record.TimeAt(row);
    if (m_mode == 0)
        return;
    // Tracks count from 0 but the matrix has one more column ahead of them, so track 0 is column
    // 1. An unknown track of -1 would give column 0, which the test below turns into depth 0.
    const int depthColumn = m_host.Document().Depth().depthTrack + 1;
    m_pointDepth = depthColumn >= 1 && depthColumn < record.columnCount ? record.At(row, depthColumn) : 0.0;
    if (m_mode != 3)
        return;
    const DataFileRecord* data = &m_host.Document().Time().record;
    if (!data)
        return;
    // Taken from the time record by interpolation at the time passed in, whereas the depth is the
    // value of one sample.
    m_pointPressure = ValueNear(*data, time, m_host.Document().Time().pressureChannel + 1);
    m_pointTemperature = ValueNear(*data, time, m_host.Document().Time().temperatureChannel + 1);
}

// Expects the depth in the record's own unit and applies m_depthFactor itself, so an already
// converted depth must not be passed in. A depth of 100 in metres is shown as about 328 to a user
// working in feet.
std::string CDataCollectionDlg::FormatDepth(double depth) const {
    return numbers::Format("%10.3f", m_depthFactor * depth);
}

std::string CDataCollectionDlg::FormatPressure(double pressure) const {
    const DisplayUnits& units = m_host.Units();
    return FormatNumberWith(units.pressureFormat, units.ShownPressure(pressure));
}

std::string CDataCollectionDlg::FormatTemperature(double temperature) const {
    return numbers::Format("%10.2f", m_host.Units().ShownTemperature(temperature));
}

// Writes the current point into the table. In modes 0 and 1 picks alternate between opening a row
// and closing it, with m_nextIsStart holding the state. In mode 2 there is a single row to
// overwrite, and in mode 3 a pick fills a whole row.
void CDataCollectionDlg::AddPickedPoint(int fromDepthView) {
    const int r = m_table.Rows();
    const std::string time = FormatGridTime(m_cursorTime);
    switch (m_mode) {
    case 0:
    case 1: {
        m_tableChanged = 1;
        const int endCol = m_mode == 0 ? 1 : 2;
        // The end closes the row above the empty one; with no such row the
        // pick opens one.
        if (m_nextIsStart || r < 3) {
            // Counting the titles, a fresh table has two rows, so the first start goes to row 1.
            // CompactGrid then appends a row, and with r = 3 the matching end goes to row r - 2 =
            // 1 again.
            m_table.SetCell(r - 1, 0, time);
            if (m_mode == 1)
                m_table.SetCell(r - 1, 1, FormatDepth(m_pointDepth));
            m_nextIsStart = 0;
        } else {
            m_table.SetCell(r - 2, endCol, time);
            if (m_mode == 1)
                m_table.SetCell(r - 2, 3, FormatDepth(m_pointDepth));
            m_nextIsStart = 1;
        }
        // With a longer table the view scrolls to the bottom so that the newest row can be seen.
        if (m_table.Rows() > 8) {
            m_keepTopRow = 1;
            m_topRow = m_table.Rows() - 1;
        }
        break;
    }
    case 2:
        // The view decides the column: a click in the depth view sets the depth reference, a click
        // in the time view the data reference.
        m_table.SetCell(1, fromDepthView ? 1 : 0, time);
        break;
    default:
        m_tableChanged = 1;
        m_table.SetCell(r - 1, 0, time);
        m_table.SetCell(r - 1, 1, FormatDepth(m_pointDepth));
        m_table.SetCell(r - 1, 2, FormatPressure(m_pointPressure));
        m_table.SetCell(r - 1, 3, FormatTemperature(m_pointTemperature));
        break;
    }
    // Appends the next empty row, on which the row numbers of the following pick depend.
    CompactGrid();
}

// Restores the shape of the table after a change: rows without content go away and one empty row
// stands at the end. AddPickedPoint, AddPassIntervals and the tests for three or more rows count
// on this.
void CDataCollectionDlg::CompactGrid() {
    StoreControls();
    if (!m_keepTopRow && m_grid)
        m_topRow = std::max(GridTopRow(), 1);
    // A depth without its time has no meaning. Clearing it also lets RemoveEmptyRows see the row
    // as empty.
    if (m_mode == 1)
        for (int row = 1; row < m_table.Rows(); ++row) {
            if (m_table.Cell(row, 0).empty())
                m_table.SetCell(row, 1, {});
            if (m_table.Cell(row, 2).empty())
                m_table.SetCell(row, 3, {});
        }
    if (m_mode != 2) {
        m_table.RemoveEmptyRows();
        m_table.AppendRow();
    }
    // Removed rows can leave the old top row past the end. The inner max keeps the upper bound at
    // 1 or more, since std::clamp needs its bounds in order.
    m_topRow = std::clamp(m_topRow, 1, std::max(m_table.Rows() - 1, 1));
    // The request holds for one call. After it the scroll position is read from the grid again.
    m_keepTopRow = 0;
    LoadControls();
}

// Points may be picked in reverse, so a row whose end is earlier than its start is turned round:
// 120 to 60 becomes 60 to 120. Rows still missing a time and rows with equal times are left alone.
void CDataCollectionDlg::OrderRows() {
    if (m_mode != 0 && m_mode != 1)
        return;
    const int endCol = m_mode == 0 ? 1 : 2;
    for (int row = 1; row < m_table.Rows(); ++row) {
        const std::string& start = m_table.Cell(row, 0);
        const std::string& end = m_table.Cell(row, endCol);
        if (start.empty() || end.empty())
            continue;
        if (ParseGridTime(end) >= ParseGridTime(start))
            continue;
        m_table.SwapCells(row, 0, endCol);
        // The depths belong to their times and have to move with them.
        if (m_mode == 1)
            m_table.SwapCells(row, 1, 3);
    }
}

// The views get the command by a posted message, and a view without loaded data is left out.
void CDataCollectionDlg::PostCursorCommand(int command) {
    if (m_host.Document().Depth().loaded)
        m_host.PostToDepthView(command);
    if (m_host.Document().Time().loaded)
        m_host.PostToTimeView(command);
}

// Works as a switch. The first press starts the cursors in the views and blocks merging, the
// second stops them and puts the rows in order.
void CDataCollectionDlg::OnCollectPoint() {
    if (!m_pickingPoints) {
        // Kept so that OnCollectPoint or StopPicking can bring the old caption back.
        m_collectCaption = m_collectButtonText;
        m_pickingPoints = 1;
        m_collectButtonText = "Stop Collecting";
        m_mergeEnabled = false;
        PostCursorCommand(kCursorStart);
        m_nextIsStart = 1;
        LoadControls();
        return;
    }
    m_collectButtonText = m_collectCaption;
    m_pickingPoints = 0;
    m_mergeEnabled = true;
    PostCursorCommand(kCursorStop);
    if (m_table.Rows() > 1)
        OrderRows();
    LoadControls();
}

// Must agree with the columns laid out in InitCollection. Modes 0 and 2 share the default, two
// columns of times.
bool CDataCollectionDlg::IsTimeColumn(int col) const {
    switch (m_mode) {
    case 1:
        return col == 0 || col == 2;
    case 3:
        return col == 0;
    default:
        return col == 0 || col == 1;
    }
}

// Opens the time selector on a time cell. Clicks are ignored while points are being picked or a
// selector is already armed, so that two sources cannot write to the table at once.
void CDataCollectionDlg::OnGridClick(int row, int col) {
    StoreControls();
    if (m_table.Rows() < 2 || m_pickingPoints || m_timeSelector.m_bArmed || row <= 0 ||
        row >= m_table.Rows() || col < 0 || col >= m_table.Cols())
        return;
    if (m_grid)
        m_topRow = std::max(GridTopRow(), 1);
    if (!IsTimeColumn(col))
        return;
    CTimeSelector& selector = m_timeSelector;
    const std::string& text = m_table.Cell(row, col);
    if (HasWindow())
        selector.Create(Window());
    if (m_absoluteTime) {
        // No picking from the main button while the selector is open; CloseSelector allows it
        // again.
        m_collectEnabled = false;
        selector.SetMode(1, 1);
        // OnTimeSelected finds the cell to fill through these two fields, so rows must not be
        // removed while the selector is open.
        selector.m_nTargetColumn = col;
        selector.m_nTargetRow = row;
        // A cell of five characters or fewer cannot hold a date and time, so the selector then
        // starts at the log start.
        selector.m_time = text.size() > 5 ? ParseClockTime(text) : CTime(m_host.Document().LogStartTime());
        selector.m_baseTime = CTime(m_host.Document().LogStartTime());
        selector.ShowTime();
    } else {
        selector.SetMode(0, 1);
        selector.m_strValue = text;
        selector.m_strUnits = m_host.Units().time.label;
        selector.m_divisor = int(TimeUnitFactor());
        selector.m_strFormat = m_gridTimeFormat;
        selector.m_nTargetColumn = col;
        selector.m_nTargetRow = row;
        selector.UpdateData(false);
    }
    LoadControls();
}

void CDataCollectionDlg::CloseSelector() {
    // Disarmed first, so that FeedPicker stops sending view times to a selector that is closing.
    m_timeSelector.m_bArmed = 0;
    if (m_timeSelector.m_bCollecting)
        m_timeSelector.OnCollectPoint();
    m_timeSelector.DestroyWindow();
    m_collectEnabled = true;
}

// Takes the selector's result into its target cell. The chosen time is limited to the data and to
// the other end of its interval, the values that depend on it are refreshed, and the selector is
// closed in either case.
void CDataCollectionDlg::OnTimeSelected() {
    CTimeSelector& selector = m_timeSelector;
    // Only a pick this dialog asked for fills its table.
    if (!selector.m_bArmed)
        return;
    selector.m_bArmed = 0;
    const int r = selector.m_nTargetRow;
    const int c = selector.m_nTargetColumn;
    // A result of 0 leaves the table as it was. The bounds are tested because the target was
    // stored when the selector opened.
    if (selector.m_nResult != 0 && r >= 1 && r < m_table.Rows() && c >= 0 && c < m_table.Cols()) {
        std::optional<double> picked;
        if (m_absoluteTime) {
            // Built in the layout of a cell so that ParseClockTime can read it. The hours, minutes
            // and seconds may be padded with a blank, which the scan skips.
            const std::string text =
                selector.m_time.Format("%d-%m-%y") +
                numbers::Format(", %2i:%2i:%2i", selector.m_nHour, selector.m_nMinute, selector.m_nSecond);
            picked = SecondsSinceLogStart(ParseClockTime(text));
        } else {
            size_t used = 0;
            const double value = numbers::ParseDouble(selector.m_strValue, '.', &used);
            if (used > 0)
                picked = value * TimeUnitFactor();
        }
        // A value that is no number empties the cell, and CompactGrid then clears the depth beside
        // it in mode 1.
        if (!picked) {
            m_table.SetCell(r, c, {});
            m_tableChanged = 1;
        } else {
            double t = *picked;
            const DataFileRecord* range = m_mode == 0                  ? &m_host.Document().Time().record
                                          : m_mode == 1 || m_mode == 3 ? &m_host.Document().DepthRecord()
                                                                       : nullptr;
            // The upper bound is raised to the lower one if the record's times are reversed,
            // because std::clamp needs ordered bounds. Mode 2 has no range and is not limited.
            if (HasRows(range))
                t = std::clamp(t, double(range->firstTime + range->timeOffset),
                               std::max(double(range->firstTime + range->timeOffset),
                                        double(range->lastTime + range->timeOffset)));
            if (m_mode == 0 || m_mode == 1) {
                const int endCol = m_mode == 0 ? 1 : 2;
                // Keeps the start at or before the end. With an end of 100, a chosen start of 120
                // becomes 100. An empty or unreadable other cell sets no limit.
                if (c == 0) {
                    const std::optional<float> end = ParseGridTimeText(m_table.Cell(r, endCol));
                    if (!m_table.Cell(r, endCol).empty() && end && *end < t)
                        t = *end;
                } else if (c == endCol) {
                    const std::optional<float> start = ParseGridTimeText(m_table.Cell(r, 0));
                    if (!m_table.Cell(r, 0).empty() && start && *start > t)
                        t = *start;
                }
            }
            if (m_mode == 1 || m_mode == 3) {
                // Called for the values it leaves in the m_point fields. In mode 1 the depth goes
                // right of the time, from column 0 to 1 or from 2 to 3.
                SnapToSample(m_host.Document().DepthRecord(), t);
                if (m_mode == 1)
                    m_table.SetCell(r, c + 1, FormatDepth(m_pointDepth));
                else {
                    m_table.SetCell(r, 1, FormatDepth(m_pointDepth));
                    m_table.SetCell(r, 2, FormatPressure(m_pointPressure));
                    m_table.SetCell(r, 3, FormatTemperature(m_pointTemperature));
                }
            }
            m_table.SetCell(r, c,
                            m_absoluteTime ? FormatClockTime(ClockTimeFromSeconds(float(t)))
                                           : FormatNumberWith(m_gridTimeFormat, t / TimeUnitFactor()));
            m_tableChanged = 1;
        }
    }
    CloseSelector();
    LoadControls();
    CompactGrid();
}

// Removes the row that was double-clicked. The title row stays, and mode 2 keeps its single row.
void CDataCollectionDlg::OnGridDblClick(int row) {
    if (m_mode == 2)
        return;
    // The selector holds a row number that would point to another row after the removal, so it is
    // closed first.
    if (m_timeSelector.m_bArmed || m_timeSelector.HasWindow()) {
        CloseSelector();
        LoadControls();
        CompactGrid();
    }
    if (m_grid)
        m_topRow = std::max(GridTopRow(), 1);
    m_keepTopRow = 1;
    if (row > 0 && row < m_table.Rows()) {
        // The last filled row is Rows - 2, for example row 2 of 4. If it was still waiting for its
        // end, the next pick has to open a new row instead.
        if (m_table.Rows() == row + 2 && m_nextIsStart == 0)
            m_nextIsStart = 1;
        m_table.RemoveRow(row);
    }
    CompactGrid();
}

void CDataCollectionDlg::OnAddChannel() {
    // Has to come first, since the next line reads the check box through m_addChannel.
    StoreControls();
    m_densityFieldsEnabled = m_addChannel != 0;
    LoadControls();
}

// An OK command leaves the dialog open; it ends itself in OnCancel.
void CDataCollectionDlg::OnOK() {}

void CDataCollectionDlg::OnCancel() {
    // Three rows are the titles, one filled row and the empty one. In mode 2 the work is the shift
    // of the depth record, which counts whatever the table holds.
    const bool holdsData = m_mode == 2 || m_table.Rows() >= 3;
    if (m_tableChanged && holdsData) {
        const int code = m_mode == 1 ? 502 : m_mode == 2 ? 503 : 501;
        const unsigned text = m_mode == 2 ? kSynchronizedPlotNotSaved : kTableValuesWillBeErased;
        // An answer other than 1 leaves before anything is stopped or restored, so the dialog goes
        // on as before.
        if (m_host.Messages().AskQuestionUnlogged(code, text, {}, "Message") != 1)
            return;
    }
    StopPicking();
    // A picker left open would keep taking the views' clicks.
    if (m_timeSelector.m_bArmed || m_timeSelector.HasWindow())
        CloseSelector();
    m_host.PostToMainWindow(kCloseDataCollection);
    // Hands back the depth offset saved at opening, which drops the shifts made by the
    // synchronizing methods.
    m_host.Document().PlaceOnClock(0.0f, m_savedDepthOffset);
    if (HasWindow())
        EndDialog(IdCancel);
}

void CDataCollectionDlg::OnMergeFiles() {
    StoreControls();
    switch (m_mode) {
    case 0:
        WriteStationFiles();
        break;
    case 1:
        MergePasses();
        break;
    case 2:
        SynchronizeByReferenceTimes();
        break;
    default:
        WriteGradientFile();
        break;
    }
    LoadControls();
}

// Leaves out the titles but includes the empty last row, so the jobs receive a row with blank
// cells at the end.
std::vector<std::vector<std::string>> CDataCollectionDlg::GridRows() const {
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r < m_table.Rows(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < m_table.Cols(); ++c)
            row.push_back(m_table.Cell(r, c));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Gathers the records, units and callbacks into a MergeContext and lets PassMerger write the
// files. Without rows in both records, or with no depth file loaded, it returns without a message.
void CDataCollectionDlg::MergePasses() {
    const DataFileRecord* time = &m_host.Document().Time().record;
    const DataFileRecord* depth = &m_host.Document().DepthRecord();
    if (!HasRows(time) || !HasRows(depth) || !m_host.Document().Depth().loaded)
        return;
    MergeContext c;
    c.timeData = time;
    for (int ch = 0; ch < std::min(time->Channels(), int(DataFileRecord::kMaxChannels)); ++ch)
        c.timeLabels.push_back(time->channelName[size_t(ch)] + " [" + time->channelUnit[size_t(ch)] + "] ");
    c.pressureChannel = m_host.Document().Time().pressureChannel;
    c.textData = m_host.Document().Time().textFormat;
    c.continuousMode = m_continuousModeFile != 0;
    const std::array<uint8_t, 6> parts = m_host.Document().StartTimeParts();
    std::copy(parts.begin(), parts.end(), c.startTimeParts);
    c.depthData = depth;
    for (int ch = 0; ch < std::min(depth->Channels(), int(DataFileRecord::kMaxChannels)); ++ch)
        c.depthLabels.push_back(depth->channelName[size_t(ch)] + " [" + depth->channelUnit[size_t(ch)] +
                                "] ");
    c.depthTrack = m_host.Document().Depth().depthTrack;
    c.tensionTrack = m_host.Document().Depth().tensionTrack;
    c.speedTrack = m_host.Document().Depth().speedTrack;
    c.units = m_host.Units();
    c.dataFilePath = m_host.Document().Time().filePath;
    c.depthFilePath = m_host.Document().Depth().filePath;
    c.logStartTime = CTime(m_host.Document().LogStartTime());
    const JobHeader& header = m_host.Header();
    c.client = header.m_client;
    c.well = header.m_well;
    c.field = header.m_field;
    c.depthFactor = m_depthFactor;
    c.absoluteTime = m_absoluteTime != 0;
    // Cells depend on the time unit and on clock or elapsed display, so the merger formats and
    // parses them through the dialog instead of repeating those rules.
    c.formatGridTime = [this](double seconds) { return FormatGridTime(seconds); };
    c.parseGridTime = [this](const std::string& cell) { return ParseGridTime(cell); };
    c.addChannel = m_addChannel != 0;
    c.densityFilter = m_densityFilter;
    c.wellDeviation = m_wellDeviation;
    c.messages = &m_host.Messages();
    c.saveParameter = [this](int index, int value) { m_host.Context().SaveParameterInt(index, value); };
    c.progressRange = [this](int low, int high) { SetProgressRange(low, high); };
    c.progressPosition = [this](int position) { SetProgressPosition(position); };

    std::vector<MergeGridRow> rows;
    const std::vector<std::vector<std::string>> grid = GridRows();
    for (size_t r = 0; r < grid.size(); ++r) {
        MergeGridRow row;
        // The grid's own row number, one more than the index here because the title row was left
        // out.
        row.gridRow = int(r) + 1;
        for (size_t k = 0; k < 4 && k < grid[r].size(); ++k)
            row.cells[k] = grid[r][k];
        rows.push_back(std::move(row));
    }
    PassMerger merger(c);
    const bool allMade = merger.Merge(rows, m_stepIndex, m_shifter, m_densityChannel, [this] {
        if (m_confirmSensorOffsets)
            m_confirmSensorOffsets(m_shifter);
    });
    // Stored even when some files could not be made. InitCollection clears both names.
    m_lastPassUpFile = merger.m_lastPassUpFile;
    m_lastPassDownFile = merger.m_lastPassDownFile;
    // While a file is missing the grid is its only record: closing still
    // asks before the intervals are dropped.
    if (allMade)
        m_tableChanged = 0;
}

void CDataCollectionDlg::WriteStationFiles() {
    const DataFileRecord* time = &m_host.Document().Time().record;
    StationContext c;
    c.dataFilePath = m_host.Document().Time().filePath;
    c.textData = m_host.Document().Time().textFormat;
    if (time) {
        // A record that names no locale is treated as English.
        c.localeName = time->localeName.empty() ? "English" : time->localeName;
        c.timeFactor = time->timeFactor;
    }
    c.rowSkipBytes = m_host.Document().Time().rowSkipBytes;
    // Depth is optional for station files: without a loaded depth record that has rows, the
    // context keeps its defaults.
    if (m_host.Document().Depth().loaded && HasRows(&m_host.Document().DepthRecord())) {
        c.depth = &m_host.Document().DepthRecord();
        c.depthTrack = m_host.Document().Depth().depthTrack;
    }
    c.depthFactor = m_depthFactor;
    c.depthUnit = m_host.Units().depth;
    c.time = m_host.Units().time;
    c.parseGridTime = [this](const std::string& cell) { return ParseGridTime(cell); };
    c.messages = &m_host.Messages();
    c.progressRange = [this](int low, int high) { SetProgressRange(low, high); };
    c.progressPosition = [this](int position) { SetProgressPosition(position); };
    std::vector<std::array<std::string, 2>> rows;
    for (const std::vector<std::string>& row : GridRows())
        rows.push_back({row.size() > 0 ? row[0] : std::string(), row.size() > 1 ? row[1] : std::string()});
    // Once the files are made, the table can be closed without a question. After a failure the
    // flag stays as it was.
    if (::GenerateStationFiles(c, rows))
        m_tableChanged = 0;
}

// Moves the depth record on the clock so that the depth reference falls on the data reference.
// When the two times cannot be applied, table and record stay untouched.
void CDataCollectionDlg::SynchronizeByReferenceTimes() {
    const std::string dataCell = m_table.Rows() > 1 ? m_table.Cell(1, 0) : std::string();
    const std::string depthCell = m_table.Rows() > 1 ? m_table.Cell(1, 1) : std::string();
    // A cell that does not read as a time counts as empty.
    const TwoPointResult result = SynchronizeTwoPoints(
        dataCell, depthCell, [this](const std::string& cell) { return ParseGridTimeText(cell); },
        m_host.Messages());
    if (!result.applied)
        return;
    // The shift exists in memory alone until the depth file is saved, so closing has to ask.
    m_tableChanged = 1;
    // After the shift both references mark the same moment, so the depth cell takes over the data
    // time. The old text would lead to a second shift on the next run.
    m_table.SetCell(1, 1, FormatGridTime(result.dataReference));
    m_host.Document().MoveDepthOnClock(result.shift);
}

void CDataCollectionDlg::WriteGradientFile() {
    // Fewer than three rows means titles and the empty row, so there is no point to export.
    if (m_table.Rows() < 3)
        return;
    GradientContext c;
    c.versionText = m_host.Context().m_versionText;
    c.depthFilePath = m_host.Document().Depth().filePath;
    c.dataFilePath = m_host.Document().Time().filePath;
    c.outputFolder = m_host.Context().OutputFolder();
    const DisplayUnits& units = m_host.Units();
    c.time = units.time;
    c.depth = units.depth;
    c.density = units.density;
    c.pressureFactor = units.pressureFactor;
    c.depthUnitLabel = units.depthLabel;
    c.pressureUnitLabel = units.pressureLabel;
    c.tempUnitLabel = units.tempLabel;
    c.parseGridTime = [this](const std::string& cell) { return ParseGridTime(cell); };
    c.messages = &m_host.Messages();
    std::vector<std::array<std::string, 4>> rows;
    for (const std::vector<std::string>& row : GridRows()) {
        std::array<std::string, 4> cells;
        for (size_t k = 0; k < 4 && k < row.size(); ++k)
            cells[k] = row[k];
        rows.push_back(cells);
    }
    // An empty result stands for no file, and the table then still counts as unsaved.
    if (!::GradientFile(c, rows).empty())
        m_tableChanged = 0;
}

// Ends picking without ordering the rows or refreshing the controls, which suits callers that are
// about to close. If no picking is on it returns at once, as m_collectCaption may not be set yet.
void CDataCollectionDlg::StopPicking() {
    if (!m_pickingPoints)
        return;
    m_collectButtonText = m_collectCaption;
    m_pickingPoints = 0;
    m_mergeEnabled = true;
    PostCursorCommand(kCursorStop);
}

// Finds the time lag between the two records by computation instead of by picked references, then
// applies it through the same MoveDepthOnClock. Without a result nothing is changed.
void CDataCollectionDlg::OnAutoSynch() {
    AutoSynchInputs in;
    in.time = &m_host.Document().Time().record;
    in.pressureChannel = m_host.Document().Time().pressureChannel;
    if (in.time)
        for (int ch = 0; ch < std::min(in.time->Channels(), int(DataFileRecord::kMaxChannels)); ++ch)
            if (in.time->channelName[size_t(ch)].find("RAcelZ") != std::string::npos) {
                // The first channel whose name contains the text is taken. If none does,
                // accelChannel keeps its default.
                in.accelChannel = ch;
                break;
            }
    in.depth = m_host.Document().Depth().loaded ? &m_host.Document().DepthRecord() : nullptr;
    in.depthTrack = m_host.Document().Depth().depthTrack;
    in.syncKestrin = m_host.Document().SyncKestrin();
    in.pickingPoints = m_pickingPoints != 0;
    const std::optional<float> lag = RunAutoSynch(in, m_host.Messages());
    if (!lag)
        return;
    m_tableChanged = 1;
    m_host.Document().MoveDepthOnClock(*lag);
}

void CDataCollectionDlg::OnSaveSynchDepthFile() {
    const DataFileRecord* depth = &m_host.Document().DepthRecord();
    const float offset = depth ? depth->timeOffset : 0.0f;
    switch (SaveSynchDepthFile(
        offset, [this] { return m_host.WriteSynchronizedDepthFile(); }, m_host.Messages())) {
    // There is no shift left to lose, so closing need not ask.
    case SaveSynchOutcome::AlreadySynchronized:
        m_tableChanged = 0;
        break;
    // With the file written the dialog has done its work: picking stops in the views before the
    // main window is told to close it.
    case SaveSynchOutcome::Written:
        StopPicking();
        LoadControls();
        m_host.PostToMainWindow(kCloseDataCollection);
        break;
    case SaveSynchOutcome::Failed:
        break;
    }
}

// Fills the table with the passes found in the depth record, in the four-column layout of mode 1.
void CDataCollectionDlg::AddPassIntervals(int) {
    const DataFileRecord* depth = &m_host.Document().DepthRecord();
    if (!depth || !m_host.Document().Depth().loaded)
        return;
    // The leading :: is needed because this method has the same name as the free function and
    // would hide it.
    for (const PassGridRow& pass :
         ::AddPassIntervals(*depth, m_host.Document().Depth().depthTrack, m_depthFactor)) {
        // The last row is the empty one. CompactGrid at the end of the loop adds the next, so this
        // index moves on with each pass.
        const int r = m_table.Rows() - 1;
        m_table.SetCell(r, 0, FormatGridTime(pass.startTime));
        // Formatted directly because m_depthFactor was already passed to the free function;
        // FormatDepth would apply it a second time.
        m_table.SetCell(r, 1, numbers::Format("%10.3f", double(pass.startDepth)));
        m_table.SetCell(r, 2, FormatGridTime(pass.endTime));
        m_table.SetCell(r, 3, numbers::Format("%10.3f", double(pass.endDepth)));
        CompactGrid();
    }
}

// Returns the filled rows as text and as numbers. Both lists of a row have one entry per column,
// so an index fits either of them.
std::vector<CDataCollectionDlg::Row> CDataCollectionDlg::CollectedRows() const {
    std::vector<Row> rows;
    for (int r = 1; r < m_table.Rows(); ++r) {
        if (m_table.RowEmpty(r))
            continue;
        Row row;
        for (int c = 0; c < m_table.Cols(); ++c) {
            const std::string& text = m_table.Cell(r, c);
            row.texts.push_back(text);
            // An empty cell still adds an entry without a value, which keeps the two lists
            // aligned.
            if (text.empty())
                row.values.emplace_back();
            else if (IsTimeColumn(c)) {
                // Times are given in seconds since the log start, whatever unit the cell shows.
                // Other columns keep the displayed unit, and text that does not parse gives no
                // value.
                const std::optional<float> seconds = ParseGridTimeText(text);
                row.values.push_back(seconds ? std::optional<double>(*seconds) : std::nullopt);
            } else
                row.values.push_back(numbers::ParseDoubleStrict(text));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
