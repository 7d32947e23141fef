#pragma once

#include <QTableWidget>

#include <cstdint>
#include <map>
#include <set>
#include <string>

class QTableView;

// The table control of the messages window, the parameter editor, the sensor
// offset shift, the data points collection and the survey station tables. It
// keeps the operations those dialogs were written against: row and column
// counts, a current cell that a click sets, the cell under the mouse, text by
// cell, cell colours and alignment, column widths and row heights in twips,
// merged cells, redraw off and on, and the Click / DblClick / MouseDown /
// Scroll events. A cell shows its text on one line, never wrapped; a table
// wider than the control scrolls.
//
// Rows below FixedRows() are header rows: grey, never scrolled away, and
// still cells of the table (row 0 is the header row in every grid of the
// program). Positions and sizes are in twips (1/1440 inch) converted with the
// widget's logical DPI. The cells cannot be edited in place; the dialogs lay
// their own edit box over a cell.
class CMSFlexGrid : public QTableWidget {
    Q_OBJECT

public:
    // Cell alignments, with the control's numbering.
    enum Alignment {
        AlignLeftTop = 0,
        AlignLeftCenter = 1,
        AlignLeftBottom = 2,
        AlignCenterTop = 3,
        AlignCenterCenter = 4,
        AlignCenterBottom = 5,
        AlignRightTop = 6,
        AlignRightCenter = 7,
        AlignRightBottom = 8,
        AlignGeneral = 9, // text left, numbers right
    };
    // Merge modes: never, or cells of merge rows / merge columns with the same
    // non-empty text are shown as one.
    enum MergeMode { MergeNever = 0, MergeFree = 1 };

    // A colour as the dialogs give it (0x00BBGGRR); 0 means the default.
    using ColorRef = uint32_t;
    static constexpr ColorRef Rgb(int r, int g, int b) {
        return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
    }

    explicit CMSFlexGrid(QWidget* parent = nullptr);
    ~CMSFlexGrid() override;

    // --- Size ---
    int GetRows() const { return rowCount(); }
    void SetRows(int rows);
    void SetCols(int cols);
    int GetFixedRows() const { return m_fixedRows; }
    void SetFixedRows(int rows);
    int GetFixedCols() const { return m_fixedCols; }
    void SetFixedCols(int cols);

    // --- Current cell (a click sets it; moving it does not scroll) ---
    int GetRow() const { return m_row; }
    void SetRow(int row);
    int GetCol() const { return m_col; }
    void SetCol(int col);
    // Both at once.
    void SetCurrent(int row, int col);

    // First visible scrolling row; writing it scrolls (as far as the table
    // allows). Written before the window shows, it applies when it shows.
    int GetTopRow() const;
    void SetTopRow(int row);

    // The cell under the pointer at the last mouse event (-1 before any).
    int GetMouseRow() const { return m_mouseRow; }
    int GetMouseCol() const { return m_mouseCol; }

    // --- Text ---
    std::string GetTextMatrix(int row, int col) const;
    void SetTextMatrix(int row, int col, const std::string& text);
    // The cell of index row * cols + col.
    void SetTextArray(int index, const std::string& text);
    // The current cell's text.
    void SetText(const std::string& text) { SetTextMatrix(m_row, m_col, text); }

    // --- Geometry of the current cell, relative to the control, in twips ---
    int GetCellLeft() const;
    int GetCellTop() const;
    int GetCellWidth() const;
    int GetCellHeight() const;

    int GetColWidth(int col) const;
    void SetColWidth(int col, int twips);
    // The width in pixels a column needs to paint `text` whole in one of its
    // cells: the text as the cells lay it out in this grid's font, on one
    // line, with the margins the style keeps around a cell's text and the
    // grid line. An empty text gives the width of the margins alone.
    int ColumnWidthForText(const std::string& text) const;
    // Widens a column (never narrows it) so that its widest cell text shows
    // whole in this grid's font: widths given in twips were chosen for the
    // small Windows dialog font.
    void WidenColumnToText(int col);
    int GetRowHeight(int row) const;
    void SetRowHeight(int row, int twips);

    // --- Formatting ---
    // Of the current cell.
    int GetCellAlignment() const;
    void SetCellAlignment(int alignment);
    ColorRef GetCellBackColor() const;
    void SetCellBackColor(ColorRef color);
    ColorRef GetCellForeColor() const;
    void SetCellForeColor(ColorRef color);
    // Of every cell of a column that has no alignment of its own.
    int GetColAlignment(int col) const;
    void SetColAlignment(int col, int alignment);
    // Background of the cells without a colour of their own.
    void SetBackColor(ColorRef color);

    void SetMergeCells(int mode);
    bool GetMergeRow(int row) const { return m_mergeRows.count(row) != 0; }
    void SetMergeRow(int row, bool merge);
    bool GetMergeCol(int col) const { return m_mergeCols.count(col) != 0; }
    void SetMergeCol(int col, bool merge);

    // Off: changes are made without painting until it is switched on again.
    bool GetRedraw() const { return m_redraw; }
    void SetRedraw(bool redraw);

    // Empties every cell (text and cell formatting), keeping the counts.
    void Clear();
    // Repaints now, merges brought up to date.
    void Refresh();

    // Twips and pixels of this widget's screen.
    int TwipsToPixelsX(int twips) const;
    int TwipsToPixelsY(int twips) const;
    int PixelsToTwipsX(int pixels) const;
    int PixelsToTwipsY(int pixels) const;
    // Twips to pixels at a given number of pixels per inch.
    static int TwipsToPixels(int twips, int pixelsPerInch);

    // The rectangle of a cell in pixels, relative to the control (what the
    // dialogs convert the twips of the current cell into).
    QRect CellRectPixels(int row, int col) const;

signals:
    // The pointer was released after a press on a cell, which made that cell
    // current (any button).
    void Click();
    void DblClick();
    // button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; x, y
    // in twips relative to the control.
    void MouseDown(short button, short shift, int x, int y);
    // The visible part of the table moved.
    void Scroll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void updateGeometries() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTableWidgetItem* Item(int row, int col) const;
    QTableWidgetItem* EnsureItem(int row, int col);
    bool Valid(int row, int col) const;
    void ApplyAlignment(QTableWidgetItem* item, int col) const;
    void SyncCurrent();
    void LayoutFixedRows();
    void UpdateFixedRowVisibility();
    void SyncColumnWidths();
    void ScheduleMerge();
    void RecomputeMerges();
    void ApplyPendingTopRow();
    bool HandleMouse(QTableView* view, QEvent* event);

    QTableView* m_fixedView = nullptr; // header rows, shown above the scrolling rows
    int m_fixedRows = 1;
    int m_fixedCols = 0;
    int m_row = 0;
    int m_col = 0;
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    int m_pendingTopRow = -1;
    int m_marginTop = -1;
    bool m_pressed = false;
    bool m_redraw = true;
    bool m_mergePending = false;
    int m_mergeMode = MergeNever;
    std::set<int> m_mergeRows;
    std::set<int> m_mergeCols;
    std::map<int, int> m_colAlignment;
};
