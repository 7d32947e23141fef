/*
 * Writes the survey's station table to a text file and reads such files back into it. Loading runs
 * in two stages: the text is first parsed in full into a StationFileContent, which never touches
 * the table, and then the survey's load command acts on its outcome, asks the operator and fills
 * the cells. Saving goes the other way, from cells to a StationList of numbers in metres and from
 * that to text. Both directions share one layout, so the title, the count line, the separators and
 * the row arithmetic must change together.
 */
#include "survey/StationListFile.h"

#include "datafiles/DataFileRecord.h"
#include "datafiles/LogDocument.h"
#include "platform/InputFile.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "platform/ProgramIdentity.h"
#include "platform/ProposedPath.h"
#include "platform/TextScanner.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "survey/LogTime.h"
#include "survey/SurveyHost.h"
#include "survey/VornStationTable.h"
#include "survey/VornSurvey.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/UnitTables.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

namespace {

constexpr double kMetresPerFoot = 0.3048;

// The size test comes first because the iterator arithmetic below would otherwise start before the
// text. The casts keep bytes above 127 from reaching tolower as negative values, which is
// undefined.
bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size())
        return false;
    return std::equal(tail.begin(), tail.end(), text.end() - std::ptrdiff_t(tail.size()), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// The whole token as "%f" reads it: a number at its start, whatever follows.
StationFileField NumberField(std::string_view token) {
    StationFileField f;
    if (numbers::ParseFloatPrefix(token, '.', f.value) > 0)
        f.state = StationFileField::State::Number;
    else
        f.state = StationFileField::State::NotNumber;
    return f;
}

// Walks a station file's tokens and lines. Every read stops cleanly at the
// end of the text, so a short file leaves the rest of its entries missing.
class StationTokens {
public:
    explicit StationTokens(std::string_view text) : m_scan(text) {}

    bool Token(std::string_view& token) { return m_scan.ReadToken(token); }
    TextScanner& Scanner() { return m_scan; }

    // A value token and the separator behind it, or a lone ";". False at the
    // end of the text.
    bool Field(StationFileField& field) {
        std::string_view token;
        if (!Token(token))
            return false;
        // A blank cell leaves nothing between two separators, so its own ";" arrives where the
        // value would be. It is already consumed here, and reading another separator would swallow
        // the next field's value.
        if (token == ";") {
            field.state = StationFileField::State::Missing;
            return true;
        }
        field = NumberField(token);
        // The separator's text is not checked and its absence is no failure, so a last value
        // without a ";" still counts.
        std::string_view separator;
        Token(separator);
        return true;
    }

private:
    TextScanner m_scan;
};

// Joins up to count tokens without the blanks between them, so headers compare equal however they
// are spaced. The last token read is handed back because the caller may still need to examine it;
// it stays unchanged when the text has already ended.
std::string JoinTokens(StationTokens& tokens, int count, std::string_view& last) {
    std::string joined;
    std::string_view token;
    for (int i = 0; i < count && tokens.Token(token); ++i) {
        joined += token;
        last = token;
    }
    return joined;
}

// The entry of one line; false when the text ended before its first field.
bool ReadEntry(StationTokens& tokens, bool report, bool fullLayout, StationFileEntry& e) {
    std::string_view token;
    if (report && !tokens.Token(token)) // the "#" that opens each line of a block
        return false;
    if (!tokens.Field(e.start))
        return false;
    // An entry with at least a start field is kept even when the text stops here; the fields not
    // reached stay Missing. The short layout ends after the depth and its separator.
    if (!tokens.Field(e.end) || !tokens.Field(e.depth) || !fullLayout)
        return true;
    if (!tokens.Field(e.stopTime) || !tokens.Token(token))
        return true;
    // A lone ";" is an empty flag. Otherwise the flag has its own separator, and only a REF flag
    // is followed by an azimuth, as in "REF ; 123.45 ;".
    if (token != ";") {
        e.flag = std::string(token);
        std::string_view separator;
        tokens.Token(separator);
        if (e.flag.find("REF") != std::string::npos && tokens.Token(token))
            e.refAzimuth = NumberField(token);
    }
    // Drops what is left of the line, such as the ";" after a REF azimuth, so that the next entry
    // starts on its own line.
    std::string_view rest;
    tokens.Scanner().ReadLine(rest);
    return true;
}

// An empty cell must stay distinct from a time of 0, which is a valid time and is written as
// "0.00".
std::optional<float> TimeCell(const VornStationTable& table, int row, int column) {
    if (!table.HasText(row, column))
        return std::nullopt;
    return table.ReadGridTime(row, column);
}

// Blanks stand for an empty cell; on reading, the separator that follows them then marks the field
// as Missing.
std::string TimeField(const std::optional<float>& time) {
    return time ? numbers::Format("%0.2f", double(*time)) : std::string("  ");
}

} // namespace

