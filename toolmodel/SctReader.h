#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Why a calibration file or a stored calibration block was refused. The tool
// object is left uncalibrated; the caller posts the message text.
enum class CalibrationError : uint8_t {
    None = 0,
    Unreadable,     // the file could not be read
    NoParameters,   // the parameters section of the tool is missing
    MissingEnd,     // the file ends before "&END"
    BadRowCount,    // a row count is negative, above the limit or beyond the data
    BadNumber,      // a token where a number belongs is not one
    TruncatedBlock, // a stored block is shorter than its contents require
};

struct CalibrationResult {
    CalibrationError error = CalibrationError::None;
    std::string message; // operator text, empty on success

    bool Ok() const { return error == CalibrationError::None; }
    static CalibrationResult Refused(CalibrationError error, std::string message) {
        return {error, std::move(message)};
    }
};

// Tokens of a calibration table file (.sct): words separated by white space,
// line breaks carrying no meaning. Tokens have no length limit, and a row
// count is checked against the tokens still to come before anything is read.
class SctReader {
public:
    // Most rows a correction table may have.
    static constexpr int kMaxRows = 1000;

    explicit SctReader(std::string text);

    // Reads the rest of an open file and closes it (the calibration readers
    // take over a file the caller opened). False when it cannot be read.
    static bool ReadAndClose(std::FILE* file, std::string& text);

    // The next token; false at the end of the text.
    bool Next(std::string_view& token);
    // Tokens not read yet.
    size_t Remaining() const { return m_tokens.size() - m_pos; }
    void Rewind() { m_pos = 0; }

    // The next token as a number read in single precision, as the files are
    // written; a token that is not a finite number is refused.
    CalibrationResult NextFloat(float& value, std::string_view what);
    // The next token as a whole decimal integer.
    CalibrationResult NextInt(int& value, std::string_view what);
    // A row count for rows of `width` numbers: refused when negative, above
    // kMaxRows or larger than the tokens left.
    CalibrationResult NextRowCount(int width, int& count, std::string_view section);
    // count rows of width numbers, row after row.
    CalibrationResult NextRows(int count, int width, std::vector<float>& values, std::string_view section);

    // A correction table section after its tag: its row count, then rows of
    // width numbers, each turned into a Row by makeRow(const float*). rows is
    // replaced only when the whole table was read.
    template <typename Row, typename MakeRow>
    CalibrationResult NextTable(int width, std::string_view section, MakeRow makeRow,
                                std::vector<Row>& rows) {
        int n = 0;
        std::vector<float> v;
        CalibrationResult r = NextRowCount(width, n, section);
        if (r.Ok())
            r = NextRows(n, width, v, section);
        if (!r.Ok())
            return r;
        std::vector<Row> read;
        read.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            read.push_back(makeRow(&v[size_t(width) * size_t(i)]));
        rows = std::move(read);
        return {};
    }

    // The parameters section after its tag: version, serial number, date
    // text, then up to five numbers. The list ends early at a token that
    // begins with '&'; token receives the token that ended it (that tag, or
    // the one after the fifth number), which the caller handles next.
    struct Parameters {
        float version = 0.0f;
        int serial = 0;
        std::string dateText;
        std::vector<double> values;
    };
    CalibrationResult NextParameters(Parameters& parameters, std::string_view& token,
                                     std::string_view section);

    // The refusal for a file that ends before "&END".
    static CalibrationResult MissingEnd();

private:
    std::string m_text;
    std::vector<std::string_view> m_tokens;
    size_t m_pos = 0;
};
