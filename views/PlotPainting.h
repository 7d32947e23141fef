#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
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