StationFileKind StationFileKindOf(std::string_view path) {
    if (EndsWithNoCase(path, ".rtf"))
        return StationFileKind::StationList;
    if (EndsWithNoCase(path, ".las") || EndsWithNoCase(path, ".txt"))
        return StationFileKind::ReportOrLas;
    return StationFileKind::Unknown;
}

std::string_view StationListTitle(bool vornM) {
    return vornM ? "&VORNM Station Definitions - " : "&VORN Station Definitions - ";
}

// Checks run in a fixed order: title, depth list, count line, count value, entries. The first that
// decides sets the outcome and returns, so a file with a depth marker is a depth list even if it
// also has a count line. The title is checked for station lists only; a report passes with any
// first three tokens.
StationFileContent ReadStationFile(std::string_view text, StationFileKind kind, bool vornM, int maxEntries) {
    using Outcome = StationFileContent::Outcome;
    StationFileContent c;
    StationTokens tokens(text);
    const bool list = kind == StationFileKind::StationList;
    std::string_view last;
    const std::string title = JoinTokens(tokens, 3, last);
    if (kind == StationFileKind::Unknown ||
        (list && title != (vornM ? "&VORNMStationDefinitions" : "&VORNStationDefinitions"))) {
        c.outcome = Outcome::WrongHeader;
        return c;
    }
    // The title line's next three tokens decide the layout: "-", "VARDEX" and "QDX" mean five
    // fields a line, anything else three. Reports skip this and keep the default full layout.
    if (list)
        c.fullLayout = JoinTokens(tokens, 3, last) == "-VARDEXQDX";

    // The search for a depth marker may run to the end of the text, so the position is kept for
    // the second search.
    const int64_t noted = tokens.Scanner().Position();
    // The search starts with the token already consumed by JoinTokens. In a report reading "A B
    // &#Depths: 100 200" the marker is the third token and would otherwise be missed.
    std::string_view token = last;
    bool depthList = token == "&#Depths:";
    while (!depthList && tokens.Token(token))
        depthList = token == "&#Depths:";
    if (depthList) {
        c.outcome = Outcome::Depths;
        while (int(c.depths.size()) < maxEntries && tokens.Token(token))
            c.depths.emplace_back(token);
        return c;
    }

    tokens.Scanner().Seek(noted);
    std::string_view line;
    bool found = false;
    while (!found && tokens.Scanner().ReadLine(line))
        found = line.find("#Stations:") != std::string_view::npos;
    if (!found) {
        c.outcome = Outcome::NoStations;
        return c;
    }
    // The line was found by "#Stations:" anywhere in it, but the count is parsed only behind the
    // full prefix at its start. A report line "&#Stations: 4" is therefore found, leaves used at 0
    // and ends as BadCount.
    const std::string_view prefix = list ? "&#Stations:" : "#Stations:";
    size_t used = 0;
    const long count =
        line.substr(0, prefix.size()) == prefix ? numbers::ParseLong(line.substr(prefix.size()), &used) : 0;
    if (used == 0) {
        c.outcome = Outcome::BadCount;
        return c;
    }
    // Two lines a station: an odd count cannot be laid into the table's pairs.
    if (count < 0 || count % 2 != 0 || count > maxEntries) {
        c.outcome = Outcome::BadSize;
        return c;
    }
    c.outcome = Outcome::Stations;
    c.count = int(count);
    c.entries.reserve(size_t(count));
    // Stops at the first entry the text cannot start, so entries may be shorter than count.
    for (int k = 0; k < c.count; ++k) {
        StationFileEntry e;
        if (!ReadEntry(tokens, !list, c.fullLayout, e))
            break;
        c.entries.push_back(std::move(e));
    }
    return c;
}

