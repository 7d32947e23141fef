#include "platform/TextScanner.h"

#include "platform/InputFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace numbers {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Integers up to 2^24 and powers of ten up to 1e10 are exact in a float.
constexpr uint32_t kExactFloatInteger = static_cast<uint32_t>(detail::kExactFloatMantissa);
constexpr const auto& kPowersOfTen = detail::kPowersOfTenFloat;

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

size_t CountLineEnds(const char* p, const char* end, bool loneCr) {
    size_t count = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    // Each byte lane counts up to 255 before the lanes are summed; a lone CR
    // is told by the character after it, so 17 characters must be there.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8(loneCr ? '\r' : '\n');
    const __m128i zero = _mm_setzero_si128();
    while (end - p > 16) {
        __m128i lanes = zero;
        const ptrdiff_t blocks = std::min<ptrdiff_t>((end - p - 1) / 16, 255);
        for (ptrdiff_t b = 0; b < blocks; ++b, p += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const __m128i lone = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(block, cr));
            lanes = _mm_sub_epi8(lanes, _mm_or_si128(_mm_cmpeq_epi8(block, lf), lone));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += size_t(_mm_cvtsi128_si64(sums)) + size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; p < end; ++p)
        count += *p == '\n' || (loneCr && *p == '\r' && (p + 1 == end || p[1] != '\n')) ? 1 : 0;
    return count;
}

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

// Copies src[0, n) to dst leaving out the CR of every CR LF; a lone CR stays,
// and so does a CR at n - 1, whose LF (if any) the caller has not read yet.
// Returns the characters written. dst must not overlap src, and dst may be
// written up to 16 characters past what is returned, never past n.
size_t FoldCopy(const char* src, size_t n, char* dst) {
    size_t in = 0;
    size_t out = 0;
#if defined(__SSE2__)
    // Sixteen characters at a time: the block is stored whole and the output
    // moves on only up to the first CR LF in it. Lines are short, so this
    // beats finding each CR and moving each line on its own.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (in + 17 <= n) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + in));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + in + 1));
        const unsigned pairs = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(next, lf))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out), block);
        const unsigned k = static_cast<unsigned>(std::countr_zero(pairs | 0x10000u));
        if ((pairs & (pairs - 1)) == 0 && in + 33 <= n) {
            // At most one CR LF (lines of sixteen characters or more): the
            // characters after the CR are stored again over it, and the block
            // is passed whole with no branch on where the CR was.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + in + k + 1)));
            in += 16;
            out += pairs == 0 ? 16 : 15;
        } else if (pairs == 0) {
            in += 16;
            out += 16;
        } else {
            in += k + 1;
            out += k;
        }
    }
#endif
    for (; in < n; ++in) {
        const char c = src[in];
        dst[out] = c;
        out += !(c == '\r' && in + 1 < n && src[in + 1] == '\n');
    }
    return out;
}

// Reads exactly n bytes; false on an error or a file shorter than that.
bool ReadFully(int fd, char* to, size_t n) {
    while (n > 0) {
        const ssize_t got = ::read(fd, to, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got;
        n -= size_t(got);
    }
    return true;
}

} // namespace

TextScanner::TextScanner(std::string_view bytes) {
    Allocate(bytes.size());
    m_text = std::string_view(m_storage.get(), FoldCopy(bytes.data(), bytes.size(), m_storage.get()));
}

std::optional<TextScanner> TextScanner::FromFile(const std::string& path, LoadError* error,
                                                 std::string* failure) {
    if (error)
        *error = LoadError::None;
    if (failure)
        failure->clear();
    inputfile::InputFile in;
    const auto fail = [&](LoadError why) -> std::optional<TextScanner> {
        if (error)
            *error = why;
        if (failure)
            *failure = !in.Failure().empty()        ? in.Failure()
                       : why == LoadError::TooLarge ? std::string("it is too large to hold")
                                                    : std::string("it could not be read whole");
        return std::nullopt;
    };
    // Log files have no bound; pipes, devices and folders are never read.
    if (!in.Open(path))
        return fail(LoadError::NotOpened);
    const int64_t size = in.Size();
    if (uint64_t(size) > uint64_t(std::numeric_limits<ptrdiff_t>::max()))
        return fail(LoadError::TooLarge);
    TextScanner scanner;
    try {
        scanner.Allocate(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return fail(LoadError::TooLarge);
    }
    // Read a piece at a time into a buffer small enough to stay in the cache
    // and folded from there into the text. A CR that ends a piece waits at
    // the start of the buffer until the next piece tells whether an LF
    // follows it.
    char* const text = scanner.m_storage.get();
    constexpr size_t kPiece = size_t(256) << 10;
    const size_t total = static_cast<size_t>(size);
    std::unique_ptr<char[]> buffer(new char[std::min(total, kPiece) + 1]);
    size_t left = total;
    size_t out = 0;
    size_t held = 0;
    while (left > 0) {
        const size_t piece = std::min(left, kPiece);
        if (!ReadFully(in.Fd(), buffer.get() + held, piece))
            return fail(LoadError::NotOpened);
        left -= piece;
        size_t have = held + piece;
        held = left > 0 && buffer[have - 1] == '\r' ? 1 : 0;
        have -= held;
        out += FoldCopy(buffer.get(), have, text + out);
        if (held)
            buffer[0] = '\r';
    }
    scanner.m_text = std::string_view(text, out);
    return scanner;
}

size_t TextScanner::SplitTokens(std::string_view line, std::string_view* tokens, size_t limit) {
    size_t n = 0;
    size_t i = 0;
    const size_t size = line.size();
    while (n < limit) {
        while (i < size && IsBlank(line[i]))
            ++i;
        if (i >= size)
            break;
        const size_t start = i;
        while (i < size && !IsBlank(line[i]))
            ++i;
        tokens[n++] = line.substr(start, i - start);
    }
    return n;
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
