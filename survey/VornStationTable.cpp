/*
 * Holds the station table of a survey as typed cells and keeps it consistent through edits,
 * sorting, trimming and unit changes. Rows 0 and 1 are headings; from row 2 on, an even row and
 * the odd one below it are the A and B positions of one station, whose flags and reference azimuth
 * sit in arrays indexed by a / 2 - 1. The last pair is a spare that most station loops leave out.
 * Edits change cells and then RefreshStationTable derives rates, noise, rotor, stop times and
 * depths from the survey's log. Times are held in seconds and formatted by the survey's current
 * time form.
 */
#include "survey/VornStationTable.h"

#include "datafiles/LogDocument.h"
#include "datafiles/PlotState.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "res/StringIds.h"
#include "survey/LogTime.h"
#include "survey/SurveyHost.h"
#include "survey/VornSurvey.h"
#include "toolmodel/UnitTables.h"

#include <algorithm>
#include <cmath>

namespace {

// Cell() returns a reference to this for a position outside the table, so readers get an empty
// cell instead of needing a bounds test.
const StationCell kEmptyCell;

// Clears the lowest bit, so either row of a pair gives its A row: 6 and 7 both give 6. The heading
// rows give 0, which callers turn away with a test such as a < 2.
int ARow(int row) {
    return row & ~1;
}

} // namespace

VornStationTable::VornStationTable(VornSurvey& survey) : m_survey(survey) {
    SetRows(kEmptyRows);
}

// ---------------------------------------------------------------------------
// Cells

void VornStationTable::SetRows(int rows) {
    // A negative count would become a huge size_t in the resize. Rows that remain keep their
    // contents and added ones start as default cells.
    rows = std::max(rows, 0);
    m_grid.resize(size_t(rows));
}

StationCell* VornStationTable::At(int row, int column) {
    return Valid(row, column) ? &m_grid[size_t(row)][size_t(column)] : nullptr;
}

const StationCell& VornStationTable::Cell(int row, int column) const {
    return Valid(row, column) ? m_grid[size_t(row)][size_t(column)] : kEmptyCell;
}

StationTimeForm VornStationTable::TimeForm() const {
    return m_survey.TimeForm();
}

// The content is replaced but the background of the target stays, so writing an empty cell does
// not remove a colour. Whoever wants another colour has to call SetBack. A position outside the
// table is ignored.
void VornStationTable::Put(int row, int column, StationCell cell) {
    if (StationCell* c = At(row, column)) {
        cell.back = c->back;
        *c = std::move(cell);
    }
}

// The one place an entered text becomes what a cell holds: a time reads in
// the display mode of the moment; a depth that holds no number reads 0, as
// the reports have always taken it.
void VornStationTable::SetText(int row, int column, std::string_view text) {
    // The two heading rows take text as it is, even when it looks like a number or a time.
    if (row < 2)
        Put(row, column, WordCell(std::string(text)));
    else if (IsTimeColumn(column))
        Put(row, column, ReadTimeCell(text, TimeForm()));
    else
        Put(row, column, ReadNumberCell(text));
}

void VornStationTable::SetNumber(int row, int column, double value, int decimals) {
    Put(row, column, NumberCell(value, decimals));
}

void VornStationTable::SetWord(int row, int column, std::string word) {
    Put(row, column, WordCell(std::move(word)));
}

// Copies the whole value, including an empty one, but the target keeps its own background through
// Put. A source outside the table or equal to the target changes nothing.
void VornStationTable::CopyCell(int fromRow, int fromColumn, int toRow, int toColumn) {
    const StationCell* from = Valid(fromRow, fromColumn) ? &Cell(fromRow, fromColumn) : nullptr;
    if (from != nullptr && from != At(toRow, toColumn))
        Put(toRow, toColumn, *from);
}

void VornStationTable::SetDepth(int row, double depth, int decimals) {
    SetNumber(row, kColDepth, depth, decimals == 4 ? 4 : 2);
}

// When the cell holds no number, *depth is left untouched, so the caller must test the result or
// set a default first.
bool VornStationTable::Depth(int row, float* depth) const {
    const StationCell& c = Cell(row, kColDepth);
    if (!c.number)
        return false;
    *depth = c.value;
    return true;
}

VornStationTable::Color VornStationTable::Back(int row, int column) const {
    return Cell(row, column).back;
}

void VornStationTable::SetBack(int row, int column, Color color) {
    if (StationCell* c = At(row, column))
        c->back = color;
}

// ---------------------------------------------------------------------------
// Per-station entries: the trailing pair and anything past the table's
// capacity have no entry; they read as clear and ignore writes.

bool VornStationTable::IsRefStation(int station) const {
    return station >= 0 && station < kMaxStations && m_refStation[size_t(station)] != 0;
}

