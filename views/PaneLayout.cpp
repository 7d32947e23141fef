#include "views/PaneLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace panelayout {

namespace {

constexpr HeaderEntry kHeaderOrder[] = {
    HeaderEntry::Client,         HeaderEntry::Field,         HeaderEntry::WellName,
    HeaderEntry::JobDescription, HeaderEntry::StartingDate,  HeaderEntry::TestOperator,
    HeaderEntry::Comments,       HeaderEntry::SecondComment, HeaderEntry::EndingDate,
};
constexpr int kHeaderEntries = static_cast<int>(std::size(kHeaderOrder));

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Where each character starts, and the end: a text is cut between
// characters, never inside one.
std::vector<size_t> CharacterStarts(const std::string& text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

// The text's first `head` and last `tail` characters with the ellipsis
// between them; empty when a cut would leave a space beside the ellipsis.
std::string Shortened(const std::string& text, const std::vector<size_t>& starts, int head, int tail) {
    const size_t characters = starts.size() - 1;
    const std::string front = text.substr(0, starts[size_t(head)]);
    const std::string back = text.substr(starts[characters - size_t(tail)]);
    if ((!front.empty() && front.back() == ' ') || (!back.empty() && back.front() == ' '))
        return {};
    return front + kEllipsis + back;
}

// The head lengths to try for `kept` characters: the even split first,
// then further from it, so that both ends of the text keep what they can.
std::vector<int> HeadsToTry(int kept) {
    std::vector<int> heads;
    const int even = (kept + 1) / 2;
    for (int d = 0; d <= kept; ++d) {
        for (const int head : {even - d, even + d}) {
            if (head >= 1 && head <= kept && std::find(heads.begin(), heads.end(), head) == heads.end())
                heads.push_back(head);
        }
    }
    return heads;
}

} // namespace

const char* const kEllipsis = "\xE2\x80\xA6";

std::vector<HeaderSlot> HeaderSlots(int rows) {
    std::vector<HeaderSlot> placed;
    if (rows >= kHeaderRows) {
        const int standard[][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}, {1, 1}, {1, 2}, {1, 4}};
        for (int k = 0; k < kHeaderEntries; ++k)
            placed.push_back({kHeaderOrder[k], standard[k][0], standard[k][1]});
        return placed;
    }
    rows = std::max(1, rows);
    for (int k = 0; k < kHeaderEntries; ++k)
        placed.push_back({kHeaderOrder[k], k / rows, k % rows});
    return placed;
}

int HeaderColumns(int rows) {
    if (rows >= kHeaderRows)
        return 2;
    rows = std::max(1, rows);
    return (kHeaderEntries + rows - 1) / rows;
}

std::vector<int> HeaderColumnWidths(const std::vector<HeaderColumnNeed>& needs, int room) {
    const int columns = static_cast<int>(needs.size());
    std::vector<int> widths(needs.size(), 0);
    if (columns == 0)
        return widths;
    room = std::max(room, 0);
    // Spreads `extra` pixels one column after another, the first ones
    // taking what does not divide evenly.
    const auto spread = [&](int extra) {
        for (int c = 0; c < columns; ++c)
            widths[size_t(c)] += extra / columns + (c < extra % columns ? 1 : 0);
    };
    int64_t whole = 0;
    int64_t dates = 0;
    for (const HeaderColumnNeed& need : needs) {
        whole += std::max(need.whole, need.dates);
        dates += need.dates;
    }
    if (whole <= room) {
        for (int c = 0; c < columns; ++c)
            widths[size_t(c)] = std::max(needs[size_t(c)].whole, needs[size_t(c)].dates);
        spread(room - static_cast<int>(whole));
        return widths;
    }
    if (dates > room) {
        spread(room);
        return widths;
    }
    // The highest common width the room allows: every column up to it as
    // far as it wants, a column with dates never below them.
    const auto widthAt = [&](const HeaderColumnNeed& need, int level) {
        return std::max(need.dates, std::min(std::max(need.whole, need.dates), level));
    };
    const auto total = [&](int level) {
        int64_t sum = 0;
        for (const HeaderColumnNeed& need : needs)
            sum += widthAt(need, level);
        return sum;
    };
    int low = 0;
    int high = room;
    while (low < high) {
        const int level = low + (high - low + 1) / 2;
        if (total(level) <= room)
            low = level;
        else
            high = level - 1;
    }
    int left = room - static_cast<int>(total(low));
    for (int c = 0; c < columns; ++c) {
        const HeaderColumnNeed& need = needs[size_t(c)];
        widths[size_t(c)] = widthAt(need, low);
        // The pixels the level could not share out go to columns that still
        // want more, one each.
        if (left > 0 && widths[size_t(c)] < std::max(need.whole, need.dates)) {
            ++widths[size_t(c)];
            --left;
        }
    }
    return widths;
}

