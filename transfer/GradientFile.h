#pragma once

#include "toolmodel/UnitTables.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MessageSink;

// The gradient file of the collection window's gradient points: a text
// table (named "_Gradient.LAS" for the operators' habit) of time, depth,
// pressure and temperature per point, with the fluid density of the
// pressure gradient and the temperature gradient between each point and
// the one before it.
struct GradientContext {
    std::string versionText;
    std::string depthFilePath;
    std::string dataFilePath;
    std::string outputFolder;
    TimeUnit time{};
    DepthUnit depth{};
    DensityUnit density{};
    double pressureFactor = 1.0; // display pressure unit per bar
    std::string depthUnitLabel = "Mts";
    std::string pressureUnitLabel = "bar";
    std::string tempUnitLabel = "degC";
    std::function<float(const std::string& cell)> parseGridTime;
    MessageSink* messages = nullptr;
};

// The text of the file: gridRows are the grid's rows from 1 to its last
// (time, depth, pressure, temperature; the last is the empty entry row).
// Empty with fewer than one point.
std::string BuildGradientFile(const GradientContext& c,
                              const std::vector<std::array<std::string, 4>>& gridRows);

// "Export ASCII": asks for the file (a save dialog in the output folder),
// writes it (504 when it cannot be written) and posts 507. Returns the path
// written, empty when nothing was.
std::string GradientFile(const GradientContext& c, const std::vector<std::array<std::string, 4>>& gridRows);
