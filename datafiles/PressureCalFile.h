#pragma once

#include "toolmodel/PressureConverter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Why a pressure calibration file (.cal) was refused. Nothing of a refused
// file reaches the gauge's coefficients.
enum class PressureCalError : uint8_t {
    None = 0,
    Unreadable,   // the file could not be opened or read (detail: the reason)
    TooLarge,     // far larger than any calibration file
    BadNumber,    // a token where a coefficient belongs is not a plain number
    ShortSection, // the file ends inside a section
    Incomplete,   // no "&END" and not every section exactly once
};

struct PressureCalResult {
    PressureCalError error = PressureCalError::None;
    std::string detail; // where and why, for the operator; empty on success

    bool Ok() const { return error == PressureCalError::None; }
};

// The contents of a pressure calibration file: marker lines, each followed
// by its coefficients separated by any white space (they may spread over
// lines, sections in any order); lines that are not markers are skipped:
//
//   &PRESSURE_COEFFICIENTS   20 numbers, coefficients 0-19
//   &TEMP_COEFFICIENTS        4 numbers, coefficients 20-23
//   &AUXILIAR_COEFFICIENTS    6 numbers, coefficients 24-29
//   &END                      end of the content (may end the file without
//                             a line end)
//
// A file is good when it reaches "&END", or, without it, when each of the
// three sections was read exactly once. Sections a good file leaves out keep
// the gauge's previous coefficients.
struct PressureCalFile {
    // Calibration files are a few hundred bytes; anything beyond this is not
    // one and is refused before it is read.
    static constexpr size_t kMaxFileSize = 64 * 1024;

    std::array<double, HurbCalibration::kCount> values{};
    // Times each section was read (a later one replaces an earlier one).
    int pressureSections = 0;
    int temperatureSections = 0;
    int auxiliarySections = 0;
    bool endSeen = false;

    // Copies the coefficients of the sections read into calibration.
    void ApplyTo(HurbCalibration& calibration) const;
};

// Parses the bytes of a .cal file (CR LF or LF line ends). `out` is replaced
// only when the whole file is good.
PressureCalResult ParsePressureCalText(std::string_view text, PressureCalFile& out);
// Reads and parses the file at path, refusing a file larger than
// kMaxFileSize before reading it.
PressureCalResult ReadPressureCalFile(const std::string& path, PressureCalFile& out);