void VornStationTable::SetRefStation(int station, bool ref) {
    if (station >= 0 && station < kMaxStations)
        m_refStation[size_t(station)] = ref ? 1 : 0;
}

bool VornStationTable::IsManualDepth(int station) const {
    return station >= 0 && station < kMaxStations && m_manualDepth[size_t(station)] != 0;
}

void VornStationTable::SetManualDepth(int station, bool manual) {
    if (station >= 0 && station < kMaxStations)
        m_manualDepth[size_t(station)] = manual ? 1 : 0;
}

float VornStationTable::RefAzimuth(int station) const {
    return station >= 0 && station < kMaxStations ? m_refAzimuth[size_t(station)] : 0.0f;
}

void VornStationTable::SetRefAzimuth(int station, float azimuth) {
    if (station >= 0 && station < kMaxStations)
        m_refAzimuth[size_t(station)] = azimuth;
}

// The reference azimuths are not cleared; only the two flag arrays are.
void VornStationTable::ClearStationFlags() {
    m_refStation.fill(0);
    m_manualDepth.fill(0);
}

bool VornStationTable::HasModule() const {
    return m_survey.IsVornM() || m_survey.m_ids.hasVornC;
}

void VornStationTable::Progress(int position) const {
    if (m_progressPosition)
        m_progressPosition(position);
}

// ---------------------------------------------------------------------------
// Layout

void VornStationTable::ApplyTimeHeader(const StationTimeForm& form) {
    // The forms are tested in rising priority: date-time overrides H:M:S, which overrides the
    // plain unit. For the latter two the unit label is emptied, because the cells then carry no
    // single unit.
    const TimeUnit& unit = form.unit;
    std::string header = std::string("Interval Time [") + unit.word + "]";
    m_strTableTimeUnit = unit.label;
    if (form.hmsFormat) {
        header = "Interval Time [HH:MM:SS]";
        m_strTableTimeUnit.clear();
    }
    if (form.dateTime) {
        header = "Interval Time";
        m_strTableTimeUnit.clear();
    }
    SetText(0, kColStart, header);
    SetText(0, kColEnd, header);
}

// Wipes the cells before the module test, so without a module the table ends up blank and without
// headings, at its present row count.
void VornStationTable::SetupStationGrid() {
    for (Row& row : m_grid)
        row.fill(StationCell{});
    if (!HasModule())
        return;
    SetRows(kEmptyRows);
    // Has to run before the heading loop, which reads m_strTableTimeUnit for the stop time column.
    ApplyTimeHeader(TimeForm());
    const auto heading = [this](StationHeading from, std::string_view fixed) -> std::string {
        switch (from) {
        case StationHeading::Fixed:
        case StationHeading::IntervalTime: // ApplyTimeHeader's
            break;
        case StationHeading::DepthUnit:
            return m_survey.Host().Units().depth.bracketed;
        case StationHeading::TableTimeUnit:
            return m_strTableTimeUnit;
        case StationHeading::Inclination:
            return (m_survey.m_options & VORN_OPT_DIP_ANGLES) ? "DIP" : "DEVI";
        }
        return std::string(fixed);
    };
    // Empty headings are not written, and the top heading of the interval columns is left to
    // ApplyTimeHeader so that the loop cannot overwrite it.
    for (int c = 0; c < kColumns; ++c) {
        const StationColumn& column = kStationColumns[size_t(c)];
        if (column.topFrom != StationHeading::IntervalTime)
            if (const std::string top = heading(column.topFrom, column.top); !top.empty())
                SetText(0, c, top);
        if (const std::string second = heading(column.secondFrom, column.second); !second.empty())
            SetText(1, c, second);
    }
    for (int c = 0; c < kColumns; ++c)
        SetBack(1, c, kHeaderGrey);
    // Both rows of a pair show the same number: rows 2 and 3 give 1, rows 4 and 5 give 2.
    for (int r = 2; r < Rows(); ++r)
        SetNumber(r, kColNumber, r / 2, 0);
}

std::vector<StationColumnTexts> VornStationTable::ColumnTexts() const {
    const StationTimeForm form = TimeForm();
    std::vector<StationColumnTexts> columns(static_cast<size_t>(kColumns));
    for (int c = 0; c < kColumns; ++c) {
        StationColumnTexts& column = columns[size_t(c)];
        column.top = Text(0, c);
        column.second = Text(1, c);
        // The list starts with the widest texts the column's kind can produce in this time form,
        // so a width measured from it also leaves room for values not entered yet.
        column.cells = WidestStationTexts(kStationColumns[size_t(c)].kind, form);
        for (int r = 2; r < Rows(); ++r)
            if (HasText(r, c))
                column.cells.push_back(Text(r, c));
    }
    return columns;
}

