#include "survey/StationColumns.h"

#include <algorithm>

namespace {

// What a column is sized for before its cells say more: a survey of up to
// 99 stations, times within ten hours of the log start, depths to 9999.9999,
// rates of two figures. Cells that hold more widen their column.
constexpr int kStationsSizedFor = 99;
constexpr float kLogSecondsSizedFor = 10 * 3600.0f - 0.01f;
constexpr double kDepthSizedFor = 9999.9999;
constexpr double kRateSizedFor = -99.99;

} // namespace

std::vector<std::string> WidestStationTexts(StationCellKind kind, const StationTimeForm& form) {
    const auto number = [](double value, int decimals) {
        return DrawStationCell(NumberCell(value, decimals));
    };
    switch (kind) {
    case StationCellKind::StationNumber:
        return {number(kStationsSizedFor, 0)};
    case StationCellKind::Time:
        return {DrawStationCell(TimeCell(kLogSecondsSizedFor, form))};
    case StationCellKind::Depth:
        return {number(kDepthSizedFor, 4)};
    case StationCellKind::Rate:
        return {number(kRateSizedFor, 2)};
    case StationCellKind::Noise:
        return {number(kRateSizedFor, 2), "SHORT -", "- INTERVAL"};
    case StationCellKind::RotorAngle:
        return {number(359.9, 1)};
    case StationCellKind::RotorLetter:
        return {"A", "B"};
    case StationCellKind::Angle:
        return {number(-90.0, 2), number(359.9, 1)};
    case StationCellKind::Quality:
        return {number(100.0, 1), "OK", "OUT", "REF"};
    }
    return {};
}

std::vector<int> StationColumnWidths(const std::vector<StationColumnTexts>& columns,
                                     const std::function<int(std::string_view)>& cellWidth) {
    const int empty = cellWidth({});
    const auto need = [&](const std::string& text) { return text.empty() ? empty : cellWidth(text); };
    std::vector<int> widths;
    for (const StationColumnTexts& column : columns) {
        int width = need(column.second);
        for (const std::string& cell : column.cells)
            width = std::max(width, need(cell));
        widths.push_back(width);
    }
    // Runs of equal header row 0 texts: one cell across the run, as wide as
    // its columns together.
    for (size_t first = 0; first < columns.size();) {
        size_t end = first + 1;
        while (end < columns.size() && columns[end].top == columns[first].top)
            ++end;
        int have = 0;
        for (size_t c = first; c < end; ++c)
            have += widths[c];
        const int lack = need(columns[first].top) - have;
        for (size_t c = first; lack > 0 && c < end; ++c) {
            const int n = int(end - first);
            widths[c] += lack / n + (int(c - first) < lack % n ? 1 : 0);
        }
        first = end;
    }
    return widths;
}
