#include "platform/TextScanner.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <system_error>

#include <sys/mman.h>

namespace numbers {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Integers up to 2^24 and powers of ten up to 1e10 are exact in a float.
constexpr uint32_t kExactFloatInteger = uint32_t(1) << 24;
constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

} // namespace

size_t ParseFloatPrefixFull(std::string_view text, char decimal, float& value) {
    const size_t n = text.size();
    size_t i = 0;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t mantissaStart = i;
    // The digits as one integer, as long as it stays exact in a float.
    uint32_t mantissa = 0;
    bool exact = true;
    const auto takeDigit = [&](char c) {
        mantissa = mantissa * 10 + uint32_t(c - '0');
        exact = exact && mantissa <= kExactFloatInteger;
    };
    size_t digits = 0;
    while (i < n && IsDigit(text[i])) {
        if (exact)
            takeDigit(text[i]);
        ++i;
        ++digits;
    }
    // "0x1p3" is refused whole rather than read as 0.
    if (digits == 1 && text[i - 1] == '0' && i < n && (text[i] == 'x' || text[i] == 'X'))
        return 0;
    size_t separator = std::string_view::npos;
    size_t fraction = 0;
    if (i < n && text[i] == decimal) {
        separator = i;
        ++i;
        while (i < n && IsDigit(text[i])) {
            if (exact)
                takeDigit(text[i]);
            ++i;
            ++digits;
            ++fraction;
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
    // Most values of a data file are short plain decimals: an integer and a
    // power of ten both exact in a float, whose one correctly rounded
    // division is the correctly rounded value of the text, as from_chars
    // would give it.
    if (exact && end == i && fraction < std::size(kPowersOfTen)) {
        const float parsed = float(mantissa) / kPowersOfTen[fraction];
        value = negative ? -parsed : parsed;
        return end;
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

void AdviseLargePages(const void* data, size_t bytes) {
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    if (bytes < 4 * kLargePage)
        return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kLargePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void TextScanner::Allocate(size_t size) {
    // Not value-initialised: the file's bytes overwrite every character.
    m_storage.reset(new char[std::max<size_t>(size, 1)]);
    AdviseLargePages(m_storage.get(), size);
    m_text = std::string_view(m_storage.get(), size);
}

namespace {

// Folds CR LF into LF in place over text[in, n), writing from out (never
// past in); a lone CR stays, a CR at n is kept for the caller to decide.
// Returns where the folded text ends. From one CR to the next, the text
// between moves down as one piece.
size_t FoldRange(char* text, size_t in, size_t n, size_t out) {
    while (in < n) {
        const void* cr = std::memchr(text + in, '\r', n - in);
        const size_t stop = cr ? size_t(static_cast<const char*>(cr) - text) : n;
        if (out != in)
            std::memmove(text + out, text + in, stop - in);
        out += stop - in;
        in = stop;
        if (in == n)
            break;
        if (in + 1 < n && text[in + 1] == '\n')
            ++in;
        else
            text[out++] = text[in++];
    }
    return out;
}

} // namespace

void TextScanner::Fold() {
    m_text = std::string_view(m_storage.get(), FoldRange(m_storage.get(), 0, m_text.size(), 0));
}

TextScanner::TextScanner(std::string_view bytes) {
    Allocate(bytes.size());
    if (!bytes.empty())
        std::memcpy(m_storage.get(), bytes.data(), bytes.size());
    Fold();
}

std::optional<TextScanner> TextScanner::FromFile(const std::string& path, LoadError* error) {
    if (error)
        *error = LoadError::None;
    const auto fail = [error](LoadError why) -> std::optional<TextScanner> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(LoadError::NotOpened);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || !in)
        return fail(LoadError::NotOpened);
    if (uint64_t(size) > uint64_t(std::numeric_limits<ptrdiff_t>::max()))
        return fail(LoadError::TooLarge);
    TextScanner scanner;
    try {
        scanner.Allocate(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return fail(LoadError::TooLarge);
    }
    // Read and folded a piece at a time, while the piece is still in the
    // cache: the folded text never runs ahead of what was read.
    char* const text = scanner.m_storage.get();
    constexpr size_t kPiece = size_t(1) << 20;
    size_t left = static_cast<size_t>(size);
    size_t out = 0;
    bool crPending = false;
    while (left > 0) {
        const size_t piece = std::min(left, kPiece);
        if (!in.read(text + out, static_cast<std::streamsize>(piece)))
            return fail(LoadError::NotOpened);
        left -= piece;
        size_t start = out;
        // The CR that ended the last piece goes when this one starts with LF.
        if (crPending && text[start] == '\n')
            --out;
        crPending = text[start + piece - 1] == '\r';
        out = FoldRange(text, start, start + piece, out);
    }
    scanner.m_text = std::string_view(text, out);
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
    const std::string_view rest = m_text.substr(static_cast<size_t>(m_pos));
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
    const std::string_view rest = m_text.substr(static_cast<size_t>(m_pos));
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
    token = m_text.substr(static_cast<size_t>(start), static_cast<size_t>(m_pos - start));
    return true;
}

bool TextScanner::ReadFloat(float& value, char decimal) {
    SkipBlanks();
    const size_t used = numbers::ParseFloatPrefix(m_text.substr(static_cast<size_t>(m_pos)), decimal, value);
    m_pos += static_cast<int64_t>(used);
    return used > 0;
}