// Accepts either row of the pair. The heading pair and an A row without its B row inside the table
// are left alone; with 8 rows the last pair accepted is 6 and 7.
void VornStationTable::FormatStationRows(int row) {
    const int a = ARow(row);
    if (a == 0 || a > Rows() - 2)
        return;
    SetNumber(a, kColNumber, a / 2, 0);
    SetNumber(a + 1, kColNumber, a / 2, 0);
}

void VornStationTable::FormatAllStationRows() {
    // The call for row 0 returns at once, so the headings keep their texts.
    for (int row = 0; row < Rows() - 1; row += 2)
        FormatStationRows(row);
}

// ---------------------------------------------------------------------------
// Queries

VornStationRow VornStationTable::GetIntervalRow(int row) const {
    VornStationRow r;
    r.start = ReadGridTime(row, kColStart);
    r.end = ReadGridTime(row, kColEnd);
    float depth = 0.0f;
    // A row without a depth reports 0, which the caller cannot tell from a depth entered as 0.
    r.depth = Depth(row, &depth) ? depth : 0.0f;
    r.stopTime = ReadGridTime(row, kColStopTime);
    return r;
}

bool VornStationTable::RowHasInterval(int row) const {
    return HasText(row, kColStart) && HasText(row, kColEnd);
}

// Bit 1 stands for a complete interval in this row and bit 2 for one in the next, so 3 means both
// positions. The row passed must be the A row for the bits to mean A and B.
int VornStationTable::GetStationPositions(int row) const {
    return (RowHasInterval(row) ? 1 : 0) | (RowHasInterval(row + 1) ? 2 : 0);
}

// Looks only at the entered columns; numbers, noise and quality do not count. A row past the end
// is reported as not empty, so a caller does not try to remove it.
bool VornStationTable::IsRowEmpty(int row) const {
    if (row >= Rows())
        return false;
    return !HasText(row, kColStart) && !HasText(row, kColEnd) && !HasText(row, kColDepth) &&
           !HasText(row, kColStopTime);
}

bool VornStationTable::IsStationEmpty(int row) const {
    const int a = ARow(row);
    return a < Rows() - 1 && IsRowEmpty(a) && IsRowEmpty(a + 1);
}

