/*
 * Turns a depth-based LAS file into a corrected copy in which channel values move by whole rows.
 * ReadLasFile comes first: it finds the columns, units, number layout and depth step that the rest
 * relies on. PrepareTable then turns tool positions and sensor offsets into depth texts, which
 * RebaseOn and CommitCellText edit and TakeGridDepths reads back as numbers.
 * OnGenerateCorrectedLas converts those numbers into row shifts, and WriteCorrected goes through
 * the input again to write the result. Reading and writing share the one scanner m_lasFile, so
 * each pass must seek to its own start before it reads.
 */
#include "transfer/DepthShifter.h"

#include "datafiles/LasLines.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/ProposedPath.h"
#include "platform/UiServices.h"
#include "platform/Utilities.h"
#include "platform/VerificationCode.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/ToolTables.h"
#include "toolmodel/xTOOL.h"
#include "transfer/ChannelColumnMatch.h"
#include "transfer/CorrectedLas.h"
#include "transfer/TransferHost.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// Metres in one foot. As the unit factor of a file in feet, it turns file depths into metres by
// multiplying and metres into file depths by dividing.
constexpr float kFeet = 0.3048f;
// fgets with the program's 512-character line buffer.
constexpr size_t kLineBuffer = 512;
// Rows the step check reads: the first depth and 21 differences.
constexpr int kStepRows = 22;
constexpr std::string_view kWellData = "#WELL DATA";

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The current line from the position on, without its line end.
std::string_view RestOfLine(const TextScanner& in) {
    const std::string_view rest = in.Text().substr(size_t(in.Position()));
    return rest.substr(0, rest.find('\n'));
}

// The tokens are views into the given text, not copies. They hold only while that text stays
// unchanged, and ReadLasFile uses their addresses to work out a file position. Blank text gives an
// empty list.
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && TextScanner::IsBlank(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !TextScanner::IsBlank(text[i]))
            ++i;
        if (i > start)
            tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

// Positions the scanner after the "#WELL DATA" line and a verification line
// right after it.
bool SeekBehindWellData(TextScanner& in) {
    // Starting from the top makes the result independent of where an earlier pass left the shared
    // scanner.
    in.Seek(0);
    std::string_view piece;
    while (in.ReadPiece(piece, kLineBuffer)) {
        // A piece keeps its line end as with fgets, so the comparison includes it. A line with
        // anything more behind the words does not match.
        if (piece != "#WELL DATA\n")
            continue;
        const int64_t next = in.Position();
        std::string_view line;
        // If the next line is no verification line, or there is none, the scanner goes back so
        // that the caller reads the names line from its beginning.
        if (!in.ReadLine(line) || !Contains(line, verification::kLineMarker))
            in.Seek(next);
        return true;
    }
    return false;
}

enum class RowRead { Row, End, BadCount };

// One data row: one line holding the depth, then a token per channel; blank
// and comment lines between rows are passed over. The end of the file, or a
// line whose depth is no number, ends the data; a line with more or fewer
// values than that ends it too (reading on by tokens would shift every later
// row), and `line` then gives where (from 1).
RowRead ReadRow(TextScanner& in, size_t channels, char decimal, float& depth,
                std::vector<std::string_view>* values, int64_t* line = nullptr) {
    std::string_view text;
    for (;;) {
        const int64_t start = in.Position();
        if (!in.ReadLine(text))
            return RowRead::End;
        // Blank lines must be gone before the split, because tokens[0] below needs at least one
        // token. This also passes over the rest of the units line, where the data start lies.
        if (text.find_first_not_of(" \t\r\v\f") == std::string_view::npos || laslines::IsComment(text))
            continue;
        std::vector<std::string_view> tokens = Tokens(text);
        if (numbers::ParseFloatPrefix(tokens[0], decimal, depth) == 0)
            return RowRead::End;
        // With 3 channels a row needs exactly 4 tokens. By now depth already holds this line's
        // value, so a caller must not use it unless the result is Row.
        if (tokens.size() != channels + 1) {
            if (line) {
                const std::string_view before = in.Text().substr(0, size_t(start));
                *line = int64_t(std::count(before.begin(), before.end(), '\n')) + 1;
            }
            return RowRead::BadCount;
        }
        if (values)
            values->assign(tokens.begin() + 1, tokens.end());
        return RowRead::Row;
    }
}

