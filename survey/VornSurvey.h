#pragma once

#include "datafiles/BinFile.h"
#include "kestrin/Kestrin.h"
#include "platform/CTime.h"
#include "survey/ContinuousLas.h"
#include "survey/LogTime.h"
#include "survey/SampleStatistics.h"
#include "survey/StationRuns.h"
#include "survey/SurveyLog.h"
#include "survey/SurveyReportFiles.h"
#include "survey/SurveyTimePick.h"
#include "survey/VornIgnoreIntervals.h"
#include "survey/VornSearchParam.h"
#include "survey/VornStationTable.h"
#include "toolmodel/TOOLS.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct DataFileRecord;
struct PlotState;
class SurveyHost;
class SurveyPrompts;
class OutputFile;
struct RawSensorLine;
struct MultishotReportData;
struct MultishotReportText;
struct RollTestReportData;
struct StationList;
class StationSearch;
struct StationFileContent;
struct StationFileEntry;
class xVORNGyro;

// The two gyro survey tools whose logs the survey processing reads.
enum class VornKind : uint8_t { VornC, VornM };

// Bits of the survey options word (program parameter "Vorn Configuration").
enum VornOptions : uint32_t {
    VORN_OPT_DIP_ANGLES = 0x1, // inclinations shown -90..90
    VORN_OPT_WRAP_ANGLES = 0x2,
    VORN_OPT_ACCEL_CORRECTION = 0x4,
    VORN_OPT_MATCH_NS_STATIONS = 0x8,
    VORN_OPT_COMPLETE_REPORT = 0x10,
    VORN_OPT_RAW_VALUES = 0x20,
    VORN_OPT_ONLY_DIFFERENTIAL = 0x40,
    VORN_OPT_GYRO_STATIONS_ONLY = 0x80,
    VORN_OPT_DEPTH_INTERVALS_ONLY = 0x100,
    VORN_OPT_HER_GTOTAL = 0x400, // VORN-C
    VORN_OPT_CSV_FILE = 0x800,   // VORN-C
    VORN_OPT_AVERAGE_NORM = 0x1000,
};
inline constexpr uint32_t kDefaultVornOptions = 270;

// Why a log's header was refused; the operator sees one message for all.
enum class VornLogError : uint8_t {
    None = 0,
    Unreadable, // the file could not be opened or read
    NotALog,    // the header or the blocks behind it do not make a log of this tool
    NoVornC,    // a VORN-C log whose tool string holds no VORN-C
};

// What a log's header and the blocks behind it give the survey, read and
// checked before anything of the survey changes.
struct VornLogHeader {
    std::array<uint8_t, 6> logStartBytes{}; // hour, minute, second, day, month, year - 2000
    float latitude = 0.0f;
    std::vector<double> calibration;
    uint64_t recordsOffset = 0;
    // VORN-M: the tool information and the axis records.
    VornMToolInfo toolInfo;
    std::array<uint8_t, 8> axisRecordA{};
    std::array<uint8_t, 8> axisRecordB{};
    // VORN-C: the tool string and its timing.
    std::array<uint8_t, 32> moduleMap{};
    uint16_t initialDelay = 0;
    uint8_t subsample = 0;
};
// Reads and checks the log at path as a log of the given tool; None, with
// header filled, or the reason with the codec's text in message.
VornLogError ReadVornLogHeader(const std::string& path, VornKind kind, VornLogHeader& header,
                               std::string& message);

// The summary of a log's header that the survey's window shows.
struct SurveyHeaderTexts {
    std::string headerText;
    std::string sourceFile;
    std::string logDate;
    std::string calDate;
    std::string latitude;
    std::string rotorPos;
};

// The accelerometer filter and the step corrections, as the program
// parameters hold them when the survey sets up.
struct SurveyAccelSettings {
    int filter = 0;
    int corr = 0;
    float threshold = 0.0f;
    float ignoreTime = 0.0f;
    float gyroStepMinCorrection = 0.0f;
    float accelStepMinCorrection = 0.0f;
    float nsAngle = 0.0f;
    float minMoveTime = 0.0f;
};

// The option check boxes, one flag per bit of the options word.
struct SurveyOptionFlags {
    bool wrapAngles = false;
    bool accelCorrection = true;
    bool matchNsStations = true;
    bool completeReport = false;
    bool rawValues = false;
    bool onlyDifferential = false;
    bool gyroStationsOnly = false;
    bool depthIntervalsOnly = false;
    bool herGtotal = false;
    bool csvFile = false;
    bool averageNorm = false;