// With allComplete the quality text is not consulted and a station counts as soon as both
// positions have intervals. Otherwise it also needs OK in its B row, while a REF station counts
// even with a position missing.
int VornStationTable::CountStations(bool allComplete) const {
    int count = 0;
    for (int a = 2; a < Rows() - 2; a += 2) {
        const std::string flag = allComplete ? "OK" : Text(a + 1, kColQuality);
        if (GetStationPositions(a) == 3 && flag.find("OK") != std::string::npos)
            ++count;
        else if (flag.find("REF") != std::string::npos)
            ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------
// Values of the rows

void VornStationTable::SetNoiseCell(int row, int column, double noise, float limit) {
    // The number is coloured against its limit: with a limit of 0.5, 0.4 is green, 0.7 is yellow
    // and 1.0 is already red. A noise that is not a number fails both comparisons and turns red
    // too.
    SetNumber(row, column, noise, 2);
    if (noise < double(limit))
        SetBack(row, column, kGreen);
    else if (noise < 2.0 * double(limit))
        SetBack(row, column, kYellow);
    else
        SetBack(row, column, kRed);
}

// Derives the rate, noise and rotor cells of one row from the log samples between its start and
// end. It does not touch the quality cells while the interval is complete; without one it empties
// them with the rest.
void VornStationTable::UpdateRowValues(int row) {
    if (row < 2 || row > Rows() - 1)
        return;
    if (!RowHasInterval(row)) {
        // The colours are reset separately because Put below keeps the background of a cell it
        // empties.
        for (int c : {kColNoiseX, kColNoiseY, kColRotor, kColRotorLetter})
            SetBack(row, c, 0);
        for (int c = kColRateX; c <= kColRotorLetter; ++c)
            Put(row, c, {});
        for (int c = kColInclination; c <= kColQuality; ++c)
            Put(row, c, {});
        return;
    }
    const double t0 = ReadGridTime(row, kColStart);
    const double t1 = ReadGridTime(row, kColEnd);
    const double d = t1 - t0;
    const CARTXYZ& gain = m_survey.Kestrin().m_meanGyroGain;
    struct Axis {
        int channel;
        double gain;
        int valueColumn, noiseColumn;
        const char* shortText;
        float limit;
    };
    // The two short texts fill neighbouring noise cells and read together as one message across
    // them.
    const Axis axes[] = {
        {1, gain.x, kColRateX, kColNoiseX, "SHORT -", m_survey.m_cal.limits[0]},
        {2, gain.y, kColRateY, kColNoiseY, "- INTERVAL", m_survey.m_cal.limits[1]},
    };
    for (const Axis& a : axes) {
        const double m = m_survey.ChannelMean(a.channel, t0, t1);
        const double s = m_survey.ChannelStdDev(a.channel, t0, t1, m);
        SetNumber(row, a.valueColumn, a.gain * m, 2);
        // Under 5 seconds the mean is still shown but no noise figure is given. An end before the
        // start lands here as well, which keeps a negative length out of the square root below.
        if (d < 5.0) {
            SetWord(row, a.noiseColumn, a.shortText);
            SetBack(row, a.noiseColumn, kShortOrange);
        } else {
            // The deviation is divided by the root of the number of samples, giving the noise of
            // the mean and not of a single sample: with the same deviation, an interval four times
            // as long shows half the noise.
            SetNoiseCell(row, a.noiseColumn, s * a.gain / std::sqrt(VornSurvey::kSampleRate * d), a.limit);
        }
    }
    const int rotor = m_survey.RotorColumn();
    // A zero-length interval has no span to average, so the rotor is read over the second that
    // follows its start.
    const double r =
        t0 == t1 ? m_survey.ChannelMean(rotor, t0, t0 + 1.0) : m_survey.ChannelMean(rotor, t0, t1);
    SetNumber(row, kColRotor, r, 1);
    // The position is whichever of 0 and 180 degrees is nearer. A mean of 179.2 is 179.2 from A
    // and 0.8 from B, so it is B and stays uncoloured; a mean of 2.0 is A, but more than a degree
    // off, so the rotor cell turns yellow. A tie goes to A.
    const double dA = std::fabs(r);
    const double dB = std::fabs(r - 180.0);
    double dev = dA;
    SetBack(row, kColRotor, 0);
    if (dA > dB) {
        SetWord(row, kColRotorLetter, "B");
        SetBack(row, kColRotorLetter, kGreen);
        dev = dB;
    } else {
        SetWord(row, kColRotorLetter, "A");
        SetBack(row, kColRotorLetter, kRotorABlue);
    }
    if (dev > 1.0)
        SetBack(row, kColRotor, kYellow);
}

// The figure sits in the A row's quality cell and the verdict goes into the B row's. Running this
// again replaces a verdict set by hand through ToggleStationFlag.
void VornStationTable::UpdateStationFlag(int row) {
    const int a = ARow(row);
    if (a < 2 || a + 1 >= Rows())
        return;
    // The station index is one less than the number shown: rows 6 and 7 are station index 2. A
    // reference station gets its mark whatever its quality figure.
    if (IsRefStation(a / 2 - 1)) {
        SetBack(a + 1, kColQuality, kRed);
        SetWord(a + 1, kColQuality, "REF");
        SetWord(a, kColQuality, "-");
        return;
    }
    // Without a figure the verdict in the B row is left as it stands.
    if (!HasText(a, kColQuality))
        return;
    const double qc = double(Cell(a, kColQuality).value);
    // The figure must exceed 60: exactly 60 is still OUT.
    if (qc > 60.0) {
        SetBack(a + 1, kColQuality, kGreen);
        SetWord(a + 1, kColQuality, "OK");
    } else {
        SetBack(a + 1, kColQuality, kYellow);
        SetWord(a + 1, kColQuality, "OUT");
    }
}

// The argument has no effect; all stations but the trailing pair are judged.
void VornStationTable::UpdateAllStationFlags(int) {
    for (int row = 2; row < Rows() - 2; row += 2)
        UpdateStationFlag(row);
}

// Keeps the earliest time of the station in the A row's stop time cell and the latest in the B
// row's. With A from 100 to 160 and B from 200 to 260 the cells become 100 and 260. Stop times
// already there are the starting point, so the span only widens: shortening an interval later does
// not pull it in.
void VornStationTable::UpdateStationStopTimes(int row) {
    const int a = ARow(row);
    const int b = a + 1;
    if (a < 2 || b >= Rows())
        return;
    float lo = HasText(a, kColStopTime) ? ReadGridTime(a, kColStopTime) : 1.0e7f;
    float hi = HasText(b, kColStopTime) ? ReadGridTime(b, kColStopTime) : -1.0e7f;
    const std::pair<int, int> cells[] = {{a, kColStart}, {a, kColEnd}, {b, kColStart}, {b, kColEnd}};
    for (const auto& [r, c] : cells) {
        if (!HasText(r, c))
            continue;
        const float t = ReadGridTime(r, c);
        if (t < lo) {
            lo = t;
            CopyCell(r, c, a, kColStopTime);
        }
        if (t > hi) {
            hi = t;
            CopyCell(r, c, b, kColStopTime);
        }
    }
}

// Recomputes the derived cells in two passes: the first works station by station, the second evens
// out depths between A and B once the survey has updated them.
void VornStationTable::RefreshStationTable(bool applyAxis) {
    if (!HasModule())
        return;
    if (applyAxis && m_applyAssemblyAxis)
        m_applyAssemblyAxis();
    const CKestrin& k = m_survey.Kestrin();
    // k is a reference to live state that the calls in the loop can change. If the reference
    // azimuth is already in use at the start, the earlier stations are computed with it anyway and
    // no second pass is needed.
    bool restart = !k.m_useReferenceAzimuth;
    const int n = Rows();
    if (n > kEmptyRows && m_progressRange)
        m_progressRange(0, n - kEmptyRows);
    int i = 2;
    while (i < n - 2) {
        Progress(i);
        UpdateRowValues(i);
        UpdateRowValues(i + 1);
        if (m_disambiguateAzimuths)
            m_disambiguateAzimuths(i);
        UpdateStationStopTimes(i);
        m_survey.UpdateStationDepth(i);
        // The first station that forces the azimuth changes every station
        // before it too: one more pass from the top.
        if (restart && k.m_useReferenceAzimuth) {
            // Cleared before going back to the top, so the restart happens at most once and the
            // loop ends.
            restart = false;
            i = 2;
        } else {
            i += 2;
        }
    }
    for (i = 2; i < n - 2; i += 2) {
        const int b = i + 1;
        const bool aHasTime = HasText(i, kColStart) || HasText(i, kColEnd);
        const bool bHasTime = HasText(b, kColStart) || HasText(b, kColEnd);
        // First an A row with a time but no depth borrows B's depth; then A's depth goes to a B
        // row that has a time. If both are present and differ, A wins: 1000.00 in A replaces
        // 1002.00 in B.
        if (!HasText(i, kColDepth) && HasText(b, kColDepth) && aHasTime)
            CopyCell(b, kColDepth, i, kColDepth);
        if (HasText(i, kColDepth) && bHasTime)
            CopyCell(i, kColDepth, b, kColDepth);
    }
}

// ---------------------------------------------------------------------------
// Row operations

bool VornStationTable::AddStationPair() {
    // Stopping at kMaxStations keeps added stations within the per-station arrays, which ignore
    // writes past their end.
    if (StationCount() >= kMaxStations) {
        m_survey.Host().Messages().PostWarning(kTableFullCode, kStationTableFull);
        return false;
    }
    SetRows(Rows() + 2);
    // The new pair is now the last one, so its A row is Rows() - 2: growing from 8 to 10 rows
    // numbers rows 8 and 9 as 4.
    FormatStationRows(Rows() - 2);
    return true;
}

// columns is the last column swapped, not a count. Column 0 is left out so it stays with its
// position, and the other cells move whole, including their colours.
void VornStationTable::SwapGridRows(int row1, int row2, int columns) {
    if (!Valid(row1, 0) || !Valid(row2, 0))
        return;
    columns = std::min(columns, kColumns - 1);
    for (int c = 1; c <= columns; ++c)
        std::swap(*At(row1, c), *At(row2, c));
}

// Moves both rows of each station along with its flags and reference azimuth. Swapping rows alone
// would leave a REF mark or a manual depth with the wrong station.
void VornStationTable::SwapStations(int row1, int row2) {
    const int a = ARow(row1);
    const int b = ARow(row2);
    if (a < 2 || b < 2 || a > Rows() - 2 || b > Rows() - 2)
        return;
    const int sa = a / 2 - 1;
    const int sb = b / 2 - 1;
    // Both sides are read before either is written, since the first write would otherwise destroy
    // a value still needed.
    const bool refA = IsRefStation(sa), refB = IsRefStation(sb);
    const bool manA = IsManualDepth(sa), manB = IsManualDepth(sb);
    const float azA = RefAzimuth(sa), azB = RefAzimuth(sb);
    SetRefStation(sa, refB);
    SetRefStation(sb, refA);
    SetManualDepth(sa, manB);
    SetManualDepth(sb, manA);
    SetRefAzimuth(sa, azB);
    SetRefAzimuth(sb, azA);
    SwapGridRows(a, b, 13);
    SwapGridRows(a + 1, b + 1, 13);
}

void VornStationTable::ResetIntervalColours() {
    for (int r = 2; r < Rows(); ++r) {
        SetBack(r, kColStart, kWhite);
        SetBack(r, kColEnd, kWhite);
    }
}

// Shows the interval in the plot and greys its two time cells. The earlier mark is removed first,
// so one interval at a time is marked. An incomplete interval leaves the existing mark in place.
void VornStationTable::MarkIntervalCells(int row) {
    if (!RowHasInterval(row))
        return;
    m_survey.Host().View().HighlightStation(ReadGridTime(row, kColStart), ReadGridTime(row, kColEnd));
    ResetIntervalColours();
    SetBack(row, kColStart, kMarkedGrey);
    SetBack(row, kColEnd, kMarkedGrey);
}

void VornStationTable::RefreshPlotAndGrid(bool) {
    m_survey.Host().View().ClearHighlight();
    ResetIntervalColours();
}

// Takes either row of the station. The station is swapped downwards pair by pair until it is last
// and then cut off, so the others keep their order. With 10 rows, deleting rows 4 and 5 swaps them
// with 6 and 7, then with 8 and 9, and leaves 8 rows.
void VornStationTable::DeleteStation(int row) {
    const int a = ARow(row);
    if (a < 2)
        return;
    if (HasModule()) {
        RefreshPlotAndGrid(false);
        // Cleared before the swaps, which carry the cleared entry to the end with the station;
        // otherwise the flag would stay behind in the array after the rows are gone.
        SetRefStation(a / 2 - 1, false);
        if (m_survey.IsVornM())
            SetManualDepth(a / 2 - 1, false);
        const int last = Rows() - 2;
        // The last pair is never removed, so the table keeps its spare pair at the bottom.
        if (a < last) {
            for (int i = a; i < last; i += 2)
                SwapStations(i, i + 2);
            SetRows(last);
        }
    }
    RefreshStationTable(true);
}

void VornStationTable::RemoveEmptyStations() {
    // Goes from the bottom up because a deletion only shifts pairs below it, and those have
    // already been tested. The trailing pair is left out as the spare one.
    for (int row = Rows() - 4; row >= 2; row -= 2)
        if (IsStationEmpty(row))
            DeleteStation(row);
}

void VornStationTable::CompactStationTable() {
    if (HasModule()) {
        // Empty stations go first, so the trimming has fewer rows to visit; the refresh comes last
        // because moved times change the statistics.
        RemoveEmptyStations();
        TrimIntervalsAtNoise(0);
        RefreshStationTable(false);
    }
}

// Moves an interval end that falls inside a noise interval to the edge of that noise. With noise
// from 50 to 80, an interval from 60 to 200 becomes 80 to 200, and one from 10 to 70 becomes 10 to
// 50. Noise lying wholly between start and end changes nothing.
void VornStationTable::TrimRow(int row) {
    const auto& noise = m_survey.m_noiseIntervals;
    // The edges do not count as inside, so a time already moved to the edge of a noise interval is
    // not moved by that one again.
    const auto inside = [&noise](float t) -> const NoiseInterval* {
        for (const NoiseInterval& n : noise)
            if (n.start < t && t < n.end)
                return &n;
        return nullptr;
    };
    float ts = 0.0f;
    const bool hasStart = HasText(row, kColStart);
    if (hasStart) {
        ts = ReadGridTime(row, kColStart);
        if (const NoiseInterval* n = inside(ts)) {
            WriteGridTime(n->end, row, kColStart);
            ts = n->end;
        }
    }
    if (HasText(row, kColEnd)) {
        const float te = ReadGridTime(row, kColEnd);
        if (const NoiseInterval* n = inside(te)) {
            // When both ends lie in the same noise, the end would land before the moved start. For
            // 60 to 70 in noise from 50 to 80 the start becomes 80 and the end is held at 80,
            // leaving an interval of zero length.
            float moved = n->start;
            if (hasStart && n->start < ts)
                moved = ts;
            WriteGridTime(moved, row, kColEnd);
        }
    }
}

void VornStationTable::TrimIntervalsAtNoise(int row) {
    // The VORN-M statistics count every sample, so its intervals stay.
    if (m_survey.IsVornM() || !m_survey.m_ids.hasVornC)
        return;
    // A row above 0 trims that row alone; 0 stands for the whole table apart from the trailing
    // pair.
    if (row > 0) {
        if (row < Rows() - 1)
            TrimRow(row);
        return;
    }
    for (int a = Rows() - 4; a >= 2; a -= 2) {
        TrimRow(a);
        TrimRow(a + 1);
    }
}

// The noisier of channels 1 and 2 decides, so an interval passes a limit only if both do. The
// factor 1000 brings the figure to the scale of gyroNoiseLimit, with which FindIntervalEnd
// compares it.
float VornStationTable::IntervalNoise(float start, float end) const {
    return float(std::max(1000.0 * m_survey.ChannelNoise(1, start, end),
                          1000.0 * m_survey.ChannelNoise(2, start, end)));
}

float VornStationTable::FindIntervalEnd(float start) {
    // Without a VORN-C there is nothing to search: the start comes back, so
    // the picker writes no end.
    if (!HasModule())
        return start;
    const float limit = m_survey.m_search.gyroNoiseLimit;
    float end = start + 1.0f;
    float n = IntervalNoise(start, end);
    // Grows in steps of a second until the noise reaches the limit or the length reaches 299
    // seconds: from 100 the end goes no further than 399. The second that broke the limit is still
    // included at this point.
    while (end < start + 299.0f && n < limit) {
        end += 1.0f;
        n = IntervalNoise(start, end);
    }
    // Can pull the end back to where the noise was lowest for the length; otherwise the end found
    // above stands.
    ShortenIntervalEnd(&start, &end);
    return end;
}

// Tries earlier ends for an interval and takes the one with the lowest figure. Returns true only
// when *end was moved; *start is never changed.
bool VornStationTable::ShortenIntervalEnd(float* start, float* end) {
    if (!HasModule())
        return false;
    int i0 = 0, i1 = 0;
    m_survey.FindSampleIndex(*start, &i0);
    m_survey.FindSampleIndex(*end, &i1);
    // The combined noise of both channels divided by the root of the length, so a shorter interval
    // wins only if its noise falls by more than the lost length costs. Lower is better.
    const auto figure = [this, start](float t) {
        const double n1 = m_survey.ChannelNoise(1, *start, t);
        const double n2 = m_survey.ChannelNoise(2, *start, t);
        return std::sqrt((n1 * n1 + n2 * n2) / double(t - *start));
    };
    double best = figure(*end);
    int bestOff = 0;
    // Candidates step back 15 samples at a time and must leave more than 75. For samples 1000 to
    // 1300, k is 225, so the offsets run from 15 to 210 and the shortest candidate keeps 90
    // samples. A short interval yields no candidates.
    const int k = i1 - i0 - 75;
    if (k > 15)
        for (int off = 15; off < k; off += 15) {
            const double m = figure(m_survey.GetSampleValue(i1 - off, 0));
            // Being strictly better is required, so among equal figures the longer interval is
            // kept.
            if (m < best) {
                best = m;
                bestOff = off;
            }
        }
    if (bestOff == 0)
        return false;
    *end = m_survey.GetSampleValue(i1 - bestOff, 0);
    return true;
}

// ---------------------------------------------------------------------------
// Editing

void VornStationTable::SortStations(int column) {
    if (column < kColStart || column > kColDepth)
        return;
    // A station sorts by its A row, or by its B row if A has nothing in this column.
    const auto keyRow = [this, column](int a) { return HasText(a, column) ? a : a + 1; };
    const auto value = [this, column](int row) {
        float depth = 0.0f;
        if (column == kColDepth)
            return Depth(row, &depth) ? double(depth) : 0.0;
        return double(ReadGridTime(row, column));
    };
    // A bubble sort over neighbouring stations, which lets SwapStations carry the flags along.
    // Depths 1200, 900 and 1000 become 900, 1000 and 1200 in the first pass; further passes then
    // change nothing. The trailing pair stays out of it.
    for (int pass = 0; pass < Rows() - 4; ++pass)
        for (int i = 4; i < Rows() - 2; i += 2) {
            const int first = keyRow(i - 2);
            const int second = keyRow(i);
            // A station without a key goes below the next one that has a
            // key, so the keyless end up last, in their order.
            if (!HasText(second, column))
                continue;
            // Equal values are not swapped, so stations with the same key keep their order.
            if (!HasText(first, column) || value(first) > value(second))
                SwapStations(i - 2, i);
        }
}

void VornStationTable::ToggleStationFlag(int row) {
    // Only B rows hold the verdict, so A rows and the headings are ignored. A REF or empty cell
    // matches neither text below and stays as it is.
    if (row % 2 == 0 || row < 3 || row > Rows() - 1)
        return;
    const std::string text = Text(row, kColQuality);
    if (text.find("OK") != std::string::npos) {
        SetBack(row, kColQuality, kYellow);
        SetWord(row, kColQuality, "OUT");
    } else if (text.find("OUT") != std::string::npos) {
        SetBack(row, kColQuality, kGreen);
        SetWord(row, kColQuality, "OK");
    }
}

void VornStationTable::DeleteInterval(int row) {
    if (HasModule()) {
        RefreshPlotAndGrid(false);
        if (row >= 2 && row < Rows() - 1) {
            // Assigned directly and not through Put, so the colours go as well.
            for (int c = kColStart; c <= kColRotorLetter; ++c)
                *At(row, c) = StationCell{};
            // The quality results belong to the station as a whole, so they are cleared in both
            // rows even though one interval is deleted.
            const int a = ARow(row);
            for (int r : {a, a + 1})
                for (int c = kColInclination; c <= kColQuality; ++c)
                    *At(r, c) = StationCell{};
        }
    }
    RefreshStationTable(true);
}

void VornStationTable::OnClearTable() {
    if (!HasModule())
        return;
    ClearStationFlags();
    RefreshPlotAndGrid(false);
    // Cutting down to the headings first makes the rows added next start blank; resizing straight
    // to kEmptyRows would keep the old contents of the rows that remain.
    SetRows(2);
    SetRows(kEmptyRows);
    FormatStationRows(2);
}

void VornStationTable::OnTimeFormat(bool hms) {
    m_survey.m_bTimeFormatCheck = hms;
    const int n = Rows();
    if (hms) {
        SetText(0, kColStart, "Interval Time [HH:MM:SS]");
        SetText(0, kColEnd, "Interval Time [HH:MM:SS]");
        m_strTableTimeUnit.clear();
        SetText(1, kColStopTime, "HH:MM:SS");
        const StationTimeForm form = TimeForm();
        // Empty cells are passed over so that they stay empty and do not turn into a time.
        for (int r = n - 1; r >= 2; --r)
            for (int c : {kColStart, kColEnd, kColStopTime})
                if (HasText(r, c))
                    Put(r, c, TimeCellToClock(Cell(r, c), form));
        return;
    }
    // The date-time and H:M:S rows of the header table do not apply here.
    StationTimeForm numbers = TimeForm();
    numbers.dateTime = false;
    ApplyTimeHeader(numbers);
    // Follows ApplyTimeHeader, which has just set the unit label used here.
    SetText(1, kColStopTime, m_strTableTimeUnit);
    // The cells use the survey's actual form, not the copy above whose date-time setting was
    // switched off for the headings.
    const StationTimeForm form = TimeForm();
    for (int r = n - 1; r >= 2; --r)
        for (int c : {kColStart, kColEnd, kColStopTime})
            if (HasText(r, c))
                Put(r, c, TimeCellFromClock(Cell(r, c), form));
}

void VornStationTable::OnUnitsChanged() {
    if (!HasModule() || Rows() < kEmptyRows)
        return;
    const StationTimeForm form = TimeForm();
    ApplyTimeHeader(form);
    // Same precedence as in ApplyTimeHeader: date-time before H:M:S before the plain unit.
    SetText(1, kColStopTime, form.dateTime ? "" : form.hmsFormat ? "HH:MM:SS" : m_strTableTimeUnit);
    // Only the heading changes; the depth cells are not touched here.
    SetText(1, kColDepth, m_survey.Host().Units().depth.bracketed);
    // A time cell keeps its seconds; a word is what the new units make of it.
    for (int r = 2; r < Rows(); ++r)
        for (int c : {kColStart, kColEnd, kColStopTime})
            if (const StationCell& cell = Cell(r, c); !cell.Empty())
                Put(r, c,
                    cell.form == StationCell::Form::Word ? ReadTimeCell(cell.word, form)
                                                         : TimeCell(cell.value, form));
}

// Returns false only for text that is refused, in which case the table is unchanged. A row outside
// the stations has nothing to commit and counts as done. Blank text is valid and clears the depth.
bool VornStationTable::CommitDepthEdit(int row, std::string_view typed) {
    if (row < 2 || row >= Rows())
        return true;
    const bool blank = typed.find_first_not_of(" \t") == std::string_view::npos;
    const StationCell entered = ReadNumberCell(typed);
    const float v = entered.value;
    // A slip of the keyboard must not turn a measured depth into no depth,
    // which a report would then show as 0.00 m.
    if (!blank && (!entered.number || !std::isfinite(v)))
        return false;
    // A typed depth keeps two decimals, as every report and file shows it.
    const auto set = [&](int r) {
        if (blank)
            Put(r, kColDepth, {});
        else
            SetDepth(r, double(v), 2);
    };
    if (m_survey.IsVornM()) {
        const int a = ARow(row);
        // On the VORN-M both rows share one depth, whichever was edited. The station is marked
        // manual even when the entry was blank.
        SetManualDepth(a / 2 - 1, true);
        set(a);
        CopyCell(a, kColDepth, a + 1, kColDepth);
        return true;
    }
    set(row);
    if (!m_survey.m_ids.hasVornC)
        return true;
    // The partner within the pair: row 5 gives 4 and row 4 gives 5.
    const int other = (row % 2 == 1) ? row - 1 : row + 1;
    const auto hasTime = [this](int r) { return HasText(r, kColStart) || HasText(r, kColEnd); };
    // A position without any time does not receive a depth, so a row with nothing measured stays
    // empty.
    if (!hasTime(other))
        return true;
    // Clearing the depth of a row that has no time itself must not wipe the depth of the partner
    // that has one. A typed number is copied in either case.
    if (!blank || hasTime(row))
        CopyCell(row, kColDepth, other, kColDepth);
    return true;
}

// The cell receives the seconds themselves along with the current form, so ReadGridTime gets the
// value back without parsing the displayed text.
void VornStationTable::WriteGridTime(float seconds, int row, int column) {
    Put(row, column, TimeCell(seconds, TimeForm()));
}

float VornStationTable::ReadGridTime(int row, int column) const {
    // An empty cell stands for what an empty text means in the display mode
    // of the moment, which is not 0 in every mode.
    if (!HasText(row, column))
        return EmptyTimeSeconds(TimeForm());
    return Cell(row, column).value;
}