// Table and offset texts use a point whatever separator the file has, so '.' is fixed here. Text
// without a number gives 0, and isNumber lets the caller tell that from a typed zero.
float ParseCellValue(const std::string& text, bool* isNumber = nullptr) {
    size_t used = 0;
    const double value = numbers::ParseDouble(text, '.', &used);
    if (isNumber)
        *isNumber = used > 0;
    return used > 0 ? float(value) : 0.0f;
}

} // namespace

// The parts of the names and units lines that the writer puts out again. They are views, so the
// text they point to must stay unchanged until the column lines are written.
struct CDepthShifter::ColumnLines {
    std::string_view namesFirst;
    std::string_view unitsFirst;
    std::string_view depthUnit;
    std::vector<std::string_view> units;
};

// The host is kept by reference and must outlive the dialog. The tool manager gets its catalogue
// path and output folder later, from UseProgramFolder.
CDepthShifter::CDepthShifter(TransferHost& host)
    : DialogObject("Sensor Offset Shift"), m_toolManager(host.Messages(), std::string()), m_host(host) {}

// ---------------------------------------------------------------------------
// Reading the file

int CDepthShifter::ReadLasFile() {
    // Works in passes over the same text: wrap flag, NULL value, names, units, separator, then
    // rows. The names pass leaves the scanner at the units line, so those two steps can't be
    // swapped.
    MessageSink& messages = m_host.Messages();
    TextScanner& in = m_lasFile;
    std::string_view token;
    UseProgramFolder();

    in.Seek(0);
    std::string_view headerLine;
    // A wrapped file spreads one row over several lines, while ReadRow takes one line as one row,
    // so such a file is refused before anything else is read.
    while (in.ReadLine(headerLine) && headerLine != kWellData) {
        if (laslines::IsWrapYes(headerLine)) {
            messages.PostError(609, kWrappedLasNotRead);
            return 1;
        }
    }
    in.Seek(0);
    bool found = false;
    // The token after the one holding "NULL." is kept as text, so the output repeats it as the
    // file spells it. For "NULL. -999.25" that is "-999.25", with a length of 7.
    while (!found && in.ReadToken(token))
        found = Contains(token, "NULL.");
    if (!found || !in.ReadToken(token))
        return 1;
    const std::string nullText(token);
    const int nullLength = int(nullText.size());

    if (!SeekBehindWellData(in) || !in.ReadToken(token))
        return 1;
    const int64_t behindFirst = in.Position();
    const std::vector<std::string_view> names = Tokens(RestOfLine(in));
    // The first word of the names line is passed over unchecked, and the one after it must be
    // exactly DEPT. It is still in names, hence the minus one in the channel count.
    if (names.empty() || names[0] != "DEPT")
        return 1;
    const int channelCount = int(names.size()) - 1;
    if (channelCount > kMaxChannels) {
        messages.PostError(603, kUnitsMissingForChannels);
        return 1;
    }
    // Only the tools' channel descriptors are used, and they never change.
    if (!m_tools.m_toolByType[0])
        m_tools.CreateTools();
    std::vector<Channel> channels(static_cast<size_t>(channelCount));
    std::vector<int> lasToolTypes;

    // Each column's width runs from the end of the name before it.
    in.ReadToken(token);
    // With two blanks before DEPT this gives 2 + 4 + 1 = 7 characters.
    const int depthColumnWidth = int(in.Position() - behindFirst) + 1;
    int64_t previousEnd = in.Position();
    for (Channel& channel : channels) {
        in.ReadToken(token);
        channel.name.assign(token);
        // The NULL text and a blank must fit in each channel column. With "-999.25" the least
        // width is 8, so a name that ends 3 characters after the one before it still gets 8.
        channel.width = std::max(int(in.Position() - previousEnd), nullLength + 1);
        previousEnd = in.Position();
        const ChannelColumnMatch match = MatchChannelColumn(m_tools, channel.name, &lasToolTypes);
        // A column without a match stays in the list with tool type -1 and offset 0. It gets a
        // relative depth of 0 and is not shifted unless the operator types a depth.
        if (match.Found()) {
            channel.toolType = match.toolType;
            channel.channel = match.channel;
            channel.sensorOffset = match.sensorOffset;
        }
    }

    std::string_view depthUnit;
    if (!in.ReadToken(token) || !in.ReadToken(depthUnit)) {
        messages.PostError(602, kUnrecognizedDepthUnits);
        return 1;
    }
    // Metres per file unit, chosen by the first letter alone: "M" gives 1, "FT" or "feet" gives
    // 0.3048.
    float unitFactor = 1.0f;
    if (depthUnit[0] == 'M' || depthUnit[0] == 'm') {
        unitFactor = 1.0f;
    } else if (depthUnit[0] == 'F' || depthUnit[0] == 'f') {
        unitFactor = kFeet;
    } else {
        messages.PostError(602, kUnrecognizedDepthUnits);
        return 1;
    }
    const std::string_view unitRest = RestOfLine(in);
    const std::vector<std::string_view> units = Tokens(unitRest);
    // The units are matched to the channels by position, so there must be exactly one token for
    // each. A unit written with a blank inside counts as two and the file is refused.
    if (int(units.size()) != channelCount) {
        messages.PostError(603, kUnitsMissingForChannels);
        return 1;
    }
    // The last unit is a view into the scanner's text, so the distance from the text's start to
    // the unit's end is the file position behind it. Without channels the scanner already stands
    // behind the depth unit.
    const int64_t dataStart =
        units.empty() ? in.Position() : int64_t(units.back().data() + units.back().size() - in.Text().data());

    // The separator of the numbers: the first data line that holds one.
    in.Seek(dataStart);
    char decimal = '.';
    std::string_view firstDepthToken;
    std::string_view line;
    while (in.ReadLine(line)) {
        if (laslines::IsComment(line))
            continue;
        // A line with both signs counts as using the point. If no data line has either, the point
        // stays and the depths get no decimals.
        const bool point = Contains(line, ".");
        if (!point && !Contains(line, ","))
            continue;
        decimal = point ? '.' : ',';
        const std::vector<std::string_view> tokens = Tokens(line);
        firstDepthToken = tokens.empty() ? std::string_view() : tokens[0];
        break;
    }
    // The first depth sets the decimals of the output: "1000.50" has 7 characters with the
    // separator at index 4, so 7 - 4 - 1 = 2.
    const size_t separator = firstDepthToken.find(decimal);
    const int decimals =
        separator == std::string_view::npos ? 0 : int(firstDepthToken.size() - separator - 1);

    // The step: the mean of the first differences, each within 5 % of the
    // first one.
    in.Seek(dataStart);
    std::vector<float> depths;
    float depth = 0.0f;
    int64_t badLine = 0;
    RowRead read = RowRead::Row;
    // The size test comes first, so no row is read and lost once 22 depths are held. In that case
    // read is still Row, which makes the next loop go on to the end of the data.
    while (int(depths.size()) < kStepRows &&
           (read = ReadRow(in, size_t(channelCount), decimal, depth, nullptr, &badLine)) == RowRead::Row)
        depths.push_back(depth);
    // The rest of the rows only for where they end: a row with the wrong
    // count of values is told once, here, and the output ends before it.
    while (read == RowRead::Row)
        read = ReadRow(in, size_t(channelCount), decimal, depth, nullptr, &badLine);
    if (read == RowRead::BadCount)
        messages.PostWarning(607, kRowsEndAtBadRow, std::to_string(badLine));
    if (depths.size() < 2) {
        messages.PostError(604, kDepthNeedsFixedStep);
        return 1;
    }
    // The first difference is the measure for the others, so two rows are enough and the loop then
    // has nothing to check.
    const float firstStep = depths[1] - depths[0];
    float sum = firstStep;
    for (size_t k = 2; k < depths.size(); ++k) {
        const float diff = depths[k] - depths[k - 1];
        sum += diff;
        if (std::fabs(diff) > 1.05f * std::fabs(firstStep)) {
            messages.PostError(604, kDepthNeedsFixedStep);
            return 1;
        }
    }
    const float step = sum / float(depths.size() - 1);
    // OnGenerateCorrectedLas divides by the step, so zero and values that are not finite are
    // refused. A negative step, from depths that fall, is accepted.
    if (step == 0.0f || !std::isfinite(step)) {
        messages.PostError(604, kDepthNeedsFixedStep);
        return 1;
    }

    // No check can fail from here on. Setting the layout members together means that a refused
    // file leaves those of the last usable one unchanged.
    m_nullText = nullText;
    m_nullLength = nullLength;
    m_depthColumnWidth = depthColumnWidth;
    m_channels = std::move(channels);
    m_lasToolTypes = std::move(lasToolTypes);
    m_unitFactor = unitFactor;
    m_dataStart = dataStart;
    m_decimal = decimal;
    m_depthDecimals = decimals;
    // The doubled percent sign stays as one, so a width of 9 and 2 decimals give "%9.2f".
    m_depthFormat = numbers::Format("%%%i.%if", m_depthColumnWidth, m_depthDecimals);
    m_firstDepth = depths[0];
    m_depthStep = step;
    m_gridDepths.assign(m_channels.size(), 0.0);
    return 0;
}

