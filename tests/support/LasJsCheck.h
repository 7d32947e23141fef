#pragma once

#include <string>
#include <vector>

// The independent LAS 2.0 reader of the tests: las-js, run by node over a
// LAS file a writer of the program produced. Every test that writes a LAS
// file hands the file to ExpectLasJsReadsAsWritten, which fails (never
// skips) when the reader is not installed.
namespace lasjs {

struct Curve {
    std::string mnemonic;
    std::string unit;
    bool operator==(const Curve&) const = default;
};

struct Reading {
    bool ok = false;
    std::string error; // why the reader gave nothing
    double version = 0.0;
    bool wrap = true;
    std::vector<Curve> curves;
    std::vector<std::vector<double>> rows;
};

// What las-js reads in the file.
Reading Read(const std::string& path);

// The curves (mnemonic and unit of each "~C" line) and the rows of the
// "~A" section as the file's own text gives them, read plainly.
Reading ReadPlainly(const std::string& path);

// Checks with gtest that las-js reads the file as LAS 2.0, unwrapped, with
// the curves, units and values its own text holds (values to 1e-9 of their
// size), and that there is at least one curve.
void ExpectLasJsReadsAsWritten(const std::string& path);

} // namespace lasjs
