#pragma once

#include "datafiles/LogDocument.h"
#include "kestrin/Kestrin.h"
#include "platform/CTime.h"

#include <cstdint>
#include <string>
#include <vector>

class CTOOLS;
class SurveyHost;

// What the plot shows of each loaded channel (matrix column c + 1).
struct SurveyPlotChannel {
    std::string name;
    std::string unit;
    int decimals = 0;
    bool shown = false;
    uint32_t color = 0;
    // One of the VORN-M temperatures that share a scale.
    bool commonTemp = false;
};

// One loaded gyro survey log: its records decoded into the time view's data
// record, the computation object's sample and attitude tables beside them,
// which that object points at, and what the plot shows of each channel. The
// survey reads the samples through the document's record.
class SurveyLog {
public:
    static constexpr int kChannels = 12;
    // Samples per second of a VORN log.
    static constexpr double kSampleRate = 15.0;
    static constexpr int kFilterFileMissingCode = 551;
    // Matrix columns of the rotor position.
    static constexpr int kVornMRotorColumn = 12;
    static constexpr int kVornCRotorColumn = 11;

    // What a load takes from the survey.
    struct LoadRequest {
        std::string path;
        CTime start;
        bool vornM = false;
        // False for a VORN-C string without its VORN-C: no channel loads.
        bool stringHasTool = false;
        // The VORN-M rotor turns from counts into degrees between these.
        int rotorPosA = 0;
        int rotorPosB = 0;
        // The time view's unit and its seconds per unit.
        int timeFactor = 1;
        std::string viewUnit;
    };
    // Decodes every record from m_recordsOffset on into the document's time
    // record (through edit, the caller's change of the document) and the
    // computation object's samples, and sets up the plot; the document's
    // observers hear of the new log when the caller's change ends.
    // Returns the span of the loaded times, the filter's tail left out.
    TimeWindow Load(SurveyHost& host, LogDocument::Edit& edit, CTOOLS& tools, CKestrin& kestrin,
                    const LoadRequest& request);

    // Where the memory records start in the log.
    uint64_t m_recordsOffset = 0;
    // The computation object's sample and attitude tables.
    std::vector<AGPAR> m_samples;
    std::vector<MATXYZ> m_sampleAttitudes;
    std::vector<SurveyPlotChannel> m_plotChannels;
};
