/*
 * Splits a calibration file's text into tokens once and then hands them out in order, as text,
 * numbers, row counts or whole tables. All readers share one position, so they must be called in
 * the order of the file's contents. Each refusal comes back as a result with operator text; a
 * token that was refused has still been consumed.
 */
#include "toolmodel/SctReader.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "platform/Numbers.h"

namespace {

// The files hold single-precision values: a token must be one finite number
// within that range.
CalibrationResult ParseNumber(std::string_view token, std::string_view what, double& value) {
    const auto parsed = numbers::ParseDoubleStrict(token);
    // The range test comes before any narrowing, so callers can convert an accepted value to float
    // without overflow. value is written only on success.
    if (!parsed || !std::isfinite(*parsed) || std::fabs(*parsed) > std::numeric_limits<float>::max())
        return CalibrationResult::Refused(CalibrationError::BadNumber,
                                          "Calibration file: " + std::string(what) + " holds \"" +
                                              std::string(token) + "\" where a number belongs.");
    value = *parsed;
    return {};
}

} // namespace

SctReader::SctReader(std::string text) : m_text(std::move(text)) {
    // The tokens are views into m_text, not copies, so m_text must not change while they are in
    // use.
    const std::string_view all(m_text);
    size_t i = 0;
    while (i < all.size()) {
        // isspace is undefined for negative values, which a plain char above 0x7F can have, hence
        // the cast.
        while (i < all.size() && std::isspace(static_cast<unsigned char>(all[i])))
            ++i;
        const size_t start = i;
        while (i < all.size() && !std::isspace(static_cast<unsigned char>(all[i])))
            ++i;
        if (i > start)
            m_tokens.push_back(all.substr(start, i - start));
    }
}

bool SctReader::ReadAndClose(std::FILE* file, std::string& text) {
    text.clear();
    if (file == nullptr)
        return false;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart,
    // and it must be asked before the file is closed.
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

bool SctReader::Next(std::string_view& token) {
    if (m_pos >= m_tokens.size())
        return false;
    token = m_tokens[m_pos++];
    return true;
}

CalibrationResult SctReader::MissingEnd() {
    return CalibrationResult::Refused(CalibrationError::MissingEnd,
                                      "Calibration file ends before &END: the file is incomplete.");
}

CalibrationResult SctReader::NextFloat(float& value, std::string_view what) {
    std::string_view token;
    if (!Next(token))
        return MissingEnd();
    double parsed = 0.0;
    CalibrationResult r = ParseNumber(token, what, parsed);
    if (r.Ok())
        value = float(parsed);
    return r;
}

CalibrationResult SctReader::NextInt(int& value, std::string_view what) {
    std::string_view token;
    if (!Next(token))
        return MissingEnd();
    const auto parsed = numbers::ParseLongStrict(token);
    // Checked against the range of int before the cast below, so a number too large is refused
    // rather than cut.
    if (!parsed || *parsed < std::numeric_limits<int>::min() || *parsed > std::numeric_limits<int>::max())
        return CalibrationResult::Refused(CalibrationError::BadNumber,
                                          "Calibration file: " + std::string(what) + " holds \"" +
                                              std::string(token) + "\" where an integer belongs.");
    value = int(*parsed);
    return {};
}

CalibrationResult SctReader::NextRowCount(int width, int& count, std::string_view section) {
    CalibrationResult r = NextInt(count, section);
    if (!r.Ok())
        return r;
    // The order matters: a negative count is caught before the cast to size_t, and the
    // multiplication sees at most kMaxRows. With width 3 a count of 10 needs 30 tokens, so 29 left
    // is refused.
    if (count < 0 || count > kMaxRows || size_t(count) * size_t(width) > Remaining())
        return CalibrationResult::Refused(
            CalibrationError::BadRowCount,
            numbers::Format("Calibration file: the row count %d of %.*s is out of range.", count,
                            int(section.size()), section.data()));
    return {};
}

CalibrationResult SctReader::NextRows(int count, int width, std::vector<float>& values,
                                      std::string_view section) {
    // Row i starts at index i * width. After a refusal the values read so far stay and the rest
    // are 0.
    values.assign(size_t(count) * size_t(width), 0.0f);
    for (float& v : values) {
        CalibrationResult r = NextFloat(v, section);
        if (!r.Ok())
            return r;
    }
    return {};
}

CalibrationResult SctReader::NextParameters(Parameters& parameters, std::string_view& token,
                                            std::string_view section) {
    parameters = Parameters{};
    CalibrationResult r = NextFloat(parameters.version, section);
    if (r.Ok())
        r = NextInt(parameters.serial, section);
    if (!r.Ok())
        return r;
    std::string_view date;
    if (!Next(date))
        return MissingEnd();
    parameters.dateText = std::string(date);

    if (!Next(token))
        return MissingEnd();
    // token is always one ahead of the values stored. After the fifth number the next token is
    // fetched too, so the caller gets a token that is not yet handled, whether or not it is a tag.
    while (parameters.values.size() < 5 && !token.starts_with('&')) {
        double parsed = 0.0;
        if (r = ParseNumber(token, section, parsed); !r.Ok())
            return r;
        // Rounded through float so that the value has the same precision as those from NextFloat.
        parameters.values.push_back(double(float(parsed)));
        if (!Next(token))
            return MissingEnd();
    }
    return {};
}
