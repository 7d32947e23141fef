#include "platform/Numbers.h"

#include <cctype>
#include <cerrno>
#include <clocale>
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
    // strtod_l in the C locale reads '.' only; for another separator the two
    // characters trade places, so a '.' in a decimal-comma file ends the
    // number just as it would have under that locale.
    std::string buf(text);
    if (decimal != '.') {
        for (char& c : buf) {
            if (c == decimal)
                c = '.';
            else if (c == '.')
                c = decimal;
        }
    }
    char* end = nullptr;
    const double value = strtod_l(buf.c_str(), &end, CLocale());
    if (used)
        *used = size_t(end - buf.c_str());
    return end == buf.c_str() ? 0.0 : value;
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

} // namespace numbers
