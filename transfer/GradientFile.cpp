/*
 * Turns the rows of the gradient grid into a text table and writes it where the operator chooses.
 * BuildGradientFile only makes the text, while GradientFile asks for the path, writes and reports.
 * Each gradient is taken against the row just before, so the order of the rows decides the result.
 */
#include "transfer/GradientFile.h"

#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "platform/ProposedPath.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "toolmodel/UnitTables.h"

#include <filesystem>

namespace {

// Right-aligns a label in 13 columns and adds a space, to match the 14-column numbers below: "bar"
// gets ten spaces before it. A longer label is kept whole and pushes the rest of its line to the
// right.
std::string Unit(const std::string& text) {
    std::string cell = text.size() >= 13 ? text : std::string(13 - text.size(), ' ') + text;
    return cell + " ";
}

} // namespace

std::string BuildGradientFile(const GradientContext& c,
                              const std::vector<std::array<std::string, 4>>& gridRows) {
    // The grid keeps one empty entry row after its points.
    const size_t points = gridRows.empty() ? 0 : gridRows.size() - 1;
    // Four rows give 3 points and one row gives none. The empty grid is caught before the
    // subtraction, which would wrap around for an unsigned size.
    if (points < 1)
        return {};
    // g/cc per bar of pressure difference over a metre or a foot of depth
    const double gccPerBarOverDepth = c.depth.Feet() ? 33.45538 : 10.1972;
    // Dividing by pressureFactor brings the shown pressure back to bar. With bar, metres and a
    // perGcc of 1, a rise of 0.981 bar over 10 m gives 10.1972 * 0.0981, about 1.000. The constant
    // for feet is the one for metres divided by 0.3048.
    const double factor = gccPerBarOverDepth * double(c.density.perGcc) / c.pressureFactor;

    std::string text = c.versionText + " - Gradient File\n\n";
    text += "Source Files:\n";
    text += " Depth File:" + c.depthFilePath + "\n";
    text += " Data  File:" + c.dataFilePath + "\n\n";
    text += "         Time         Depth      Pressure   Temperature         Dp/Dz         Dt/Dz \n";
    text += Unit(c.time.label) + Unit(c.depthUnitLabel) + Unit(c.pressureUnitLabel) + Unit(c.tempUnitLabel) +
            Unit(c.density.label) + Unit(c.tempUnitLabel + "/" + c.depthUnitLabel) + "\n";

    struct Point {
        double time, depth, pressure, temperature;
    };
    // parseGridTime must be set, as calling an empty std::function throws.
    const auto read = [&](const std::array<std::string, 4>& row) {
        return Point{c.time.Shown(c.parseGridTime(row[0])), numbers::ParseDouble(row[1]),
                     numbers::ParseDouble(row[2]), numbers::ParseDouble(row[3])};
    };
    const auto values = [&](const Point& p) {
        return numbers::Format("%14.*f%14.3f%14.2f%14.3f", c.time.decimals, p.time, p.depth, p.pressure,
                               p.temperature);
    };
    // The first point has nothing before it to compare with, so its line ends after four columns.
    Point previous = read(gridRows[0]);
    text += values(previous) + "\n";
    for (size_t i = 1; i < points; ++i) {
        const Point p = read(gridRows[i]);
        text += values(p);
        const double dz = p.depth - previous.depth;
        if (dz == 0.0) {
            // Two points at one depth have no gradient.
            text += "     -999.2500     -999.2500\n";
        } else {
            // A tool moving up gives a negative dz and a negative pressure difference; the signs
            // cancel, so both directions yield the same density.
            const double density = factor * (p.pressure - previous.pressure) / dz;
            text += numbers::Format("%14.*f", c.density.decimals, density);
            text += numbers::Format("%14.3f\n", (p.temperature - previous.temperature) / dz);
        }
        previous = p;
    }
    return text;
}

std::string GradientFile(const GradientContext& c, const std::vector<std::array<std::string, 4>>& gridRows) {
    // The grid keeps one empty entry row: fewer than 3 grid rows hold no point.
    if (gridRows.size() < 2)
        return {};
    const std::string& data = c.dataFilePath;
    // Cuts the last four characters as the extension: "run1.bin" gives "run1_Gradient.LAS". The
    // folder of the data file is dropped, since the proposal goes into the output folder.
    const std::string name =
        std::filesystem::path(data.substr(0, data.size() >= 4 ? data.size() - 4 : 0) + "_Gradient.LAS")
            .filename()
            .string();
    const std::string path = Ui().GetSaveFileName("Save As", proposedpath::Join(c.outputFolder, name),
                                                  "LAS ASCII files (*.las)", "LAS");
    if (path.empty())
        return {};
    OutputFile out;
    // The chain stops at the first step that fails, so Finish runs only after the whole text was
    // written.
    if (!out.Open(path) || !out.Write(BuildGradientFile(c, gridRows)) || !out.Finish()) {
        out.Discard();
        c.messages->PostError(504, kCouldNotOpenFile, ": " + path + ": " + out.Failure());
        return {};
    }
    c.messages->LogAndShowMessage(
        507, kBlankText, std::filesystem::path(path).filename().string() + ":\nGradient File completed !",
        "Message");
    return path;
}