StationList StationListOf(const VornStationTable& table, bool vornM, std::string_view versionText,
                          std::string_view sourceFile, bool feet) {
    using T = VornStationTable;
    StationList list;
    list.vornM = vornM;
    list.versionText = versionText;
    list.sourceFile = sourceFile;
    // Station rows run from 2 to Rows() - 3, which makes Rows() - 4 lines. A table of 8 rows gives
    // rows 2 to 5: 4 lines, two stations.
    list.count = table.Rows() - 4;
    for (int row = 2; row <= table.Rows() - 3; ++row) {
        StationListRow r;
        r.start = TimeCell(table, row, T::kColStart);
        r.end = TimeCell(table, row, T::kColEnd);
        float depth = 0.0f;
        // Feet become metres here and are turned back on loading: 100 ft is saved as 30.48.
        if (table.Depth(row, &depth))
            r.depth = feet ? double(depth) * kMetresPerFoot : double(depth);
        r.stopTime = TimeCell(table, row, T::kColStopTime);
        // The flag sits in the B row, the odd one of a pair, so both lines of a station carry the
        // same flag: rows 2 and 3 both read row 3, and both take the azimuth of station 0.
        r.flag = table.Text(row | 1, T::kColQuality);
        if (r.flag.find("REF") != std::string::npos)
            r.refAzimuth = table.RefAzimuth(row / 2 - 1);
        list.rows.push_back(std::move(r));
    }
    return list;
}

// The count line must come directly before the entries, because the reader takes everything after
// it as fields; the column headings therefore stand above it. Values are rounded to two decimals,
// so a reload does not restore finer digits.
std::string StationListText(const StationList& list) {
    std::string out;
    out += StationListTitle(list.vornM);
    out += list.versionText;
    out += "\nSource File: ";
    out += list.sourceFile;
    out += "\nStart [s] ; End [s] ; Depth [m] ; SteadyLimit [s] ; OK/OUT/REF \n";
    out += numbers::Format("&#Stations: %i\n", list.count);
    for (const StationListRow& r : list.rows) {
        out += TimeField(r.start);
        out += " ; ";
        out += TimeField(r.end);
        out += " ; ";
        if (r.depth)
            out += numbers::Format("%0.2f", *r.depth);
        else
            out += " ";
        out += " ; ";
        out += TimeField(r.stopTime);
        out += " ; ";
        if (r.flag.empty()) {
            out += "  ";
        } else {
            out += r.flag;
            if (r.flag.find("REF") != std::string::npos)
                out += numbers::Format(" ; %0.2f", double(r.refAzimuth));
        }
        out += " ;\n";
    }
    return out;
}

// ---------------------------------------------------------------------------
// The survey's commands