    // The flags from an options word; the VORN-C only bits only for a
    // VORN-C, the others keep theirs.
    void Unpack(uint32_t options, bool vornC);
    // The options word with every flag's bit as the flag says; bits without
    // a flag (and, for a VORN-M, the VORN-C only bits) stay as they were.
    uint32_t Pack(uint32_t options, bool vornC) const;
};

// The corrections the computation applies to the stations' attitudes.
struct SurveyCorrections {
    double angleOffset = 0.0;
    bool toolFace = false;
    bool applyAxis = true;
    bool applyTf = true;
    double tfCorrection = 0.0;
    // The assembly axis has been taken into the computation object.
    bool axisApplied = false;
};

// The mule-shoe correction in use and the window's view of it.
struct SurveyMuleShoe {
    bool on = false;
    float angle = 0.0f;
    // Which mule-shoe controls the window enables (VORN-M): the check box,
    // and the angle with its label.
    bool checkEnabled = false;
    bool angleEnabled = false;
    std::string angleText;
};

// The rotor references and the gain summaries of the log's calibration.
struct SurveyCalibrationSummary {
    int rotorPosA = 0;
    int rotorPosB = 0;
    float gyroGainAverage = 0.0f;
    float accelGainAverage = 0.0f;
    std::array<float, 2> limits{};
};

// Who made the log: the tool and its modules as the header names them.
struct SurveyToolIds {
    int toolSerial = 0;
    std::string toolSerialText;
    int imuSerial = 0;
    std::string gyroSerial;
    bool hasVornC = false;
};

// Why the last header was refused, and the codec's text for it.
struct VornLogRefusal {
    VornLogError error = VornLogError::None;
    std::string message;
};

// One gyro survey log and its processing state: the twin processing dialogs
// of the VORN-C and the VORN-M written once, with the tool kind choosing
// where the two differ. The object owns the log's tool string (the VORN tool
// object in it carries the computation object the survey computes with),
// reads the log's header, decodes its samples into the time view's data
// record and the computation object's sample table, and holds the survey
// settings. Its window, when shown, only reads and writes these members.
//
// The object embeds tool objects with their computation objects (several
// MB): create it on the heap.
class VornSurvey {
public:
    static constexpr int kChannels = SurveyLog::kChannels;
    static constexpr int kMaxStations = 1000;
    static constexpr int kRotorBins = 1024;
    // Serial of the VIDU-M that the tool information leaves unset.
    static constexpr int kUnsetImuSerial = 242001;
    // How long a stored mule-shoe angle stays good: 7 days and 2 hours.
    static constexpr int64_t kMuleShoeLifetime = 612000;
    static constexpr double kSampleRate = SurveyLog::kSampleRate;
    static constexpr int kFilterFileMissingCode = SurveyLog::kFilterFileMissingCode;

    VornSurvey(VornKind kind, SurveyHost& host);
    VornSurvey(const VornSurvey&) = delete;
    VornSurvey& operator=(const VornSurvey&) = delete;

    VornKind Kind() const { return m_kind; }
    bool IsVornM() const { return m_kind == VornKind::VornM; }

    // --- The log (the path in m_strBinPath) ---
    // 0 when the file is a log of this tool, 1 otherwise (the reason in
    // m_headerRefusal.error); a refused file changes nothing.
    int ReadBinHeader();
    // Takes an accepted header into the tool objects the container holds
    // (ReadBinHeader makes them afresh first); 0, or 1 for a VORN-C string
    // the container finds no VORN-C in.
    int ApplyHeader(const VornLogHeader& header);
    // The time units from the display units, then the log loaded (see
    // SurveyLog::Load) and the search interval set to its times. Needs an
    // accepted header.
    void LoadBinSamples();
    // The header summary texts.
    void ShowHeaderInfo();

    // The tool object of this kind in the log's tool string, and its
    // computation object.
    xVORNGyro& Tool();
    CKestrin& Kestrin();
    const CKestrin& Kestrin() const;

