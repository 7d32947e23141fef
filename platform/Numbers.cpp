#include "platform/Numbers.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace numbers {
namespace {

// One C locale object for the whole program; it is only ever read.
locale_t CLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

// Switches the calling thread (only) to the C locale for as long as it lives,
// so printf-style formatting never sees a decimal comma from the environment.
class ThreadCLocale {
public:
    ThreadCLocale() : m_previous(uselocale(CLocale())) {}
    ~ThreadCLocale() { uselocale(m_previous); }
    ThreadCLocale(const ThreadCLocale&) = delete;
    ThreadCLocale& operator=(const ThreadCLocale&) = delete;

private:
    locale_t m_previous;
};

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool OnlyBlanksFrom(std::string_view text, size_t from) {
    for (size_t i = from; i < text.size(); ++i)
        if (!IsBlank(text[i]))
            return false;
    return true;
}

} // namespace

std::string FormatV(const char* fmt, va_list args) {
    ThreadCLocale cLocale;
    char small[256];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return {};
    if (size_t(n) < sizeof small)
        return std::string(small, size_t(n));
    std::string out(size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(size_t(n));
    return out;
}

std::string Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = FormatV(fmt, args);
    va_end(args);
    return out;
}

double ParseDouble(std::string_view text, char decimal, size_t* used) {
    if (used)
        *used = 0;
    // The extent of the number is found here, by the decimal grammar alone:
    // strtod would also take "nan", "inf" and hexadecimal numbers.
    const auto isDigit = [&text](size_t i) {
        return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    };
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    for (; isDigit(i); ++i)
        ++digits;
    // "0x1p3" and "0x10" are refused whole rather than read as 0.
    if (digits == 1 && text[i - 1] == '0' && i < text.size() && (text[i] == 'x' || text[i] == 'X'))
        return 0.0;
    if (i < text.size() && text[i] == decimal) {
        ++i;
        for (; isDigit(i); ++i)
            ++digits;
    }
    if (digits == 0)
        return 0.0;
    size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        if (isDigit(e)) {
            while (isDigit(e))
                ++e;
            end = e;
        }
    }

    // strtod_l in the C locale reads '.' only.
    std::string buf(text.substr(start, end - start));
    if (decimal != '.')
        for (char& c : buf)
            if (c == decimal)
                c = '.';
    char* stop = nullptr;
    const double value = strtod_l(buf.c_str(), &stop, CLocale());
    // A value beyond the range of a double would come back infinite.
    if (size_t(stop - buf.c_str()) != buf.size() || !std::isfinite(value))
        return 0.0;
    if (used)
        *used = end;
    return value;
}

std::optional<double> ParseDoubleStrict(std::string_view text, char decimal) {
    size_t used = 0;
    const double value = ParseDouble(text, decimal, &used);
    if (used == 0 || !OnlyBlanksFrom(text, used))
        return std::nullopt;
    return value;
}

long ParseLong(std::string_view text, size_t* used, int base) {
    std::string buf(text);
    char* end = nullptr;
    const long value = strtol_l(buf.c_str(), &end, base, CLocale());
    if (used)
        *used = size_t(end - buf.c_str());
    return end == buf.c_str() ? 0 : value;
}

std::optional<long> ParseLongStrict(std::string_view text, int base) {
    size_t used = 0;
    errno = 0;
    const long value = ParseLong(text, &used, base);
    if (used == 0 || errno == ERANGE || !OnlyBlanksFrom(text, used))
        return std::nullopt;
    return value;
}

std::string WithoutNegativeZero(std::string text) {
    const size_t sign = text.find_first_not_of(' ');
    if (sign == std::string::npos || text[sign] != '-')
        return text;
    bool digit = false;
    for (size_t i = sign + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '0')
            digit = true;
        else if (c != '.' && c != ',')
            return text;
    }
    if (!digit)
        return text;
    if (sign > 0)
        text[sign] = ' ';
    else
        text.erase(0, 1);
    return text;
}

} // namespace numbers