// ---------------------------------------------------------------------------
// Writing the corrected file

bool CDepthShifter::OpenCorrectedLasFile(const std::string& filter) {
    std::string name = std::filesystem::path(m_lasPath).filename().string();
    // Takes four characters off the end whatever they are: "Run1.las" becomes "Run1_Corr.LAS". A
    // shorter name is dropped whole and leaves "_Corr.LAS".
    name = name.substr(0, name.size() >= 4 ? name.size() - 4 : 0) + "_Corr.LAS";
    const std::string folder = m_host.Context().OutputFolder();
    const std::string path = Ui().GetSaveFileName("Save As", proposedpath::Join(folder, name), filter, "LAS");
    if (path.empty())
        return false;
    // Set before the file is opened, because ReportNotWritten names this path if opening fails.
    m_outputPath = path;
    if (!m_outputFile.Open(path)) {
        ReportNotWritten();
        return false;
    }
    // The chosen folder becomes the output folder once the file is open; a cancelled or failed
    // attempt leaves the old one.
    m_host.Context().SetOutputFolder(std::filesystem::path(path).parent_path().string());
    return true;
}

bool CDepthShifter::ParseColumnLines(ColumnLines& lines) {
    TextScanner& in = m_lasFile;
    if (!SeekBehindWellData(in) || !in.ReadToken(lines.namesFirst))
        return false;
    // The channel names are already in m_channels, so the rest of the line is skipped and the next
    // token is the first word of the units line.
    in.Skip(int64_t(RestOfLine(in).size()));
    if (!in.ReadToken(lines.unitsFirst) || !in.ReadToken(lines.depthUnit))
        return false;
    lines.units = Tokens(RestOfLine(in));
    return true;
}