    // --- Station lists and the multishot survey report ---
    // Save Intervals: the station table as a station list file.
    void OnSaveIntervals();
    // A station list's text into a started file, which is then stored under
    // its name. False (554 posted, nothing left) when it could not be written
    // whole.
    bool WriteStationList(OutputFile& file, std::string_view text);
    // The station table as the station list writes it, and the list file's
    // text (empty for a VORN-C survey without a VORN-C module).
    StationList GatherStationList() const;
    std::string StationListFileText() const;
    // Load Intervals/Depths: a station list, the station block of a report
    // or LAS file, or a depth list, chosen by the operator.
    void OnLoadIntervals();
    // The same for a file already chosen.
    void LoadStationFile(const std::string& path);
    // A station file's entries into the table from row rows - 2 on, where
    // its empty pair began before the caller added their rows.
    void LoadStationEntries(const StationFileContent& content, int rows);
    // An entry's quality flag on its station's B row, with its colour; a
    // reference station also takes the entry's reference azimuth.
    void LoadStationFlag(int row, const StationFileEntry& e);
    // The load's file dialog has closed, whatever its outcome: the window
    // keeps the station table disabled for one more second (timer 123).
    std::function<void()> m_stationDialogClosed;
    // MULTISHOT SURVEY: every station of the table computed into the
    // multishot survey report, which is then printed and shown.
    void OnMultishotSurvey();
    // The raw sensor body: one row per timed row of every station.
    std::vector<RawSensorLine> RawSensorRows();
    // Every station of the report computed, with the header and the body the
    // options ask for. May ask the operator to choose an ambiguous azimuth
    // and warns of stations left out for want of a depth.
    MultishotReportData GatherMultishotReport();
    // The report's text into a started file, with the station definitions
    // (not for the Basic user) and the verification line between its pieces,
    // then stored and certified. False (554 posted, nothing left) when any
    // of it failed.
    bool WriteMultishotReport(OutputFile& file, const MultishotReportText& text);

    // --- Settings ---
    // The dialog's set-up without the window: flags, mule shoe, settings
    // from the program parameters, options, rotor references (VORN-C).
    bool OnInitDialog();
    bool OnInitDialog(const CTime& now);
    // Mule shoe from the application's stored values: restored for the same
    // VORN-M within kMuleShoeLifetime seconds after the day it was stored.
    void RestoreMuleShoe(const CTime& now);

    // The option flags from m_options, and 0x4 / 0x8 into the computation
    // object.
    void UnpackOptions();
    // m_options with every check box's bit as its flag says.
    uint32_t PackOptions() const;
    // A check box changed: its flag and bit, parameter 11 saved, 0x4 / 0x8
    // into the computation object.
    void SetOption(VornOptions bit, bool on);

    // VORN-C: Pos A and Pos B from the rotor column of the loaded samples.
    void EstimateRotorReferences();
    // The rotor column of the plot turned from counts into degrees, Pos A
    // reading 0 and Pos B 180.
    void RescaleRotorColumn();

    // --- Noise intervals (VORN-C) ---
    bool IsOutsideNoiseIntervals(float time) const;

    // --- Sample statistics over the loaded log (VORN-C leaves the noise
    // intervals out) ---
    double ChannelMean(int column, double t0, double t1) const;
    double ChannelStdDev(int column, double t0, double t1, double mean) const;
    double ChannelNoise(int column, double t0, double t1) const;
    // The rows the statistics leave out: the noise intervals (none for the VORN-M).
    std::span<const NoiseInterval> StatisticsNoise() const;
    float GetSampleValue(int row, int column) const;
    const float* FindSampleIndex(float time, int* index) const;

    // --- Times of the station table ---
    StationTimeForm TimeForm() const;
    LogTimeStamp SecondsToLogTime(float seconds) const;
    float LogTimeToSeconds(LogTimeStamp stamp) const;

    SurveyHost& Host() { return m_host; }
    const SurveyHost& Host() const { return m_host; }
    // Matrix column of the rotor angle.
    int RotorColumn() const;

    // --- Depth data of the depth view ---
    // Estimates the depth recorder's clock offset and, when the operator (or
    // the Basic user's road) accepts it, shifts the depth record by it.
    void SyncDepthData();
    // Mean recorded depth over recorder times [t0, t1]; 0 when no row lies
    // in it. A VORN-M sparse record gives the most frequent depth instead.
    float DepthMean(double t0, double t1) const;
    void UpdateStationDepth(int row);
    void UpdateAllStationDepths();
    void GetDepthWindow();
    bool IsInDepthWindow(double t) const;

    // The depth-time offset estimate of the data collection (seconds) with
    // its match score; unset, the synchronisation does nothing.
    std::function<float(CKestrin& kestrin, float* score)> m_estimateDepthTimeOffset;
    // The window's close, for the refusals that end the survey.
    std::function<void()> m_closeDialog;
    // The logging passes' window, recorder seconds.
    std::array<float, 2> m_depthWindow{};

