#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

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

// What a painted text is, for whoever collects where the texts went.
enum class TextRole { TimeLabel, ValueLabel, Date, Caption, Title, Legend, Header };

// Where a painter put its texts and frames, in device pixels: a painter
// given one reports every text it draws (its line box: the advance width by
// the ascent and descent) and every frame. It changes nothing drawn.
struct TextBoxes {
    struct Text {
        TextRole role;
        QString text;
        QRectF box;
    };
    std::vector<Text> texts;
    std::vector<QRectF> frames;

    // The rectangle in the painter's present coordinates, as a frame.
    void AddFrame(const QPainter& painter, const QRectF& frame);
};

// The line box of a text drawn at (x, y) with those alignments, in the
// painter's coordinates, in the painter's font.
QRectF TextBox(const QPainter& painter, int x, int y, const QString& text, HAlign h, VAlign v);

// Draws text with its reference point at (x, y): the alignments say which
// side or middle of the text lies there; reported to boxes when given.
void DrawText(QPainter& painter, int x, int y, const QString& text, HAlign h, VAlign v,
              TextBoxes* boxes = nullptr, TextRole role = TextRole::TimeLabel);

// Draws text turned by degrees counter-clockwise (90 reads upwards, 270
// downwards), centred on (x, y) along its length with its top there.
void DrawTurnedText(QPainter& painter, int x, int y, const QString& text, int degrees,
                    TextBoxes* boxes = nullptr, TextRole role = TextRole::Title);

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
