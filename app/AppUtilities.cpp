// The program-wide small routines of the application object: times, rounding,
// padding, the main title, plot axis steps and the PDF report printer.

#include "app/VardexApp.h"

#include "platform/InputFile.h"
#include "platform/OutputFile.h"
#include "platform/ProposedPath.h"
#include "platform/TextFile.h"
#include "platform/Utilities.h"
#include "res/StringIds.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <vector>

CTime* CVardexApp::MakeClampedTime(CTime* out, int year, int month, int day, int hour, int minute,
                                   int second) {
    *out = utilities::MakeClampedTime(year, month, day, hour, minute, second);
    return out;
}

CTime CVardexApp::MakeClampedTime(int year, int month, int day, int hour, int minute, int second) {
    return utilities::MakeClampedTime(year, month, day, hour, minute, second);
}

float CVardexApp::RoundHalfAway(float x) {
    return utilities::RoundHalfAway(x);
}

CTime* CVardexApp::ParseDayMonthYear(CTime* out, const std::string& text) {
    *out = utilities::ParseDayMonthYear(text);
    return out;
}

std::string CVardexApp::PadLeft(const std::string& text, int width) {
    return utilities::PadLeft(text, width);
}

void CVardexApp::UpdateMainTitle() {
    std::string title = titles.m_baseTitle;
    if (!logs.Time().title.empty())
        title += " - [" + logs.Time().title + "]";
    if (!logs.Depth().title.empty())
        title += " - [" + logs.Depth().title + "]";
    if (titles.m_setMainWindowText)
        titles.m_setMainWindowText(title);
    titles.m_windowTitle = title;
}

namespace {

// A report whose PDF could not be made: the error that says so.
constexpr int kReportPdfErrorCode = 554;

// The report's lines drawn into a PDF held in memory, so that the file on
// disk is only ever written whole. "" when drawn, else why not.
std::string DrawReportPdf(const std::vector<QString>& lines, const std::string& documentName,
                          QByteArray& pdf) {
    // Fonts and painting need the GUI application the program always has.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return "no fonts to print with";
    QBuffer buffer(&pdf);
    if (!buffer.open(QIODevice::WriteOnly))
        return "no memory to print into";
    QPdfWriter writer(&buffer);
    writer.setTitle(QString::fromStdString(documentName));
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(600);

    QPainter painter;
    if (!painter.begin(&writer))
        return "the pages could not be drawn";

    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(10.0);
    if (QFontInfo(font).family().compare(QStringLiteral("Courier New"), Qt::CaseInsensitive) != 0) {
        // Without Courier New the report keeps its columns in any fixed-pitch font.
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::Monospace);
        font.setPointSizeF(10.0);
    }
    painter.setFont(font);

    const double dpi = writer.resolution();
    const double margin = 0.9 * dpi;
    const double printableWidth = writer.width() - 2.0 * margin;
    const double printableHeight = writer.height() - 2.0 * margin;
    // The widest tables (raw sensor values, complete bodies with dates and
    // remarks) do not fit the page in 10 points: the font and the line
    // spacing shrink together until the widest line fits, so no column is
    // cut off at the paper's edge.
    double scale = 1.0;
    {
        const QFontMetricsF metrics(font, &writer);
        double widest = 0.0;
        for (const QString& text : lines)
            widest = std::max(widest, metrics.horizontalAdvance(text));
        if (widest > printableWidth)
            scale = printableWidth / widest;
    }
    if (scale < 1.0) {
        font.setPointSizeF(10.0 * scale);
        painter.setFont(font);
    }
    const double lineStep = 14.0 * scale * dpi / 72.0;
    const double ascent = QFontMetricsF(font, &writer).ascent();

    double y = margin;
    bool pageFull = false;
    for (const QString& text : lines) {
        // A page is started only when a line needs it, so a report that
        // just fills a page gets no blank page after it.
        if (pageFull) {
            writer.newPage();
            y = margin;
            pageFull = false;
        }
        painter.drawText(QPointF(margin, y + ascent), text);
        y += lineStep;
        if (y > margin + printableHeight)
            pageFull = true;
    }
    if (!painter.end() || pdf.isEmpty())
        return "the pages could not be drawn";
    return {};
}

} // namespace

bool CVardexApp::PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                                  const std::string& documentName) {
    TextFileReader reader;
    if (!reader.Open(textPath)) {
        m_messages.PostError(kReportPdfErrorCode, kCouldNotOpenFile,
                             inputfile::Said(textPath, reader.Failure()));
        return false;
    }
    // The printed lines: verification and other '#' lines stay in the file.
    std::vector<QString> lines;
    std::string line;
    while (reader.ReadLine(line)) {
        if (!line.empty() && line[0] == '#')
            continue;
        lines.push_back(QString::fromUtf8(line.data(), qsizetype(line.size())));
    }

    // Drawn whole first, then stored whole: a full disk or a kill leaves an
    // earlier PDF of that name as it was, never one cut short.
    QByteArray pdf;
    std::string failure = DrawReportPdf(lines, documentName, pdf);
    // The message says what happened to the name: nothing written there (a
    // read-only earlier PDF refuses the write before its first byte) or a
    // PDF cut short, and whether an earlier PDF stands as it was.
    const bool earlier = proposedpath::NameTaken(pdfPath);
    OutputFile file;
    bool opened = false;
    if (failure.empty()) {
        opened = file.Open(pdfPath);
        if (opened && file.WriteCrLfText(std::string_view(pdf.constData(), size_t(pdf.size()))) &&
            file.Finish())
            return true;
        failure = file.Failure();
    }
    file.Discard();
    m_messages.PostError(kReportPdfErrorCode, FileNotStoredText(opened, earlier && file.EarlierKept()),
                         pdfPath + " (" + failure + ")");
    return false;
}
