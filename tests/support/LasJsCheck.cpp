/*
 * Checks a LAS file by reading it twice and comparing the results. Read has node run a script
 * around las-js and takes its JSON from a pipe, while ReadPlainly parses the same file here with
 * simple rules of its own. Both fill a Reading, with ok set at the very end and error saying what
 * went wrong before that. ExpectLasJsReadsAsWritten holds the two against each other inside a
 * gtest test.
 */
#include "tests/support/LasJsCheck.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace lasjs {

namespace {

const std::string kReaderFolder = VARDEX_LASJS_DIR;

// Runs node on the reader script; its standard output, or why not.
bool RunNode(const std::string& path, std::string& output, std::string& error) {
    const std::string script = kReaderFolder + "/las-json.js";
    // Looked at first so that a missing package gets its own advice instead of the general message
    // for a failed script.
    if (access((kReaderFolder + "/node_modules/las-js/package.json").c_str(), R_OK) != 0) {
        error = "las-js is not installed in " + kReaderFolder +
                " (the build installs it with npm: run scripts/install-deps.sh, then build again)";
        return false;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        error = "no pipe";
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        error = "no fork";
        return false;
    }
    // The child's standard output becomes the pipe. execlp returns only on failure, and _exit then
    // leaves without flushing stdio buffers copied from the test process; 127 is the code the
    // parent looks for.
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execlp("node", "node", script.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must give up its write end, or read would never report the end of the output.
    close(pipeFds[1]);
    char buffer[65536];
    ssize_t n = 0;
    // The pipe is drained before waitpid. A child with more output than the pipe holds would
    // otherwise block on writing while the parent waits for it.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        output.append(buffer, size_t(n));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "node is not installed"
                                                                : "las-js refused " + path;
        return false;
    }
    return true;
}

// Accepts a JSON number or a string holding one. Anything else becomes NaN, which keeps its column
// in the row and later fails the comparison.
double AsNumber(const QJsonValue& value) {
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double v = value.toString().toDouble(&ok);
    return ok ? v : std::nan("");
}

// Text of nothing but blanks gives an empty string; the test on first also keeps npos out of
// substr.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    const size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

} // namespace

Reading Read(const std::string& path) {
    Reading reading;
    std::string output;
    if (!RunNode(path, output, reading.error))
        return reading;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(output));
    if (!document.isObject()) {
        reading.error = "the reader printed no JSON";
        return reading;
    }
    const QJsonObject root = document.object();
    // Missing keys read as 0, false or an empty list, so an incomplete answer shows up in the
    // later expectations.
    reading.version = root["version"].toDouble();
    reading.wrap = root["wrap"].toBool();
    for (const QJsonValue& curve : root["curves"].toArray())
        reading.curves.push_back(
            {curve["mnemonic"].toString().toStdString(), curve["unit"].toString().toStdString()});
    for (const QJsonValue& row : root["rows"].toArray()) {
        std::vector<double> values;
        for (const QJsonValue& value : row.toArray())
            values.push_back(AsNumber(value));
        reading.rows.push_back(std::move(values));
    }
    reading.ok = true;
    return reading;
}

// Walks the file line by line and remembers the letter of the current section. Each line of the ~A
// section becomes one row, which suits unwrapped files.
Reading ReadPlainly(const std::string& path) {
    Reading reading;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        reading.error = "cannot read " + path;
        return reading;
    }
    std::string line;
    char section = 0;
    while (std::getline(file, line)) {
        // Binary mode keeps the carriage return of a CR LF ending, so it is taken off here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '~') {
            section = line.size() > 1 ? line[1] : 0;
            continue;
        }
        if (section == 'C') {
            const size_t dot = line.find('.');
            const size_t colon = line.find(':');
            if (dot == std::string::npos)
                continue;
            // "GR.GAPI : Gamma" gives the name GR and, between dot and colon, "GAPI "; cutting at
            // the first blank leaves the unit GAPI.
            const std::string afterDot =
                line.substr(dot + 1, colon == std::string::npos ? std::string::npos : colon - dot - 1);
            const size_t space = afterDot.find_first_of(" \t");
            reading.curves.push_back({Trimmed(line.substr(0, dot)), afterDot.substr(0, space)});
        } else if (section == 'A') {
            std::istringstream words(line);
            std::vector<double> values;
            std::string word;
            while (words >> word)
                values.push_back(std::strtod(word.c_str(), nullptr));
            reading.rows.push_back(std::move(values));
        } else if (section == 'V' && line.find("VERS.") != std::string::npos) {
            // strtod skips leading blanks and stops after the number, so the description behind it
            // does no harm.
            reading.version = std::strtod(line.substr(line.find("VERS.") + 5).c_str(), nullptr);
        } else if (section == 'V' && line.find("WRAP.") != std::string::npos) {
            reading.wrap = Trimmed(line.substr(line.find("WRAP.") + 5)).rfind("YES", 0) == 0;
        }
    }
    reading.ok = true;
    return reading;
}

void ExpectLasJsReadsAsWritten(const std::string& path) {
    const Reading read = Read(path);
    ASSERT_TRUE(read.ok) << read.error;
    const Reading written = ReadPlainly(path);
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(read.version, 2.0) << path;
    EXPECT_FALSE(read.wrap) << path;
    // Two empty curve lists would compare equal and prove nothing.
    ASSERT_FALSE(written.curves.empty()) << path;
    EXPECT_EQ(read.curves, written.curves) << path;
    // Row and column counts are asserted before the loops index both sides.
    ASSERT_EQ(read.rows.size(), written.rows.size()) << path;
    for (size_t r = 0; r < read.rows.size(); ++r) {
        ASSERT_EQ(read.rows[r].size(), written.rows[r].size()) << path << " row " << r;
        // The tolerance grows with the value but has a floor: 2.5e-6 for 2500, 1e-9 for 0.5.
        for (size_t c = 0; c < read.rows[r].size(); ++c)
            EXPECT_NEAR(read.rows[r][c], written.rows[r][c],
                        1e-9 * std::max(1.0, std::fabs(written.rows[r][c])))
                << path << " row " << r << " column " << c;
    }
}

} // namespace lasjs