HeaderBand ScreenHeaderBand(int paneHeight, int plotMargins, int standardHeight,
                            const std::function<int(int rows)>& rowsHeight) {
    // The plot keeps at least half the pane when the band is no taller.
    const int room = paneHeight / 2 - plotMargins;
    if (standardHeight <= room)
        return {standardHeight, kHeaderRows};
    for (int rows = kHeaderRows - 1; rows >= 1; --rows) {
        const int needed = rowsHeight(rows);
        if (needed <= room)
            return {std::max(needed, std::min(paneHeight / 5, room)), rows};
    }
    return {rowsHeight(1), 1};
}

bool ReadsAs(const std::string& shown, const std::string& text) {
    const size_t at = shown.find(kEllipsis);
    if (at == std::string::npos)
        return shown == text;
    const std::string head = shown.substr(0, at);
    const std::string tail = shown.substr(at + std::char_traits<char>::length(kEllipsis));
    return text.size() > head.size() + tail.size() && text.starts_with(head) && text.ends_with(tail);
}

std::vector<std::string> LegendTexts(const std::vector<LegendName>& names, double width,
                                     const TextWidth& textWidth) {
    std::vector<std::string> texts(names.size());
    const auto fits = [&](const std::string& text) { return textWidth(text) <= width; };
    // Whether the text could be read as another channel's name or title.
    const auto ambiguous = [&](size_t self, const std::string& text) {
        for (size_t j = 0; j < names.size(); ++j) {
            if (j != self &&
                (ReadsAs(text, Trimmed(names[j].name)) || ReadsAs(text, Trimmed(names[j].title))))
                return true;
        }
        return false;
    };
    // The longest shortening of text that fits and, when `unique`, reads as
    // no other channel's; empty when there is none.
    const auto shorten = [&](size_t self, const std::string& text, bool unique) -> std::string {
        const std::vector<size_t> starts = CharacterStarts(text);
        const int characters = static_cast<int>(starts.size()) - 1;
        // The most characters an even split keeps in the width, found by
        // halving, bounds the search: a long label costs no more than a
        // short one.
        const auto evenFits = [&](int kept) {
            const int head = (kept + 1) / 2;
            const size_t tailStart = starts[size_t(characters - (kept - head))];
            return fits(text.substr(0, starts[size_t(head)]) + kEllipsis + text.substr(tailStart));
        };
        int low = 2;
        int high = characters - 1;
        while (low < high) {
            const int middle = (low + high + 1) / 2;
            if (evenFits(middle))
                low = middle;
            else
                high = middle - 1;
        }
        for (int kept = std::min(characters - 1, low + 2); kept >= 2; --kept) {
            for (const int head : HeadsToTry(kept)) {
                const std::string shown = Shortened(text, starts, head, kept - head);
                if (!shown.empty() && fits(shown) && (!unique || !ambiguous(self, shown)))
                    return shown;
            }
        }
        return {};
    };
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& title = names[i].title;
        const std::string name = Trimmed(names[i].name);
        const std::string fullTitle = Trimmed(title);
        if (fits(title)) {
            texts[i] = title;
            continue;
        }
        if (!name.empty() && fits(name) && !ambiguous(i, name)) {
            texts[i] = name;
            continue;
        }
        const std::string& shortest = name.empty() ? fullTitle : name;
        std::string shown = shorten(i, shortest, true);
        if (shown.empty())
            shown = shorten(i, fullTitle, true);
        // Too narrow to tell them apart: as much of the name as there is
        // room for, its first character at the least.
        if (shown.empty())
            shown = shorten(i, shortest, false);
        if (shown.empty()) {
            const std::vector<size_t> starts = CharacterStarts(shortest);
            shown = starts.size() > 2 ? shortest.substr(0, starts[1]) + kEllipsis : shortest;
        }
        texts[i] = shown;
    }
    return texts;
}

} // namespace panelayout
