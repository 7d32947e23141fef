/*
 * Stores the table as a vector of text rows, each m_cols wide, and checks indices before touching
 * a cell. Row removal spares the title row.
 */
#include "transfer/CollectionGrid.h"

#include <algorithm>
#include <utility>

namespace {
// Cell returns a reference, so the empty text for outside cells must outlive the call.
const std::string kEmpty;
} // namespace

void CollectionGrid::Reset(const std::vector<std::string>& titles) {
    // Set first, because AppendRow sizes the new row from it.
    m_cols = int(titles.size());
    m_cells.assign(1, titles);
    AppendRow();
}

void CollectionGrid::SetRows(int rows) {
    // Zero or negative counts are raised to 1, which preserves the titles.
    m_cells.resize(size_t(std::max(rows, 1)), std::vector<std::string>(size_t(m_cols)));
}

const std::string& CollectionGrid::Cell(int row, int col) const {
    return Valid(row, col) ? m_cells[size_t(row)][size_t(col)] : kEmpty;
}

void CollectionGrid::SetCell(int row, int col, const std::string& text) {
    if (Valid(row, col))
        m_cells[size_t(row)][size_t(col)] = text;
}

bool CollectionGrid::RowEmpty(int row) const {
    if (row < 0 || row >= Rows())
        return true;
    const auto& cells = m_cells[size_t(row)];
    return std::all_of(cells.begin(), cells.end(), [](const std::string& text) { return text.empty(); });
}

void CollectionGrid::RemoveRow(int row) {
    if (row >= 1 && row < Rows())
        m_cells.erase(m_cells.begin() + row);
}

void CollectionGrid::AppendRow() {
    m_cells.emplace_back(size_t(m_cols));
}

void CollectionGrid::RemoveEmptyRows() {
    // Runs from the bottom up, so a removal shifts only rows already examined.
    for (int row = Rows() - 1; row >= 1; --row)
        if (RowEmpty(row))
            RemoveRow(row);
}

void CollectionGrid::SwapCells(int row, int colA, int colB) {
    if (Valid(row, colA) && Valid(row, colB))
        std::swap(m_cells[size_t(row)][size_t(colA)], m_cells[size_t(row)][size_t(colB)]);
}