    // --- Station table editing ---
    // A double click on the station number column: the plots zoomed on the
    // station.
    void ZoomToStation(int mouseRow, int mouseColumn);

    using TimePick = SurveyTimePick;
    // The picked time into the target cell, with the end found, the
    // interval moved to its rotor position's row and the station
    // recomputed; while the noise-interval dialog is open, the pick is its.
    // The caller closes the picker and enables the commands.
    void OnTimeSelected(const TimePick& pick);
    // False for a cell that takes no time, and for a pick into the empty pair
    // when the table is full (the warning posted).
    bool CanTakeTimePick(int r, int c);
    // The time into its cell, held inside the log and on its side of the
    // row's other end; a start without an end also gets the end of its
    // steady interval when that is long enough.
    void WritePickedTime(float t, int r, int c);
    // After a start or an end: the interval moved to the row of the rotor
    // position it was measured at, and its station updated there.
    void UpdatePickedInterval(int r);
    // The interval of row r into sameStationRow, or, when that row holds one,
    // into nextStationRow of a pair added right after r's; the row it is in.
    int MoveIntervalToRow(int r, int sameStationRow, int nextStationRow);

    // --- Station search ---
    // Find Stations: the search, the refinement, every station recomputed.
    void OnFindStations();
    // The search over the loaded log with the current settings, filling the
    // station table.
    StationSearch MakeStationSearch();

    // --- Search parameters ---
    VornSearchParam FillSearchParameters() const;
    // The dialog's OK: settings taken, limits derived, parameters saved.
    void ApplySearchParameters(const VornSearchParam& fields);
    // Runs the dialog (true on OK) between the two.
    void OnSearchParameters(const std::function<bool(VornSearchParam&)>& runDialog);

    // --- Noise intervals ---
    // Opens the noise-interval dialog over a copy of the list.
    void OnNoiseIntervals();
    // The dialog's Done: its list back, intervals trimmed, stations
    // recomputed.
    void OnIgnoreIntervalsDone();

    // --- Station computation ---
    // The station input of the interval [t0, t1] (seconds from the log
    // start): calibrated means, rate noise, temperatures, the rotor angle
    // and the times; the gyro offsets (deg/h) are taken off the rates.
    ESTACIONin BuildStationInput(double t0, double t1, double offX, double offY, double offZ) const;
    // The gyro bias of the complete station whose A row is `row` into
    // out[0..2] (out[3..5] zero), from the fine search. Always 0.
    int ProcessStation(int row, std::array<double, 6>& out);
    // The gyro bias of the complete station nearest in time to the interval
    // of `row`, into out; the time distance, or 0 (out untouched) when the
    // table has no complete station.
    float ProcessNearestStation(int row, std::array<double, 6>& out);
    // The module-to-housing axis estimated from every complete station.
    void ProcessDifferentialStations();
    // The assembly axis as the settings ask: kept when the log supplied it,
    // else identity frames, estimated from the stations when asked.
    void ApplyAssemblyAxis();
    // The result cells (DEVI, HAZI, QUAL) of the station whose A row is
    // `row`; asks the operator to choose between two comparable azimuths.
    void DisambiguateAzimuths(int row);
    // Marks the station of `row` as REF with the azimuth the operator
    // enters (force 1), or takes the mark off (force 0). Always 0.
    int AskReferenceAzimuth(int row, int force);

    // --- Checks after loading ---
    // Compares each complete station's rotor turn with what the Z gyro
    // measured; true when a turn-device error was shown.
    bool CheckTurnDevice();
    // Warns when the stations infer a latitude other than the log's.
    void CheckLatitude();
    // Asks the azimuth of the stations shallower than 15 and marks them REF.
    void AskInitialAzimuth();

    // --- Settings commands ---
    void OnChangeLatitude();
    void OnChangeCalibration();
    void OnOverwriteRotorPos();
    void OnToolFace();
    void OnMuleShoe();
    void OnKillFocusMuleShoeAngle();
    void OnKillFocusMuleShoeAngle(const CTime& now);