bool CDepthShifter::OnGenerateCorrectedLas() {
    MessageSink& messages = m_host.Messages();
    // Standalone, the table texts are what the operator sees, so they are read at this moment.
    // Embedded, the caller has already set m_gridDepths.
    if (m_standalone)
        TakeGridDepths();
    // The shifts first: a refused table writes nothing.
    bool refused = false;
    for (size_t i = 0; i < m_channels.size(); ++i) {
        Channel& channel = m_channels[i];
        channel.relativeDepth = i < m_gridDepths.size() ? float(m_gridDepths[i]) : 0.0f;
        channel.shiftRows = 0;
        // With the correction off each shift stays 0, so the channels keep their rows and just the
        // general offset moves the depths.
        if (!m_channelOffsetCorrection)
            continue;
        // Depth and step are both in the file's unit, so the quotient is a number of rows: -1.27
        // at a step of 0.1 is -12.7, which becomes -13.
        const float rows = utilities::RoundHalfAway(channel.relativeDepth / m_depthStep);
        // Written as a negated test so that NaN is refused too. It must come before the conversion
        // to int, which is undefined for values that don't fit.
        if (!(std::fabs(rows) <= float(kMaxShiftRows)))
            refused = true;
        else
            channel.shiftRows = int(rows);
    }
    if (refused)
        messages.PostWarning(605, kRelativeDepthOutOfRange);

    if (m_standalone) {
        // The output name is asked for only once the table is accepted. Cancelling ends here
        // without another message.
        if (refused || !OpenCorrectedLasFile("Depth Corrected LAS File (*.las *.LAS)"))
            return false;
    }
    // The order matters: WriteCorrected is reached only with an open file and an accepted table.
    bool ok = m_outputFile.IsOpen() && !refused && WriteCorrected(m_outputFile);
    if (ok && m_standalone)
        ok = m_outputFile.FinishCertified(m_verificationLineOffset);
    if (!ok) {
        // Half a corrected file would pass for a whole one.
        m_outputFile.Discard();
        // A refused table has already posted 605, so 606 is kept for failures of the file.
        if (!refused)
            ReportNotWritten();
        return false;
    }
    if (m_standalone)
        messages.ShowMessage(601, kFileSuccessfullyCreated, {}, "Message");
    return true;
}

