#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace toolsim {

class DalkHeadTool;

// What a DALK head has recorded below a FENQ and a HURB: several jobs, one
// after the other in the head's memory of 1056-byte blocks, each a stream
// of 25-byte records (FENQ 5 bytes, HURB 16, the head's own 4) followed by
// the end marker. Every channel follows a curve of the job's time that the
// tests can ask for, so what the program decodes can be held against what
// the head meant to record.
class DalkRecording {
public:
    static constexpr int kBlockBytes = 1056;
    static constexpr int kRecordBytes = 25;
    static constexpr int kRecordsPerBlock = kBlockBytes / kRecordBytes;
    static constexpr uint8_t kFenqAddress = 0xD2;
    static constexpr uint8_t kHurbAddress = 0xE8;

    struct Job {
        int records = 0;
        // hour, minute, second, day, month, year - 2000
        std::array<uint8_t, 6> stamp{};
    };

    // The recording the simulated head plays unless told otherwise: three
    // jobs of a few minutes each, a record a second.
    static DalkRecording Standard();

    DalkRecording(std::vector<Job> jobs, uint16_t initialDelay, uint8_t subsample);

    int JobCount() const { return int(m_jobs.size()); }
    const Job& JobAt(int job) const { return m_jobs.at(size_t(job)); }
    uint16_t InitialDelay() const { return m_initialDelay; }
    uint8_t Subsample() const { return m_subsample; }
    // The job's blocks: from its first to its end block (exclusive), as the
    // job directory gives the end.
    uint16_t FirstBlock(int job) const;
    uint16_t EndBlock(int job) const;
    uint16_t UsedBlocks() const { return EndBlock(JobCount() - 1); }

    // One block of memory as the head sends it; a block past the recording
    // reads erased (FF).
    std::vector<uint8_t> Block(uint16_t block) const;
    // Record i of a job as stored.
    std::array<uint8_t, kRecordBytes> Record(int job, int record) const;

    // The time the program gives record i of a job, in seconds: the head
    // starts recording its initial delay and a minute after the connection,
    // and takes one record every subsample / 15 s.
    double RecordSeconds(int record) const;

    // The value a channel (its long name, "HURB - Pressure") has in a job
    // at a time in seconds on that clock, in the unit the program decodes
    // it to: gamma-ray counts with gain 1 and offset 0, degrees Celsius,
    // volts, milliamperes, and the pressure in bar absolute before any
    // display unit. Nothing for a channel the string does not have.
    std::optional<double> Value(int job, const std::string& channel, double seconds) const;
    // How far a decoded value may lie from Value: the record's resolution,
    // the head's alternating measurements and the default sliding windows.
    static double Tolerance(const std::string& channel);
    // Every channel Value knows, in string order.
    static std::vector<std::string> Channels();

    // The gauge's calibration file (.cal) that decodes the pressure and the
    // gauge temperature of these records.
    static std::string PressureCalibrationText();
    static std::array<double, 30> PressureCoefficients();

    // Puts the recording into a head: its modules, the registers the
    // connection reads (initial delay, subsample, for either box kind), the
    // job directory and the memory.
    void LoadInto(DalkHeadTool& head, bool dalkCBox) const;

private:
    struct Curves;
    Curves CurvesAt(int job, double jobSeconds) const;
    double JobSeconds(int job) const;

    std::vector<Job> m_jobs;
    uint16_t m_initialDelay;
    uint8_t m_subsample;
};

} // namespace toolsim