namespace {

constexpr int kOpenFailedCode = 555;
constexpr int kNotAStationFileCode = 556;
constexpr int kStationQuestionCode = 557;
constexpr const char* kCaption = "Message";
constexpr const char* kLoadFilter = "VORN Stations List (*.rtf);;VARDEX data files (*.LAS *.las);;"
                                    "VARDEX Multishot Reports (*.txt)";

void RefuseStationFile(MessageSink& sink) {
    sink.PostError(kNotAStationFileCode, kNotAValidStationDefinition, {}, kCaption);
}

// Nothing when the file cannot be opened (555 posted). Once it is open, its
// folder is where the next file dialog starts, whatever the file holds.
std::optional<StationFileContent> ReadStationFileAt(const std::string& path, bool vornM, SurveyHost& host) {
    const StationFileKind kind = StationFileKindOf(path);
    std::string failure;
    const std::optional<TextScanner> file = TextScanner::FromFile(path, nullptr, &failure);
    if (!file) {
        host.Messages().PostError(kOpenFailedCode, kCouldNotOpenFile, inputfile::Said(path, failure),
                                  kCaption);
        return std::nullopt;
    }
    host.Context().SetOutputFolder(proposedpath::FolderOf(path));
    // The limit is two lines for each station. The result owns its strings, so it outlives the
    // file text, which is released on return.
    return ReadStationFile(file->Text(), kind, vornM, 2 * VornStationTable::kMaxStations);
}

// The texts go into the A rows as they are, and only when the operator
// agrees; the table is compacted either way.
void LoadDepthList(VornStationTable& table, MessageSink& sink, const std::vector<std::string>& depths) {
    if (sink.AskQuestionUnlogged(kStationQuestionCode, kStationDepthFileQuestion, {}, kCaption) != 0) {
        size_t k = 0;
        // Rows() - 4 is the last A row: with 8 rows, the texts go to rows 2 and 4. Surplus texts
        // are ignored, and stations beyond the list keep their depths.
        for (int row = 2; row <= table.Rows() - 4 && k < depths.size(); row += 2)
            table.SetText(row, VornStationTable::kColDepth, depths[k++]);
    }
    table.CompactStationTable();
}

// The table's rows the loaded entries follow, after the operator chose
// whether to clear the stations there; nothing (556 posted) when the entries
// would overflow the table.
std::optional<int> RowsBeforeLoadedStations(VornStationTable& table, MessageSink& sink, int count) {
    using T = VornStationTable;
    int rows = table.Rows();
    if (rows > T::kEmptyRows &&
        sink.AskQuestionUnlogged(kStationQuestionCode, kClearIntervalsQuestion, {}, kCaption) != 0) {
        // Stations begin at row 2, so this cuts all of them off; the caller grows the table again
        // for the loaded entries.
        table.SetRows(2);
        // The flags of the stations cleared must not pass to the ones loaded.
        table.ClearStationFlags();
        rows = T::kEmptyRows;
    }
    // ReadStationFile already limits count to two lines for each possible station, so this can
    // refuse only when stations already in the table were kept.
    if ((rows + count - T::kEmptyRows) / 2 > T::kMaxStations) {
        RefuseStationFile(sink);
        return std::nullopt;
    }
    return rows;
}

// An entry's number cells: a time is held inside the log, a depth (metres in
// the file) shown in the display units; a field that is not a number empties
// only a depth.
class StationEntryCells {
public:
    // The last time is raised to at least the first, because std::clamp requires ordered bounds.
    StationEntryCells(VornStationTable& table, const DataFileRecord& record, bool feet)
        : m_table(table), m_first(record.firstTime), m_last(std::max(m_first, record.lastTime)),
          m_feet(feet) {}

    void Time(const StationFileField& f, int row, int column) const {
        if (f.state == StationFileField::State::Number)
            m_table.WriteGridTime(std::clamp(f.value, m_first, m_last), row, column);
    }

    void Depth(const StationFileField& f, int row) const {
        if (f.state == StationFileField::State::Number)
            m_table.SetDepth(row, m_feet ? double(f.value) / kMetresPerFoot : double(f.value), 2);
        else if (f.state == StationFileField::State::NotNumber)
            m_table.SetWord(row, VornStationTable::kColDepth, {});
    }

private:
    VornStationTable& m_table;
    // Must stay declared before m_last, whose initializer reads it; members are initialized in
    // declaration order.
    float m_first;
    float m_last;
    bool m_feet;
};

} // namespace

void VornSurvey::OnSaveIntervals() {
    if (m_table.Rows() <= 2)
        return;
    const std::string text = StationListFileText();
    std::unique_ptr<OutputFile> file = OpenReportFile("VORN Stations List (*.rtf)|*.rtf||", "_Intervals");
    if (file)
        WriteStationList(*file, text);
}

StationList VornSurvey::GatherStationList() const {
    return StationListOf(m_table, IsVornM(), identity::kVersionText, proposedpath::FileNameOf(m_strBinPath),
                         m_host.Units().Feet());
}

// The text is empty when the survey is neither a VORN-M nor has a VORN-C.
std::string VornSurvey::StationListFileText() const {
    return IsVornM() || m_ids.hasVornC ? StationListText(GatherStationList()) : std::string();
}

