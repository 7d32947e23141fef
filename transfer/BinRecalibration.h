#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>

class OutputFile;

// Byte patches of an opened .BIN file for the recalibration buttons of the
// conversion dialog: a value the operator replaced is written back into the
// file, so that every later conversion of the job uses it. Plain functions,
// no windows and no messages: each opens the file at binPath itself, checks
// that what it writes lies inside the part of the file it belongs to, writes
// it whole, closes the file and reports. Nothing is written when a check
// fails.
//
// The patches of a tool-string file refuse a VORN-M file and the other way
// round (header byte 63), so that a flag mixed up by the caller never writes
// a value into the wrong layout.
namespace recal {

enum class PatchResult { Written, NotOpened, DoesNotFit, WriteFailed };

// The 30 pressure-gauge coefficients, 240 bytes of doubles at 64.
PatchResult WriteHurbCalibration(const std::string& binPath, const std::array<double, 30>& coefficients);
// The capacitance module's temperature reference, the byte at 305.
PatchResult WriteNibrReference(const std::string& binPath, uint8_t reference);
// The gamma-ray gain as int16 gain x 1000 (toward zero) and the count offset
// as int16, at 306. A gain whose thousandfold does not fit 16 bits does not
// fit.
PatchResult WriteFenqCalibration(const std::string& binPath, double gain, int16_t countOffset);
// A VORN-B / VORN-C block: int16 n at 310, the n doubles at 320, zero-padded
// to the end of the table region. tableSize must be the file's own region
// size (header bytes 318-319) and the region must lie inside the file; a
// block that does not fit it, or an empty one, is refused (DoesNotFit,
// nothing written), since the sample records start right after the region.
PatchResult WriteGyroTable(const std::string& binPath, int tableSize, std::span<const double> block);
// The well latitude, float32 at 12 (VORN-M) or 312.
PatchResult WriteLatitude(const std::string& binPath, bool vornMFile, float latitude);
// hh mm ss dd MM yy at 0 (VORN-M) or 43. A field outside its range (the year
// byte is year - 2000, so 0..99) does not fit.
PatchResult WriteConnectionTime(const std::string& binPath, bool vornMFile,
                                const std::array<uint8_t, 6>& hhmmssddMMyy);

enum class VornMTableResult { InPlace, Rebuilt, Failed };

// The writes of the VORN-M rebuild. Tests replace them to make one fail;
// everyone else uses the default (the shared writer's).
struct RebuildFileOps {
    // Writes size bytes to the new file; false when they were not all written.
    std::function<bool(OutputFile& file, const uint8_t* data, size_t size)> write;

    static RebuildFileOps Default();
};

// The VORN-M calibration item (id 481): written in place when 4n + 4 fits its
// length (the payload's count and values replaced, the bytes after them
// kept); otherwise the whole file is rebuilt through the shared writer (a
// temporary beside the file, no fixed name, the file's mode kept; a link
// stays a link), with the new item in the old one's place and header byte
// 28 set to 0xC1, and stored under the original's name. The items are
// walked from 320 as the conversion walks them (at most 100, up to the end
// item 493); nothing is written unless the end item was found, and nothing
// when the file ends inside an item. On any failure the original stays
// byte-identical, nothing new is left, and `failure` (when given) says
// what the system said, if it said anything. After Rebuilt the caller must
// open the file at binPath again: it is a new file.
VornMTableResult WriteVornMTable(const std::string& binPath, std::span<const double> values,
                                 std::string* failure = nullptr);
VornMTableResult WriteVornMTable(const std::string& binPath, std::span<const double> values,
                                 const RebuildFileOps& ops, std::string* failure = nullptr);

// The HURB .cal reading of "Load pressure calibration": sections
// &PRESSURE_COEFFICIENTS (20 numbers -> 0..19), &TEMP_COEFFICIENTS (4 ->
// 20..23), &AUXILIAR_COEFFICIENTS (6 -> 24..29), each adding 11/12/13 to
// sectionSum the first time it is read whole; &END or end of file stops.
// Values read stay in `coefficients` whatever the outcome.
//
// A file is good when it stops at "&END", or at its end with sectionSum 36.
// A section cut short by the end of the file or by a token that is no number,
// and a file far larger than any calibration file, end the reading as a file
// that is not a calibration file: sectionSum 0 and reachedEndOfFile set.
struct HurbCalRead {
    bool opened = false;
    int sectionSum = 0;
    bool reachedEndOfFile = false;
};
HurbCalRead ReadHurbCalFile(const std::string& path, std::array<double, 30>& coefficients);

} // namespace recal
