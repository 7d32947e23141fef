#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

class QPainter;

// What the two plot painters share: fonts given by a character height and
// width, text placed by a reference point as the plot layouts give it, the
// stored colours, and the key of a cached plot image.
namespace plotpaint {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Baseline, Bottom };

// A font of the given character height and average character width in the
// painter's units; a width of 0 keeps the face's own proportions and a
// height of 0 the default size.
QFont PlotFont(int height, int width);

// The smallest text a plot shows on the screen, in points.
constexpr double kMinScreenTextPoints = 8.0;

// Pixel height of plot text on a screen of `dotsPerInch`: the application's
// font size scaled by the "Plot Text Scale" percentage, never below
// kMinScreenTextPoints.
int ScreenTextPixels(double applicationPoints, int textScale, int dotsPerInch);

// The font of tick labels, axis titles and the legend on the screen, for
// the device the painter paints on; the face keeps its proportions.
QFont ScreenTextFont(const QPainter& painter, int textScale);
// The same for a device not being painted yet (a layout worked out ahead).
QFont ScreenTextFont(const QPaintDevice* device, int textScale);

// A font whose average character is `width` wide in the painter's units,
// the face keeping its proportions (paper, where a stretched face reads
// badly), and never smaller than `minimumHeight`.
QFont PlotFontOfWidth(int width, int minimumHeight = 0);

// The smallest tick label on paper: 7 points in 0.01 mm.
constexpr int kMinPrintTextHeight = 7 * 2540 / 72;

// Room between an axis line and its tick labels: a few points on paper,
// a few pixels on the screen (0.01 mm units on paper).
constexpr int kPrintTextGap = 106;
constexpr int kScreenTextGap = 3;

// The tick-label font and its gap from the axis for a plot `width` wide:
// paper keeps the layout's proportions; the screen shows its texts at the
// desktop's size.
struct TickText {
    QFont font;
    int gap;
};
TickText TickTextFor(const QPainter& painter, bool printing, int textScale, int width);

// Room left of a plot for a turned axis title and the tick labels of a value
// scale, in the font of those texts (screen layouts).
int ValueScaleRoom(const QFontMetrics& metrics, int gap);

// Tick labels of a value scale on the screen, where a low pane would stack
// them over each other: a label is drawn only when it stands a line clear
// of the last one drawn (its grid line is drawn all the same).
class LabelSpacing {
public:
    explicit LabelSpacing(int lineHeight) : m_lineHeight(lineHeight) {}
    bool Take(int y) {
        if (m_any && std::abs(y - m_last) < m_lineHeight)
            return false;
        m_any = true;
        m_last = y;
        return true;
    }

private:
    int m_lineHeight;
    int m_last = 0;
    bool m_any = false;
};

// Draws text with its reference point at (x, y): the alignments say which
// side or middle of the text lies there.
void DrawText(QPainter& painter, int x, int y, const QString& text, HAlign h, VAlign v);

// Draws text turned by degrees counter-clockwise (90 reads upwards, 270
// downwards), centred on (x, y) along its length with its top there.
void DrawTurnedText(QPainter& painter, int x, int y, const QString& text, int degrees);

// A colour as stored: red in the low byte, then green, then blue.
inline QColor ColorOf(uint32_t stored) {
    return QColor(int(stored & 0xff), int((stored >> 8) & 0xff), int((stored >> 16) & 0xff));
}

// The hidden channels' grey.
inline QColor HiddenColor() {
    return QColor(127, 127, 127);
}

inline QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Everything a plot image depends on, in bytes: when the key of a paint
// equals the cached image's, the image is drawn again as it is.
class CacheKey {
public:
    template <typename T> void Add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof(T));
        std::memcpy(m_bytes.data() + at, &value, sizeof(T));
    }
    void Add(const std::string& text) {
        Add(text.size());
        m_bytes += text;
    }
    bool operator==(const CacheKey&) const = default;

private:
    std::string m_bytes;
};

} // namespace plotpaint