void CDepthShifter::ReportNotWritten() {
    // Some failures come with no reason from the file, such as missing column lines in the input,
    // so a general text stands in.
    const std::string reason = m_outputFile.Failure().empty() ? std::string("The file could not be written")
                                                              : m_outputFile.Failure();
    m_host.Messages().PostError(606, kCouldNotOpenFile, ": " + m_outputPath + ": " + reason);
}

bool CDepthShifter::WriteCorrected(OutputFile& out) {
    // The column lines are looked up before the first write, so an input without them puts nothing
    // into the output.
    ColumnLines columnLines;
    if (!ParseColumnLines(columnLines))
        return false;
    const size_t channelCount = m_channels.size();

    // --- Rows ---
    correctedlas::Shifts shifts;
    shifts.step = m_depthStep;
    shifts.general = ParseCellValue(m_generalOffsetText);
    for (const Channel& channel : m_channels)
        shifts.rows.push_back(channel.shiftRows);
    TextScanner& in = m_lasFile;
    in.Seek(m_dataStart);
    shifts.firstDepth = m_firstDepth;
    // The first depth is read again from the data. If that gives no row, the stored value is put
    // back, because ReadRow may have changed it before it failed.
    if (ReadRow(in, channelCount, m_decimal, shifts.firstDepth, nullptr) != RowRead::Row)
        shifts.firstDepth = m_firstDepth;

    // --- Text before the rows ---
    correctedlas::HeaderEdits edits;
    for (const Channel& channel : m_channels)
        edits.columns.push_back({channel.name, channel.width});
    // Has to be a copy, since shifts itself is moved into the row reader below.
    edits.shifts = shifts;
    edits.generalOffsetText = m_generalOffsetText;
    edits.channelCorrection = m_channelOffsetCorrection != 0;
    edits.feet = m_unitFactor != 1.0f;
    edits.decimal = m_decimal;
    correctedlas::RowLayout layout;
    layout.depthWidth = m_depthColumnWidth;
    layout.depthDecimals = m_depthDecimals;
    layout.decimal = m_decimal;
    layout.nullText = m_nullText;
    for (const Channel& channel : m_channels)
        layout.widths.push_back(channel.width);

    // --- File ---
    bool good = out.Write(correctedlas::HeaderText(in.Text(), edits));
    // The verification line goes right before the names line, where SeekBehindWellData passes over
    // one. Its offset is kept because the code is filled in after the rows are written. With good
    // on the right, this write runs even after a failed one, and the failure is still remembered.
    good = verification::WritePlaceholder(out.Writer(), m_verificationLineOffset) && good;
    good = out.Write(correctedlas::ColumnLinesText(columnLines.namesFirst, columnLines.unitsFirst,
                                                   columnLines.depthUnit, columnLines.units,
                                                   m_depthColumnWidth, edits.columns)) &&
           good;
    // The scanner has moved since the first depth was read, so it goes back to the first row. From
    // here the row source reads through it on demand, and nothing else may move it until the loop
    // ends.
    in.Seek(m_dataStart);
    correctedlas::ShiftedRows rows(std::move(shifts), [&](correctedlas::InputRow& row) {
        return ReadRow(in, channelCount, m_decimal, row.depth, &row.values) == RowRead::Row;
    });
    correctedlas::OutputRow row;
    std::string text;
    // One buffer serves all rows. A failed write ends the loop at once, and the caller then
    // discards the file.
    while (good && rows.Next(row)) {
        text.clear();
        correctedlas::AppendRowText(text, row, layout);
        good = out.Write(text);
    }
    return good;
}