    // --- Report files ---
    // Chooses a report's path from the well and log names (a save dialog
    // unless the user is Basic) and starts the text file, which takes that
    // name only once whole; null when the operator cancels or the file cannot
    // be created (554 posted with the path). The path is kept in
    // m_report.path. filter: "Description (*.ext)|*.ext||".
    std::unique_ptr<OutputFile> OpenReportFile(const std::string& filter, const std::string& suffix);
    // The station definitions block ("#" lines: each station's times,
    // depth in metres, steady limit and flag) as the reports carry it, and
    // written at the writer's position.
    std::string StationDefinitionsText() const;
    void WriteStationDefinitions(OutputFile& file);
    // The verification placeholder line at the writer's position; its
    // position is kept for FinalizeReportFile.
    void WriteVerificationPlaceholder(OutputFile& file);
    // Stores a finished report under its name and completes its
    // verification code. False when any of it failed: then 554 is posted
    // with the path, no new file is left and an earlier one stays whole.
    bool FinalizeReportFile(OutputFile& file);
    // The same for a file without a verification code.
    bool StoreReportFile(OutputFile& file);
    // Gives up a report that could not be stored and posts 554; false.
    bool ReportNotStored(OutputFile& file);
    // A report stored under its name: its folder is where the next report
    // is proposed. True.
    bool ReportStored();
    void OpenInNotepad(const std::string& path);
    // The report printed to a PDF beside it and shown.
    void ShowSurveyReport(const std::string& textPath, const std::string& documentName);

    // --- Roll test ---
    void OnRollTest();
    // The eight positions measured and the roll test computed into data;
    // false, with the warning posted, when the table or its positions do not
    // make a roll test.
    bool GatherRollTest(RollTestReportData& data);

    // The operator's questions (the host's).
    SurveyPrompts& Prompts();

    // --- Members ---
    std::string m_strBinPath;
    CTOOLS m_tools;
    uint32_t m_options = kDefaultVornOptions;
    SurveyClock m_time;
    SurveyCalibrationSummary m_cal;
    SurveySearchSettings m_search;
    SurveyAccelSettings m_accel;
    SurveyOptionFlags m_opt;
    SurveyCorrections m_corr;
    bool m_bTimeFormatCheck = false;
    SurveyMuleShoe m_muleShoe;
    SurveyToolIds m_ids;

    int m_bActive = 0;
    bool m_noiseDialogOpen = false;
    bool m_listLoaded = false;
    bool m_bReferentialAnalysis = false;
    int m_selectedRow = 0;
    SurveyReportState m_report;

    // Header texts.
    SurveyHeaderTexts m_headerTexts;
    std::string m_strWellName;

    std::vector<NoiseInterval> m_noiseIntervals;

    VornStationTable m_table{*this};
    CVornIgnoreIntervals m_noiseDialog{*this};

    // Why the last header was refused.
    VornLogRefusal m_headerRefusal;

private:
    void SetGainSummaries(bool calibrated);

    VornKind m_kind;
    SurveyHost& m_host;
    // The loaded log's samples and the tables the computation object
    // points at.
    SurveyLog m_log;

public:
    // --- Continuous mode ---
    // CONTINUOUS MODE: the stations become the library's stops, the library
    // integrates the movements between them, and the result is written as
    // the continuous-mode LAS file.
    void OnContinuousMode();
    // The stop table from the station table: 1 when the stops were added, 0
    // when the computation must not run (a message was posted).
    int PrepareContinuousStops();
    // The continuous-mode LAS file with its movement report; sets
    // m_continuous.lasPath once the file is open and m_continuous.lasWritten
    // once it is complete.
    void WriteContinuousLas();
    // What the continuous-mode file shows of the survey, from the library's
    // results and the settings.
    continuouslas::LasContent GatherContinuousLas();
    // One sample's time, temperature and corrected attitude.
    continuouslas::LasSample LasSampleAt(int sample) const;
    continuouslas::DataLineSettings LasDataLineSettings() const;
    // Every sample's data line into the file in pieces (none without a
    // reference stop); the unwrapping starts afresh.
    void WriteLasDataLines(OutputFile& file, const continuouslas::LasContent& content);
    // A time as the continuous-mode file writes it.
    std::string FormatSurveyTime(float seconds) const;
    // The window's commands off while the library computes and the file is
    // written, and on again.
    std::function<void()> m_disableCommands;
    std::function<void()> m_enableCommands;
    SurveyContinuousState m_continuous;
};

// The attitude with its azimuth set to `azimuth` (degrees) and its angles
// brought back into their normal ranges.
POS_PARAM ForceAzimuth(float azimuth, POS_PARAM p);
