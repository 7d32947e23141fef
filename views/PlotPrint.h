#pragma once

#include <QColor>
#include <QPen>
#include <QRect>
#include <QString>

#include <functional>

class QPainter;
class QPrinter;
class QWidget;

// Printing and previewing a plot pane: one page, drawn by the same painter
// as the screen, in units of 0.01 mm with y growing downwards and the
// origin at the printable area's top-left corner, 10 mm inside each edge.
namespace plotprint {

constexpr int kUnitsPerMillimetre = 100;
constexpr int kMargin = 10 * kUnitsPerMillimetre;
constexpr int kPrintPenFactor = 10;

// The pen of a curve: its width on the screen, ten times that on paper.
int PenWidth(int screenWidth, bool printing);
// The dotted grid: grey on the screen, black on paper.
QColor GridColor(bool printing);
// The grid's pen. On the screen a one-pixel dotted line; on paper dots of
// kGridDot with gaps of kGridGap (0.01 mm), which a printer shows as dots
// where a one-dot pen pattern would merge into a solid line.
constexpr int kGridDot = 20;
constexpr int kGridGap = 60;
QPen GridPen(bool printing);

// Paints the page: the painter is set to 0.01 mm, area is the drawing
// area inside the margins (left, top, right and bottom as the painters keep
// them).
using PaintPage = std::function<void(QPainter& painter, const QRect& area)>;

// Sets the painter on a printer's page to 0.01 mm and returns the drawing
// area inside the margins.
QRect SetUpPage(QPainter& painter, const QPrinter& printer);

// One page onto the printer as it is set up; false when the printer cannot
// be painted on (no page is then written).
bool PrintPage(QPrinter& printer, const PaintPage& paint);

// The print dialog for a job of one page, then the page; false when the
// operator cancels or the page cannot be printed.
bool RunPrintDialog(QPrinter& printer, QWidget* parent, const PaintPage& paint);

// The print preview. Previewing disturbs the main window's title, so the
// title is read before and written back after.
void RunPrintPreview(QPrinter& printer, QWidget* parent, const PaintPage& paint,
                     const std::function<QString()>& readTitle,
                     const std::function<void(const QString&)>& writeTitle);

} // namespace plotprint
