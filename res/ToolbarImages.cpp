/*
 * Paints small toolbar pictures with QPainter calls. ToolbarImage turns a command id into one of
 * the drawing functions, runs it on a transparent pixmap and hands that back. The drawing
 * functions share only the colours and, for two of them, the axes; each works on a fresh painter,
 * so no pen or brush carries over from one picture to the next. Within a picture later shapes
 * cover earlier ones, so the order of calls matters.
 */
#include "res/ToolbarImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace {

const QColor kInk(0, 0, 0);
const QColor kGrey(128, 128, 128);
const QColor kLight(192, 192, 192);
const QColor kPaper(255, 255, 255);
const QColor kYellow(255, 204, 51);
const QColor kDarkYellow(170, 130, 0);
const QColor kRed(210, 0, 0);
const QColor kGreen(0, 150, 0);
const QColor kBlue(0, 60, 200);
const QColor kNavy(0, 0, 128);

void DrawOpen(QPainter& p) {
    // A folder with its flap open.
    p.setPen(kDarkYellow);
    p.setBrush(kDarkYellow);
    // With a one-pixel pen and no antialiasing, drawRect covers one pixel more than its width and
    // height: this one fills x 1 to 6 and y 3 to 5. A shape meant to stay inside the image has to
    // allow for that.
    p.drawRect(1, 3, 5, 2);
    p.setBrush(kYellow);
    p.drawRect(1, 4, 12, 9);
    p.setBrush(QColor(255, 230, 140));
    p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
}

void DrawPrint(QPainter& p) {
    // A printer with a sheet coming out.
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawRect(4, 1, 7, 5);
    p.setBrush(kLight);
    p.drawRect(1, 6, 13, 5);
    p.setBrush(kPaper);
    // Drawn after the body so that the sheet lies over it; drawn earlier, its rows 9 to 11 would
    // vanish behind the body.
    p.drawRect(4, 9, 7, 5);
    p.setPen(kGrey);
    p.drawLine(5, 11, 9, 11);
    p.setPen(kGreen);
    p.drawPoint(12, 8);
}

void DrawToolConnection(QPainter& p) {
    // A plug meeting its socket.
    p.setPen(kInk);
    p.setBrush(kGrey);
    p.drawRect(1, 4, 5, 6);
    p.drawLine(6, 5, 8, 5);
    p.drawLine(6, 8, 8, 8);
    p.setBrush(kBlue);
    p.drawRect(9, 3, 5, 8);
    p.setPen(kNavy);
    p.drawLine(0, 7, 0, 7);
    p.drawLine(14, 7, 15, 7);
}

void DrawProgram(QPainter& p) {
    // A memory chip with its legs.
    p.setPen(kInk);
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(3, 2, 9, 10);
    p.setPen(kGrey);
    for (int y = 3; y <= 11; y += 2) {
        p.drawLine(1, y, 2, y);
        p.drawLine(13, y, 14, y);
    }
    p.setPen(kYellow);
    p.drawPoint(5, 4);
}

void DrawDownload(QPainter& p) {
    // An arrow down into a tray.
    p.setPen(kGreen);
    p.setBrush(kGreen);
    p.drawRect(6, 0, 3, 6);
    p.drawPolygon(QPolygon({QPoint(3, 6), QPoint(12, 6), QPoint(7, 11), QPoint(8, 11)}));
    p.setPen(kInk);
    p.setBrush(Qt::NoBrush);
    p.drawLine(1, 10, 1, 13);
    p.drawLine(1, 13, 14, 13);
    p.drawLine(14, 13, 14, 10);
}

void DrawHeader(QPainter& p) {
    // A page with a title band and lines.
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawRect(2, 0, 11, 14);
    p.setPen(kNavy);
    p.setBrush(kNavy);
    p.drawRect(4, 2, 7, 2);
    p.setPen(kGrey);
    for (int y = 6; y <= 12; y += 2)
        p.drawLine(4, y, 11, y);
}

// Leaves the pen black on return, so a caller sets its own pen before drawing its trace. The lines
// reach the last column and row, x 15 and y 14.
void DrawAxes(QPainter& p) {
    p.setPen(kInk);
    p.drawLine(1, 0, 1, 14);
    p.drawLine(1, 14, 15, 14);
}

