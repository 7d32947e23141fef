#pragma once

#include "online/OnlineAttitude.h"
#include "online/OnlineReport.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

class OnlineContinuousMode;
class OnlineHost;
class VornLiveStream;
class xVORNM;

// The controls and timers of the online session's window.
struct OnlineIds {
    enum Control : int {
        kExitButton = 1,
        kCancelButton = 2,
        kProgressBar = 1000,
        kWellNameEdit = 1264,
        kPos0Button = 1277,
        kPos180Button = 1278,
        kToolSerialText = 1281,
        kTurnOnButton = 1282,
        kPowerUpButton = 1283,
        kViduSerialText = 1284,
        kReadCalibrationButton = 1285,
        kSamplingButton = 1286,
        kLinkStateText = 1287,
        kCalibrationText = 1288,
        kRotorText = 1289,
        kHighSideText = 1290,
        kDeviationText = 1291,
        kStationStatusText = 1292,
        kStationButton = 1293,
        kStartJobButton = 1294,
        kAssemblyCalButton = 1295,
        kStationX3Button = 1296,
        kCmSampleButton = 1297,
        kPowerStateText = 1301,
        kBatteryText = 1302,
        kCurrentText = 1303,
        kExportReportButton = 1304,
        kGrid = 1305,
        kLatitudeText = 1306,
        kInvertedToolCheck = 1307,
        kAccelNoiseText = 1308,
        kGyroNoiseText = 1309,
        kMuleShoeAngleText = 1310,
        kToolFaceText = 1311,
        kMotionIcon = 1312,
        kAzimuthText = 1313,
        kImuCheck = 1314,
        kChangeLatitudeButton = 1315,
        kResetMuleShoeButton = 1316,
        kMuleShoeCheck = 1317,
        kHousingCheck = 1318,
        kLongitudeText = 1319,
        kChangeLongitudeButton = 1320,
        kMovementText = 1324,
        kCmSecondsText = 1325,
        kFrameRateText = 1326,
        kCmTimeText = 1327,
        kPromptText = 1328,
    };

    enum Timer : int {
        kStreamTimer = 3264,
        kStationTimer = 3266,
        kStartupTimer = 3268,
        kJobTimer = 3269,
        kAssemblyTimer = 3271,
        // Once, a second after the axis records were written: the stream again.
        kStreamRestartTimer = 3272,
        // The session's own: one step of the VIDU-M power-up wait or of the
        // calibration read per tick.
        kLinkStepTimer = 3280,
    };

    static constexpr int kStreamPeriodMs = 500;

    // The motion indicator's icons.
    enum Icon : int { kIconSteady = 273, kIconIdle, kIconMoving };
};

// The read-outs of the online session and its progress bar.
struct OnlineTexts {
    std::string m_strToolSerial;
    std::string m_strViduSerial;
    std::string m_strPowerState;
    std::string m_strLinkState;
    std::string m_strCalibration;
    std::string m_strRotor;
    std::string m_strBattery;
    std::string m_strCurrent;
    std::string m_strDeviation;
    std::string m_strHighSide;
    std::string m_strAzimuth;
    std::string m_strToolFace;
    std::string m_strStationStatus;
    std::string m_strLatitude;
    std::string m_strLongitude;
    std::string m_strMuleShoeAngle;
    std::string m_strCmTime;
    std::string m_strPrompt;
    std::string m_strAccelNoise;
    std::string m_strGyroNoise;
    std::string m_strMovement;
    std::string m_strCmSeconds;
    std::string m_strFrameRate;
    // Grid texts of the last station: deviation, azimuth, high-side tool
    // face, tool face, COM, SIG and STA.
    std::array<std::string, 7> m_stationTexts;
    int m_motionIcon = OnlineIds::kIconIdle;
    int m_progressMax = 100;
    int m_progressPos = 0;

    // A station, job or assembly starting: the live texts of the last run go.
    void ClearRunTexts();
};

// What the online session's procedures - the station, continuous mode, the
// job start and the assembly calibration - reach of the session: its tool,
// stream, read-outs, controls and timers. The dialog is one; a test may put
// a procedure over a session of its own.
class OnlineSession : public OnlineIds {
public:
    virtual OnlineHost& Host() = 0;
    virtual VornLiveStream& Stream() = 0;
    virtual xVORNM& VornM() = 0;
    virtual OnlineTexts& Texts() = 0;
    virtual OnlineContinuousMode& ContinuousMode() = 0;
    virtual online_attitude::DisplayOptions Options() const = 0;
    // The session's values read from the tool at opening.
    virtual int InitialDelay() const = 0;
    virtual int ViduSerial() const = 0;
    // The assembly records written into the tool: the session's copy follows.
    virtual void AxisRecordsWritten(const std::array<std::array<uint8_t, 8>, 2>& records) = 0;

    virtual bool Sampling() const = 0;
    // Start SAMPLE / Stop SAMPLE.
    virtual void ToggleSampling() = 0;
    virtual void RotorTurn(bool toPos180) = 0;
    // The tool's command without reply bytes; true when it went through.
    virtual bool SendCommand(uint8_t command) = 0;

    virtual void ArmTimer(int id, int periodMs) = 0;
    virtual void DisarmTimer(int id) = 0;
    virtual void EnableControls(std::initializer_list<int> ids, bool enabled) = 0;
    virtual void SetControlCaption(int control, const std::string& caption) = 0;
    // The members into the window.
    virtual void Refresh() = 0;
    virtual void AppendGridRow(online_report::GridRow row) = 0;

protected:
    ~OnlineSession() = default;
};