bool VornSurvey::WriteStationList(OutputFile& file, std::string_view text) {
    file.Write(text);
    return StoreReportFile(file);
}

void VornSurvey::OnLoadIntervals() {
    const std::string path = Ui().GetOpenFileName("Open", m_host.Context().OutputFolder(), kLoadFilter);
    // Called before the path is tested, so it also runs when no file was chosen.
    if (m_stationDialogClosed)
        m_stationDialogClosed();
    if (path.empty())
        return;
    m_table.RefreshPlotAndGrid(false);
    LoadStationFile(path);
}

void VornSurvey::LoadStationFile(const std::string& path) {
    using Outcome = StationFileContent::Outcome;
    MessageSink& sink = m_host.Messages();
    const std::optional<StationFileContent> content = ReadStationFileAt(path, IsVornM(), m_host);
    if (!content)
        return;
    // Only a wrong header and a bad size are reported to the operator; a missing or unreadable
    // count ends the load silently. None of these four outcomes changes the table's cells.
    switch (content->outcome) {
    case Outcome::WrongHeader:
    case Outcome::BadSize:
        RefuseStationFile(sink);
        return;
    case Outcome::NoStations:
    case Outcome::BadCount:
        return;
    case Outcome::Depths:
        LoadDepthList(m_table, sink, content->depths);
        return;
    case Outcome::Stations:
        break;
    }
    const std::optional<int> rows = RowsBeforeLoadedStations(m_table, sink, content->count);
    if (!rows)
        return;
    // The table must grow before the entries are written. It grows by the announced count, even if
    // the file ended early and fewer entries follow.
    m_table.SetRows(*rows + content->count);
    LoadStationEntries(*content, *rows);
    if (m_table.m_applyAssemblyAxis)
        m_table.m_applyAssemblyAxis();
    // Formatting and compacting work on the whole table, so they come after the last entry is in
    // its cells.
    m_table.FormatAllStationRows();
    m_table.CompactStationTable();
}

void VornSurvey::LoadStationEntries(const StationFileContent& content, int rows) {
    using T = VornStationTable;
    const StationEntryCells cells(m_table, m_host.Document().Time().record, m_host.Units().Feet());
    for (size_t k = 0; k < content.entries.size(); ++k) {
        const StationFileEntry& e = content.entries[k];
        // The old table's last two rows follow its stations, so the first entry goes to rows - 2.
        // With 8 rows before loading and 4 entries, these fill rows 6 to 9 of the 12 now present.
        const int row = rows - 2 + int(k);
        cells.Time(e.start, row, T::kColStart);
        cells.Time(e.end, row, T::kColEnd);
        cells.Depth(e.depth, row);
        if (!content.fullLayout)
            continue;
        cells.Time(e.stopTime, row, T::kColStopTime);
        if (!e.flag.empty())
            LoadStationFlag(row, e);
    }
}

// Runs for either line of a station, but both write to the same B row cell, so when both carry a
// flag the second line's wins.
void VornSurvey::LoadStationFlag(int row, const StationFileEntry& e) {
    using T = VornStationTable;
    // Clearing the lowest bit gives the A row of the pair: rows 6 and 7 both give 6, which is
    // station 2 counted from 0.
    const int a = row & ~1;
    const int station = a / 2 - 1;
    const bool ref = e.flag.find("REF") != std::string::npos;
    m_table.SetWord(a + 1, T::kColQuality, e.flag);
    // REF is tested before OK, so a flag containing both is red; any other text, OUT included, is
    // yellow.
    m_table.SetBack(a + 1, T::kColQuality,
                    ref                                      ? T::kRed
                    : e.flag.find("OK") != std::string::npos ? T::kGreen
                                                             : T::kYellow);
    // Set for other flags too, so that a reference mark left on this station is removed.
    m_table.SetRefStation(station, ref);
    if (!ref)
        return;
    m_table.SetWord(a, T::kColQuality, "-");
    m_listLoaded = true;
    // Without a readable number, the station is still marked as a reference and its azimuth is not
    // set here.
    if (e.refAzimuth.state == StationFileField::State::Number)
        m_table.SetRefAzimuth(station, e.refAzimuth.value);
}
