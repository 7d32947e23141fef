/*
 * Prints or previews a single page through a paint callback and supplies the pens and colours that
 * differ between screen and paper. Both routes begin a painter on the printer, let SetUpPage scale
 * it to 0.01 mm, and pass the returned area to the callback, so page and preview share one
 * geometry. The callback runs only after the painter has begun successfully.
 */
#include "views/PlotPrint.h"

#include <QAbstractPrintDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace plotprint {

namespace {

constexpr double kUnitsPerInch = 2540.0;

} // namespace

// A curve 2 pixels wide on the screen becomes 20 units on paper, which is 0.2 mm.
int PenWidth(int screenWidth, bool printing) {
    return printing ? screenWidth * kPrintPenFactor : screenWidth;
}

QColor GridColor(bool printing) {
    return printing ? QColor(0, 0, 0) : QColor(144, 144, 144);
}

QPen GridPen(bool printing) {
    if (!printing) {
        QPen pen(GridColor(false), 1, Qt::DotLine);
        // A cosmetic pen keeps its one-pixel width whatever the painter's scale.
        pen.setCosmetic(true);
        return pen;
    }
    // A dash pattern counts in pen widths: dots as long as the pen is wide.
    QPen pen(GridColor(true), kGridDot, Qt::CustomDashLine, Qt::FlatCap);
    // With the present constants the pattern is 1 and 3 pen widths: 20 units of dot, 60 of gap.
    // The flat cap matters, since a square cap would lengthen each dot into its gap.
    pen.setDashPattern({1.0, double(kGridGap) / kGridDot});
    return pen;
}

QRect SetUpPage(QPainter& painter, const QPrinter& printer) {
    // The painter starts at the printable area's top-left corner in device
    // pixels; the page is that area measured in 0.01 mm.
    const double dotsX = printer.logicalDpiX() > 0 ? printer.logicalDpiX() : 72;
    const double dotsY = printer.logicalDpiY() > 0 ? printer.logicalDpiY() : 72;
    // Scaling multiplies onto the current transform, so any earlier one is cleared first.
    painter.resetTransform();
    painter.scale(dotsX / kUnitsPerInch, dotsY / kUnitsPerInch);
    // At 300 dpi a page 2400 pixels wide measures 20320 units, and the area's right edge lies at
    // 19320.
    const int width = static_cast<int>(printer.width() * kUnitsPerInch / dotsX);
    const int height = static_cast<int>(printer.height() * kUnitsPerInch / dotsY);
    // Built from two points, the rectangle returns exactly these edges from right() and bottom();
    // its width() is one more than their difference.
    return QRect(QPoint(kMargin, kMargin), QPoint(width - kMargin, height - kMargin));
}

bool PrintPage(QPrinter& printer, const PaintPage& paint) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect area = SetUpPage(painter, printer);
    paint(painter, area);
    // Ending the painter finishes the page, so its result is part of whether printing succeeded.
    return painter.end();
}

bool RunPrintDialog(QPrinter& printer, QWidget* parent, const PaintPage& paint) {
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, 1);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return PrintPage(printer, paint);
}

void RunPrintPreview(QPrinter& printer, QWidget* parent, const PaintPage& paint,
                     const std::function<QString()>& readTitle,
                     const std::function<void(const QString&)>& writeTitle) {
    const QString title = readTitle ? readTitle() : QString();
    {
        // The inner block destroys the dialog before the title is written back.
        QPrintPreviewDialog dialog(&printer, parent);
        // The preview can ask for the page more than once, each time on the printer it passes.
        // Capturing paint by reference holds because exec() returns before this function does.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter* target) {
            QPainter painter;
            if (!painter.begin(target))
                return;
            const QRect area = SetUpPage(painter, *target);
            paint(painter, area);
        });
        dialog.exec();
    }
    if (writeTitle)
        writeTitle(title);
}

} // namespace plotprint
