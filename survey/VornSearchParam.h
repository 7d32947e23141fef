#pragma once

#include <string>

// The fields of the search parameters dialog, as it shows and returns them.
struct VornSearchParam {
    float m_minTime = 0.0f;  // s, 0 to 3600
    float m_maxNoise = 0.0f; // deg/hr, 0 to 1000000
    float m_shortNoise = 0.0f;
    std::string m_startText; // the search interval in the table's time display
    std::string m_endText;
    std::string m_startUnit;
    std::string m_endUnit;
    bool m_gyroOnly = false;
    float m_accelMinTime = 0.0f;
    float m_accelMaxNoise = 0.0f; // mG, 0.1 to 10
    bool m_depthOnly = false;
};

// The station search: the interval searched (seconds from the log start)
// and what makes a still run a station.
struct SurveySearchSettings {
    float timeMin = 0.0f;
    float timeMax = 0.0f;
    float stationMinTime = 60.0f;
    float gyroNoiseLimit = 100.0f;
    float runMinTime = 10.0f;
    float motionThreshold = 1.5f;
    float shortNoiseTime = 5.0f;
    float rotorIgnoreTime = 0.0f;
};