// ---------------------------------------------------------------------------
// The table

void CDepthShifter::UseProgramFolder() {
    // Both paths are taken from the program context at each call, so a folder changed since the
    // last reading or opening is picked up.
    m_toolManager.m_cataloguePath = m_host.Context().ProgramFolder() + "/ToolList.txt";
    m_toolManager.m_outputFolder = m_host.Context().OutputFolder();
}

// Overrides the descriptor's sensor offset where the manager lists the channel. It must run before
// ComputeRelativeDepths, which subtracts these offsets; a channel that isn't listed keeps the
// offset it has.
void CDepthShifter::ApplyChannelOffsets() {
    const std::vector<std::string>& names = m_toolManager.m_channelNames;
    const std::vector<float>& offsets = m_toolManager.m_channelOffsets;
    for (Channel& channel : m_channels) {
        if (channel.toolType < 0 || channel.toolType >= kToolTypeCount || channel.channel < 0)
            continue;
        const xTOOL* tool = m_tools.m_toolByType[size_t(channel.toolType)];
        if (!tool || channel.channel >= int(tool->m_channels.size()))
            continue;
        const std::string name = WithoutBlanks(tool->m_channels[size_t(channel.channel)].m_longName);
        const auto at = std::find(names.begin(), names.end(), name);
        // The two lists belong together by index, and the size test covers an offset list shorter
        // than the names. The division by 1000 gives metres: 1500 becomes 1.5.
        if (at != names.end() && size_t(at - names.begin()) < offsets.size())
            channel.sensorOffset = offsets[size_t(at - names.begin())] / 1000.0f;
    }
}

