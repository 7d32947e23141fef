#include "platform/TextScanner.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <new>
#include <system_error>

namespace numbers {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

size_t ParseFloatPrefix(std::string_view text, char decimal, float& value) {
    const size_t n = text.size();
    size_t i = 0;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t mantissaStart = i;
    size_t digits = 0;
    while (i < n && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    // "0x1p3" is refused whole rather than read as 0.
    if (digits == 1 && text[i - 1] == '0' && i < n && (text[i] == 'x' || text[i] == 'X'))
        return 0;
    size_t separator = std::string_view::npos;
    if (i < n && text[i] == decimal) {
        separator = i;
        ++i;
        while (i < n && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    size_t end = i;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t e = i + 1;
        if (e < n && (text[e] == '+' || text[e] == '-'))
            ++e;
        if (e < n && IsDigit(text[e])) {
            while (e < n && IsDigit(text[e]))
                ++e;
            end = e;
        }
    }

    // from_chars reads '.' only and no leading '+'; the rare number too long
    // for the small buffer is copied to the heap.
    const std::string_view body = text.substr(mantissaStart, end - mantissaStart);
    std::array<char, 64> small;
    std::string large;
    char* buf = small.data();
    if (body.size() > small.size()) {
        large.assign(body);
        buf = large.data();
    } else {
        body.copy(buf, body.size());
    }
    if (separator != std::string_view::npos)
        buf[separator - mantissaStart] = '.';

    float parsed = 0;
    const auto result = std::from_chars(buf, buf + body.size(), parsed);
    if (result.ec == std::errc::result_out_of_range) {
        // Tell an overflow (no number) from an underflow (a tiny value).
        double wide = 0;
        const auto again = std::from_chars(buf, buf + body.size(), wide);
        if (again.ec != std::errc() || std::fabs(wide) > std::numeric_limits<float>::max())
            return 0;
        parsed = static_cast<float>(wide);
    } else if (result.ec != std::errc() || result.ptr != buf + body.size()) {
        return 0;
    }
    if (!std::isfinite(parsed))
        return 0;
    value = negative ? -parsed : parsed;
    return end;
}

} // namespace numbers

namespace {

// Folds CR LF into LF in place; a lone CR stays.
void FoldLineEnds(std::string& text) {
    size_t out = 0;
    const size_t n = text.size();
    for (size_t in = 0; in < n; ++in) {
        if (text[in] == '\r' && in + 1 < n && text[in + 1] == '\n')
            continue;
        text[out++] = text[in];
    }
    text.resize(out);
}

} // namespace

TextScanner::TextScanner(std::string_view bytes) : m_text(bytes) {
    FoldLineEnds(m_text);
}

std::optional<TextScanner> TextScanner::FromFile(const std::string& path, LoadError* error) {
    if (error)
        *error = LoadError::None;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = LoadError::NotOpened;
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || !in) {
        if (error)
            *error = LoadError::NotOpened;
        return std::nullopt;
    }
    TextScanner scanner;
    try {
        scanner.m_text.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        if (error)
            *error = LoadError::TooLarge;
        return std::nullopt;
    } catch (const std::length_error&) {
        if (error)
            *error = LoadError::TooLarge;
        return std::nullopt;
    }
    if (size > 0 && !in.read(scanner.m_text.data(), size)) {
        if (error)
            *error = LoadError::NotOpened;
        return std::nullopt;
    }
    FoldLineEnds(scanner.m_text);
    return scanner;
}

void TextScanner::Seek(int64_t position) {
    if (position < 0)
        position = 0;
    if (position > Size())
        position = Size();
    m_pos = position;
}

bool TextScanner::ReadLine(std::string_view& line, bool* endedByNewline) {
    if (AtEnd())
        return false;
    const std::string_view rest = std::string_view(m_text).substr(static_cast<size_t>(m_pos));
    const size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) {
        line = rest;
        m_pos = Size();
        if (endedByNewline)
            *endedByNewline = false;
    } else {
        line = rest.substr(0, lf);
        m_pos += static_cast<int64_t>(lf) + 1;
        if (endedByNewline)
            *endedByNewline = true;
    }
    return true;
}

bool TextScanner::ReadPiece(std::string_view& piece, size_t bufferSize) {
    if (AtEnd() || bufferSize < 2)
        return false;
    const std::string_view rest = std::string_view(m_text).substr(static_cast<size_t>(m_pos));
    size_t take = std::min(rest.size(), bufferSize - 1);
    const size_t lf = rest.substr(0, take).find('\n');
    if (lf != std::string_view::npos)
        take = lf + 1;
    piece = rest.substr(0, take);
    m_pos += static_cast<int64_t>(take);
    return true;
}

void TextScanner::SkipBlanks() {
    const int64_t n = Size();
    while (m_pos < n && IsBlank(m_text[static_cast<size_t>(m_pos)]))
        ++m_pos;
}

bool TextScanner::ReadToken(std::string_view& token) {
    SkipBlanks();
    if (AtEnd())
        return false;
    const int64_t start = m_pos;
    const int64_t n = Size();
    while (m_pos < n && !IsBlank(m_text[static_cast<size_t>(m_pos)]))
        ++m_pos;
    token = std::string_view(m_text).substr(static_cast<size_t>(start), static_cast<size_t>(m_pos - start));
    return true;
}

bool TextScanner::ReadFloat(float& value, char decimal) {
    SkipBlanks();
    const size_t used = numbers::ParseFloatPrefix(std::string_view(m_text).substr(static_cast<size_t>(m_pos)),
                                                  decimal, value);
    m_pos += static_cast<int64_t>(used);
    return used > 0;
}
