#pragma once

#include <functional>
#include <string>
#include <vector>

// How the time plot's pane shares its room on the screen, worked out apart
// from the painting: how tall the job header band is and in how many rows
// its entries stand, and what each legend row says when the whole channel
// titles do not fit their column. Lengths are in pixels.
namespace panelayout {

// --- The job header band ---

// The header's entries in reading order.
enum class HeaderEntry {
    Client,
    Field,
    WellName,
    JobDescription,
    StartingDate,
    TestOperator,
    Comments,
    SecondComment, // the second comment line, written under the first without a caption
    EndingDate,
};

// The rows of the header's standard layout: two columns, the starting and
// ending dates in the fifth row.
constexpr int kHeaderRows = 5;

struct HeaderSlot {
    HeaderEntry entry;
    int column;
    int row;
};

// Where each entry stands when the band has `rows` rows (1 to 5): five give
// the standard two columns; fewer let the entries run down each column and
// on into the next, so that they take more columns of fewer rows.
std::vector<HeaderSlot> HeaderSlots(int rows);
// The columns those slots take.
int HeaderColumns(int rows);

// What a column of the band wants across: `whole`, the width that shows
// every caption and value of it whole; `dates`, the width that shows its
// date entries whole with their captions (0 for a column without one).
struct HeaderColumnNeed {
    int whole = 0;
    int dates = 0;
};

// The widths of the band's columns, together `room`: each its whole width
// where all of them fit, the room left over spread evenly. Where they do
// not, the dates are the band's most useful fields: a column with a date
// keeps the width its dates need, and the columns are then given room up to
// one common width, so that the descriptive fields are the ones shortened
// and the widest of them first. Where not even the dates fit, the columns
// share the room evenly.
std::vector<int> HeaderColumnWidths(const std::vector<HeaderColumnNeed>& needs, int room);

struct HeaderBand {
    int height = 0;
    int rows = kHeaderRows;
};

// The band over a pane paneHeight high whose plot keeps plotMargins above
// and below it together: the standard band (standardHeight, five rows) as
// long as the plot keeps half the pane; otherwise the most rows that leave
// it half, at least one, rowsHeight(r) the band r rows take. The band is
// then a fifth of the pane where that room is there, never less than its
// rows take.
HeaderBand ScreenHeaderBand(int paneHeight, int plotMargins, int standardHeight,
                            const std::function<int(int rows)>& rowsHeight);

// --- The legend ---

// A channel's legend title (its label with its unit, " (hidden)" when
// hidden) and its name alone.
struct LegendName {
    std::string title;
    std::string name;
};

// The width a text takes in the legend's font.
using TextWidth = std::function<double(const std::string& text)>;

// The ellipsis that stands for the characters a shortened text leaves out.
extern const char* const kEllipsis;

// What each legend row says in a column `width` wide: the whole title where
// it fits; else the channel's name; else the name with its middle left out,
// keeping its first and last characters so that the part that tells
// channels apart (a trailing number, a leading tool prefix) stays. A text
// is only taken when it cannot be read as any other channel's, so no two
// rows read alike, and never a lone character with an ellipsis while
// anything longer fits.
std::vector<std::string> LegendTexts(const std::vector<LegendName>& names, double width,
                                     const TextWidth& textWidth);

// Whether a shown text can be read as this name or title: it is the whole
// text, or its head and tail with an ellipsis between them.
bool ReadsAs(const std::string& shown, const std::string& text);

} // namespace panelayout
