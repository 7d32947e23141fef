#pragma once

#include <cstdio>
#include <string>

namespace pdftext {

// The text of a PDF as poppler reads it, laid out as on the page; empty when
// pdftotext is missing.
inline std::string Read(const std::string& pdfPath) {
    const std::string command = "pdftotext -layout '" + pdfPath + "' - 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    pclose(pipe);
    return text;
}

} // namespace pdftext
