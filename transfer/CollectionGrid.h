#pragma once

#include <string>
#include <vector>

// The table of the points collection as texts, kept apart from the grid
// control that shows it: row 0 holds the column titles, data rows follow,
// and after every change one empty row waits at the end for the next pick.
// Cells outside the table read as empty and take no text.
class CollectionGrid {
public:
    // Titles in row 0 and one empty data row.
    void Reset(const std::vector<std::string>& titles);

    int Rows() const { return int(m_cells.size()); }
    int Cols() const { return m_cols; }
    // Rows are added empty or dropped from the end; row 0 always stays.
    void SetRows(int rows);

    const std::string& Cell(int row, int col) const;
    void SetCell(int row, int col, const std::string& text);
    bool RowEmpty(int row) const;
    // Removes a data row; the rows below move up.
    void RemoveRow(int row);
    void AppendRow();
    // Drops every empty data row (row 0 stays whatever it holds).
    void RemoveEmptyRows();
    // Exchanges the texts of two cells.
    void SwapCells(int row, int colA, int colB);

    // The table's rows below the titles, every cell's text.
    const std::vector<std::vector<std::string>>& Cells() const { return m_cells; }

private:
    bool Valid(int row, int col) const { return row >= 0 && row < Rows() && col >= 0 && col < m_cols; }

    int m_cols = 0;
    std::vector<std::vector<std::string>> m_cells;
};
