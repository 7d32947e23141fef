// The program-wide small routines of the application object: times, rounding,
// padding, the main title, plot axis steps and the PDF report printer.

#include "app/VardexApp.h"

#include "platform/Numbers.h"
#include "platform/TextFile.h"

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
#include <cctype>
#include <cmath>

namespace {

// A scanned number truncated toward zero, held to a range an int can take.
int TruncateToInt(double value) {
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, -1.0e9, 1.0e9));
}

// The tick step for a displayed span of the time axis.
float TimeStepFor(float span) {
    static const float kLimits[] = {1, 5, 10, 100, 500, 1000, 5000, 10000, 50000, 100000};
    static const float kSteps[] = {0.1f, 0.5f, 1, 5, 10, 50, 100, 500, 1000, 5000};
    for (size_t i = 0; i < std::size(kLimits); ++i) {
        if (span < kLimits[i])
            return kSteps[i];
    }
    return 10000.0f;
}

// The tick step for a displayed range of a value axis.
float ScaleStepFor(float range) {
    static const float kLimits[] = {0.1f, 1, 5, 10, 100, 500, 1000, 5000, 10000};
    static const float kSteps[] = {0.01f, 0.1f, 0.5f, 1, 5, 10, 50, 100, 500};
    for (size_t i = 0; i < std::size(kLimits); ++i) {
        if (range < kLimits[i])
            return kSteps[i];
    }
    return static_cast<float>(std::pow(10.0, std::floor(std::log10(static_cast<double>(range))) - 1.0));
}

std::string Lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

CTime* CVardexApp::MakeClampedTime(CTime* out, int year, int month, int day, int hour, int minute,
                                   int second) {
    *out = MakeClampedTime(year, month, day, hour, minute, second);
    return out;
}

CTime CVardexApp::MakeClampedTime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 100)
        year += 2000;
    return CTime(std::clamp(year, 1970, 3000), std::clamp(month, 1, 12), std::clamp(day, 1, 31),
                 std::clamp(hour, 0, 23), std::clamp(minute, 0, 59), std::clamp(second, 0, 59));
}

float CVardexApp::RoundHalfAway(float x) {
    if (x > 0.0f) {
        const float whole = std::floor(x);
        return x - whole >= 0.5f ? std::ceil(x) : whole;
    }
    const float whole = std::ceil(x);
    return x - whole <= -0.5f ? std::floor(x) : whole;
}

CTime* CVardexApp::ParseDayMonthYear(CTime* out, const std::string& text) {
    // As "%f-%f-%f" scans: each number after a '-' that follows the previous
    // one; scanning stops at the first mismatch and unscanned fields stay 0.
    float fields[3] = {0.0f, 0.0f, 0.0f};
    size_t pos = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (pos >= text.size() || text[pos] != '-')
                break;
            ++pos;
        }
        size_t used = 0;
        const double value = numbers::ParseDouble(std::string_view(text).substr(pos), '.', &used);
        if (used == 0)
            break;
        fields[k] = static_cast<float>(value);
        pos += used;
    }
    return MakeClampedTime(out, TruncateToInt(fields[2]), TruncateToInt(fields[1]), TruncateToInt(fields[0]),
                           0, 0, 0);
}

std::string CVardexApp::PadLeft(const std::string& text, int width) {
    if (width <= 0 || text.size() >= static_cast<size_t>(width))
        return text;
    return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

void CVardexApp::UpdateMainTitle() {
    std::string title = m_baseTitle;
    if (!m_dataFileTitle.empty())
        title += " - [" + m_dataFileTitle + "]";
    if (!m_depthFileTitle.empty())
        title += " - [" + m_depthFileTitle + "]";
    if (m_setMainWindowText)
        m_setMainWindowText(title);
    m_windowTitle = title;
}

void CVardexApp::ChooseAxisSteps(PlotState* state) const {
    if (!state)
        return;
    const float span = (state->windowEnd - state->windowStart) / m_timeUnitFactor;
    state->timeStep = TimeStepFor(span) * m_timeUnitFactor;

    const int channels = std::min<int>(state->channelCount, PlotState::kMaxChannels);
    for (int i = 0; i < channels; ++i) {
        const std::string label =
            static_cast<size_t>(i) < state->channelLabels.size() ? state->channelLabels[i] : std::string();
        const std::string lowered = Lowered(label);
        float factor = 1.0f;
        if (lowered.find("[degc]") != std::string::npos)
            factor = m_tempFactor;
        if (lowered.find("[bar]") != std::string::npos)
            factor = m_pressureFactor;
        if (label.find("Meters") != std::string::npos && (m_unitsMask & UNITS_FEET))
            factor = 3.28084f;
        const float range = (state->scaleMax[i] - state->scaleMin[i]) * factor;
        state->scaleStep[i] = ScaleStepFor(range) / factor;
    }
}

void CVardexApp::PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                                  const std::string& documentName) {
    TextFileReader reader;
    if (!reader.Open(textPath))
        return;
    // Fonts and painting need the GUI application the program always has.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;

    QPdfWriter writer(QString::fromStdString(pdfPath));
    writer.setTitle(QString::fromStdString(documentName));
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(600);

    QPainter painter;
    if (!painter.begin(&writer))
        return;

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
    const double printableHeight = writer.height() - 2.0 * margin;
    const double lineStep = 14.0 * dpi / 72.0;
    const double ascent = QFontMetricsF(font, &writer).ascent();

    double y = margin;
    bool pageFull = false;
    std::string line;
    while (reader.ReadLine(line)) {
        if (!line.empty() && line[0] == '#')
            continue;
        // A page is started only when a line needs it, so a report that
        // just fills a page gets no blank page after it.
        if (pageFull) {
            writer.newPage();
            y = margin;
            pageFull = false;
        }
        painter.drawText(QPointF(margin, y + ascent), QString::fromUtf8(line.data(), qsizetype(line.size())));
        y += lineStep;
        if (y > margin + printableHeight)
            pageFull = true;
    }
    painter.end();
}