void CDepthShifter::ComputeRelativeDepths() {
    for (Channel& channel : m_channels) {
        channel.relativeDepth = 0.0f;
        if (channel.toolType >= 0 && channel.toolType < kToolTypeCount) {
            int address = g_toolAddresses[size_t(channel.toolType)];
            if (address == 255)
                address = 251;
            const auto& nodes = m_toolManager.m_structHead;
            const auto node = std::find_if(nodes.begin(), nodes.end(), [address](const ToolStructNode& n) {
                // Only the low byte of a node's address counts, and the first node that matches is
                // taken.
                return int(n.address & 0xFF) == address;
            });
            // The position is divided by 100 for metres, then turned into the file's unit. A
            // bottom offset of 250 gives -2.5 m, and a sensor offset of 0.5 m makes it -3.0 m, or
            // about -9.84 in a file in feet. A tool that isn't in the string leaves just the
            // sensor offset.
            if (node != nodes.end())
                channel.relativeDepth = -node->bottomOffset / 100.0f / m_unitFactor;
        }
        channel.relativeDepth -= channel.sensorOffset / m_unitFactor;
    }
}

void CDepthShifter::PrepareTable() {
    // The offsets have to be in place before the depths, and the depths before their texts. The
    // texts have two decimals, and since TakeGridDepths reads them back, the shifts are worked out
    // from the rounded values.
    ApplyChannelOffsets();
    ComputeRelativeDepths();
    m_depthTexts.clear();
    for (const Channel& channel : m_channels)
        m_depthTexts.push_back(
            numbers::WithoutNegativeZero(numbers::Format("%0.2f", double(channel.relativeDepth))));
    // Resizing keeps depths taken earlier and fills up with zeros; the new texts reach this list
    // only through TakeGridDepths.
    m_gridDepths.resize(m_channels.size(), 0.0);
    m_unitText = m_unitFactor != 1.0f ? "ft" : "m";
    m_depthStepText = numbers::Format("%0.2f", double(m_depthStep));
    m_generalOffsetText = "0.00";
}

void CDepthShifter::RebaseOn(int row) {
    if (row < 1 || row > int(m_depthTexts.size()))
        return;
    // The base is read before the loop, because the loop also rewrites the row it comes from. With
    // "-3.00" and "-1.20", row 2 as the base gives "-1.80" and "0.00".
    const float base = ParseCellValue(m_depthTexts[size_t(row - 1)]);
    for (std::string& text : m_depthTexts)
        text = numbers::WithoutNegativeZero(numbers::Format("%0.2f", double(ParseCellValue(text) - base)));
}

bool CDepthShifter::CommitCellText(int row, const std::string& text) {
    // Rows count from 1, as in the grid. For a row outside the table nothing changes, and true is
    // returned because no value was refused.
    if (row < 1 || row > int(m_depthTexts.size()))
        return true;
    std::string& cell = m_depthTexts[size_t(row - 1)];
    bool isNumber = false;
    const float value = ParseCellValue(text, &isNumber);
    if (!isNumber) {
        cell = "0.0";
        return true;
    }
    // The limit is in metres, so a depth in feet is converted first: 164 ft is 49.99 m and passes,
    // 165 ft is 50.29 m and is refused. A refused value sets the cell to zero instead of bringing
    // the old text back.
    const float metres = value * m_unitFactor;
    if (metres < -kMaxRelativeDepth || metres > kMaxRelativeDepth) {
        cell = "0.0";
        m_host.Messages().PostWarning(605, kRelativeDepthOutOfRange);
        return false;
    }
    cell = numbers::WithoutNegativeZero(numbers::Format("%0.2f", double(value)));
    return true;
}

void CDepthShifter::TakeGridDepths() {
    // Starts from zeros so that a channel without a text counts as not shifted.
    m_gridDepths.assign(m_channels.size(), 0.0);
    for (size_t i = 0; i < m_channels.size() && i < m_depthTexts.size(); ++i)
        m_gridDepths[i] = ParseCellValue(m_depthTexts[i]);
}

void CDepthShifter::NormaliseGeneralOffset() {
    // Text such as "1.5" becomes "1.50", and a tiny negative value becomes "0.00" instead of
    // "-0.00".
    bool isNumber = false;
    const float value = ParseCellValue(m_generalOffsetText, &isNumber);
    m_generalOffsetText =
        isNumber ? numbers::WithoutNegativeZero(numbers::Format("%0.2f", double(value))) : "0.00";
}
