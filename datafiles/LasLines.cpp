/*
 * Recognises comment lines and the wrap setting in LAS text, one line at a time and without
 * keeping state.
 */
#include "datafiles/LasLines.h"

#include <cctype>

namespace laslines {

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // toupper is undefined for negative values, hence the casts.
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

bool IsComment(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line[first] == '#';
}

bool IsWrapYes(std::string_view line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos || !SameLetters(line.substr(i, 4), "WRAP"))
        return false;
    // The next character after the blanks must be the dot, so "WRAPPED." is refused.
    i = line.find_first_not_of(" \t", i + 4);
    if (i == std::string_view::npos || line[i] != '.')
        return false;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string_view::npos)
        return false;
    // The value ends at a blank, tab or colon and must match whole: "YES:" passes, "YESNO" does
    // not.
    const size_t end = line.find_first_of(" \t:", i);
    return SameLetters(line.substr(i, (end == std::string_view::npos ? line.size() : end) - i), "YES");
}

} // namespace laslines