void DrawPlotData(QPainter& p) {
    // A trace against time.
    DrawAxes(p);
    p.setPen(QPen(kRed, 1));
    p.drawPolyline(QPolygon({QPoint(2, 11), QPoint(5, 5), QPoint(8, 9), QPoint(11, 2), QPoint(15, 7)}));
}

void DrawPlotDepth(QPainter& p) {
    // A trace down a depth scale.
    p.setPen(kInk);
    p.drawLine(2, 0, 2, 14);
    for (int y = 1; y <= 13; y += 3)
        p.drawLine(0, y, 2, y);
    p.setPen(kBlue);
    p.drawPolyline(QPolygon({QPoint(8, 0), QPoint(12, 4), QPoint(6, 8), QPoint(13, 11), QPoint(9, 14)}));
}

void DrawSamplePoints(QPainter& p) {
    // Samples marked on a trace.
    DrawAxes(p);
    p.setPen(kGrey);
    p.drawPolyline(QPolygon({QPoint(3, 10), QPoint(7, 4), QPoint(11, 8), QPoint(14, 3)}));
    p.setPen(kRed);
    p.setBrush(kRed);
    // The same four points as the trace above, so a change to one list needs the same change in
    // the other. Outline included, each mark is 3 by 3 pixels centred on its point: (7, 4) fills x
    // 6 to 8 and y 3 to 5.
    for (const QPoint& pt : {QPoint(3, 10), QPoint(7, 4), QPoint(11, 8), QPoint(14, 3)})
        p.drawRect(pt.x() - 1, pt.y() - 1, 2, 2);
}

void DrawVornProcess(QPainter& p) {
    // A compass card with its needle: the gyro survey.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawEllipse(QRectF(1.5, 1.0, 12.0, 12.0));
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    // Both halves of the needle share the edge at y 7, the centre of the card (1.0 + 12.0 / 2).
    // With no pen set, no outline shows where they meet.
    p.drawPolygon(QPolygonF({QPointF(7.5, 2.5), QPointF(9.5, 7.0), QPointF(5.5, 7.0)}));
    p.setBrush(kNavy);
    p.drawPolygon(QPolygonF({QPointF(7.5, 11.5), QPointF(9.5, 7.0), QPointF(5.5, 7.0)}));
}

void DrawVornMerge(QPainter& p) {
    // Two passes joining into one file.
    p.setPen(QPen(kBlue, 2));
    p.drawLine(2, 2, 7, 7);
    p.drawLine(2, 12, 7, 7);
    p.drawLine(7, 7, 11, 7);
    p.setPen(kBlue);
    p.setBrush(kBlue);
    p.drawPolygon(QPolygon({QPoint(11, 3), QPoint(15, 7), QPoint(11, 11)}));
}

void DrawAbout(QPainter& p) {
    // A question mark in a speech balloon.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kNavy);
    p.setBrush(QColor(255, 255, 200));
    p.drawEllipse(QRectF(1.5, 0.5, 12.0, 12.0));
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kBlue);
    p.drawText(QRect(1, 0, 13, 13), Qt::AlignCenter, QStringLiteral("?"));
}

} // namespace

QPixmap ToolbarImage(int commandId) {
    void (*draw)(QPainter&) = nullptr;
    switch (commandId) {
    case 57601:
        draw = DrawOpen;
        break;
    case 57607:
        draw = DrawPrint;
        break;
    case 32799:
        draw = DrawToolConnection;
        break;
    case 32792:
        draw = DrawProgram;
        break;
    case 32793:
        draw = DrawDownload;
        break;
    case 32804:
        draw = DrawHeader;
        break;
    case 32797:
        draw = DrawPlotData;
        break;
    case 32826:
        draw = DrawPlotDepth;
        break;
    case 32819:
        draw = DrawSamplePoints;
        break;
    case 32842:
        draw = DrawVornProcess;
        break;
    case 32855:
        draw = DrawVornMerge;
        break;
    case 57664:
        draw = DrawAbout;
        break;
    default:
        // An unknown id leaves here, so draw is set whenever the code below calls it.
        return QPixmap();
    }
    QPixmap image(kToolbarImageWidth, kToolbarImageHeight);
    // A new pixmap holds undefined pixels; without the fill, whatever the drawing leaves untouched
    // would show as rubbish.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter);
    // Painting has to end before the pixmap is handed over; otherwise the painter would still be
    // active on it while the return value is made.
    painter.end();
    return image;
}
