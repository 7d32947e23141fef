/*
 * Takes a survey from a binary log to a session ready for work, for the two tool kinds VORN-M and
 * VORN-C. A codec-checked header is read into a plain struct, then pushed into the tool objects,
 * whose Kestrin does the computing; the samples go to the host's document, and the program's
 * stored parameters become search limits and options. The steps build on each other:
 * ReadBinHeader, then LoadBinSamples, then OnInitDialog, which divides by the header's gains and,
 * for a VORN-C, works on the loaded rotor readings. Most methods branch on the kind, because the
 * two logs keep their calibration, serials and rotor references differently.
 */
#include "survey/VornSurvey.h"

#include "datafiles/AutoSynch.h"
#include "datafiles/BinFile.h"
#include "datafiles/DataFileRecord.h"
#include "datafiles/DecodePass.h"
#include "datafiles/LogDocument.h"
#include "datafiles/PlotState.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/ProposedPath.h"
#include "platform/Utilities.h"
#include "res/StringIds.h"
#include "survey/SurveyHost.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/UnitTables.h"
#include "toolmodel/xTOOL.h"
#include "toolmodel/xVORNC.h"
#include "toolmodel/xVORNM.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Parameter numbers the survey reads and writes.
enum : int {
    // These numbers are the keys of the program's stored parameters, so renumbering one makes the
    // survey read and overwrite a different setting. Number 11 holds the whole options word that
    // SetOption saves.
    kParamVornConfiguration = 11,
    kParamMinIntervalTime = 13,
    kParamMaxNoiseAllowed = 14,
    kParamAcelMinIntervalTime = 15,
    kParamAcelMaxNoiseAllowed = 16,
    kParamAcelFilter = 20,
    kParamAcelCorr = 21,
    kParamAcelThres = 22,
    kParamAcelIgnoreTime = 23,
    kParamRotorIgnoreTime = 24,
    kParamGyroStepMinCorrection = 25,
    kParamAcelStepMinCorrection = 26,
    kParamNsAngle = 28,
    kParamAcelMinMoveTime = 29,
};

} // namespace

// ---------------------------------------------------------------------------

VornSurvey::VornSurvey(VornKind kind, SurveyHost& host)
    : m_tools(host.Messages()), m_kind(kind), m_host(host) {
    // The tools must exist before any call of Tool or Kestrin, which dereference them unchecked.
    m_tools.CreateTools();
    // The depth record is placed on the log's clock by the same motion
    // correlation the collection window's Auto Synch uses.
    m_estimateDepthTimeOffset = [this](CKestrin& kestrin, float* score) {
        // The document's records are fetched at each call, so the estimate works on the log loaded
        // at that moment and not on the one present at construction.
        return EstimateDepthTimeOffset(kestrin, m_host.Document().Time().record,
                                       m_host.Document().DepthRecord(), m_host.Document().Depth().depthTrack,
                                       score);
    };
    // Both hooks hold this survey's address, so the survey must stay where it is for as long as
    // the table can call them.
    m_table.m_disambiguateAzimuths = [this](int row) { DisambiguateAzimuths(row); };
    m_table.m_applyAssemblyAxis = [this] { ApplyAssemblyAxis(); };
}

// The reference belongs to the current log: ReadBinHeader makes the tool objects anew, so fetch it
// again afterwards instead of keeping it.
xVORNGyro& VornSurvey::Tool() {
    if (IsVornM())
        return *m_tools.m_vornM;
    return *m_tools.m_vornC;
}

CKestrin& VornSurvey::Kestrin() {
    return Tool().m_kestrin;
}

// Picks the tool itself because Tool is not const and can't be called from here.
const CKestrin& VornSurvey::Kestrin() const {
    if (IsVornM())
        return m_tools.m_vornM->m_kestrin;
    return m_tools.m_vornC->m_kestrin;
}

namespace {

// Stores the text and hands the code back, so that a reader can refuse in a single return
// statement.
VornLogError Refuse(std::string& message, VornLogError error, std::string text) {
    message = std::move(text);
    return error;
}

// A file that can't be read keeps its own code; every other failure to open counts as not being a
// log. On success the message is left alone.
VornLogError OpenLog(BinFileReader& reader, const std::string& path, std::string& message) {
    const BinFileResult r = reader.Open(path);
    if (r.Ok())
        return VornLogError::None;
    return Refuse(message,
                  r.error == BinFileError::Unreadable ? VornLogError::Unreadable : VornLogError::NotALog,
                  r.message);
}

// May leave the output partly filled when it refuses, so it is meant to be given a scratch header,
// as ReadVornLogHeader does.
VornLogError ReadVornMLog(const std::string& path, VornLogHeader& out, std::string& message) {
    BinFileReader reader;
    if (const VornLogError e = OpenLog(reader, path, message); e != VornLogError::None)
        return e;
    if (!reader.Header().IsVornM())
        return Refuse(message, VornLogError::NotALog, "Binary file: not a VORN-M log.");
    // The codec refuses an information block above 320 bytes, a block or a
    // calibration count that runs past its item or the file, and a stream
    // without its calibration and end.
    VornMLayout layout;
    BinFileResult r = reader.ReadVornMLayout(layout);
    if (!r.Ok())
        return Refuse(message, VornLogError::NotALog, r.message);
    // A short information block reads its missing fields as 0.
    std::array<uint8_t, binfile::kMaxInfoPayload> info{};
    // The shorter of the two sizes bounds the copy: a 60-byte block fills bytes 0 to 59 and the
    // rest keep the 0 they were initialised with.
    std::copy_n(layout.info.payload.begin(), std::min(layout.info.payload.size(), info.size()), info.begin());
    r = DecodeVornMToolInfo(info, out.toolInfo);
    if (!r.Ok())
        return Refuse(message, VornLogError::NotALog, r.message);
    const VornMHeaderFields& v = reader.Header().vornM;
    const BinTime& t = v.connectionTime;
    // The order is hour, minute, second, day, month, two-digit year. ShowHeaderInfo indexes the
    // bytes by this order, and both log kinds must fill them alike.
    out.logStartBytes = {t.hour, t.minute, t.second, t.day, t.month, t.year};
    out.latitude = v.latitude;
    out.axisRecordA = v.axisRecordA;
    out.axisRecordB = v.axisRecordB;
    out.calibration.assign(layout.calibrationValues.begin(), layout.calibrationValues.end());
    out.recordsOffset = layout.samplesOffset;
    return VornLogError::None;
}

VornLogError ReadVornCLog(const std::string& path, VornLogHeader& out, std::string& message) {
    BinFileReader reader;
    if (const VornLogError e = OpenLog(reader, path, message); e != VornLogError::None)
        return e;
    const BinFileHeader& header = reader.Header();
    if (header.IsVornM())
        return Refuse(message, VornLogError::NotALog, "Binary file: a VORN-M log, not a tool string's.");
    const DalkHeaderFields& d = header.dalk;
    // The codec refuses a table count that does not fit the table region
    // (a negative count among them) and a region past the end of the file.
    const BinFileResult r = reader.ReadGyroBlock(out.calibration);
    if (!r.Ok())
        return Refuse(message, VornLogError::NotALog, r.message);
    // The stored module map is checked here, before anything of the survey changes; ApplyHeader
    // checks once more against the tool string built from it.
    const ModuleMapReading map = ReadModuleMap(d.moduleMap);
    if (std::find(map.types.begin(), map.types.end(), TOOL_VORNC) == map.types.end())
        return Refuse(message, VornLogError::NoVornC, "Binary file: the tool string holds no VORN-C.");
    const BinTime& t = d.connectionTime;
    out.logStartBytes = {t.hour, t.minute, t.second, t.day, t.month, t.year};
    // A byte of 0xFF is no valid part of a date or time, so each one becomes 1. Six of them give
    // 01:01:01 on 01/01/2001, which is still a date that can be built.
    for (uint8_t& b : out.logStartBytes)
        if (b == 0xFF)
            b = 1;
    out.latitude = d.latitude;
    out.moduleMap = d.moduleMap;
    out.initialDelay = d.jobInitialDelay;
    out.subsample = d.subsample;
    out.recordsOffset = header.BodyOffset();
    return VornLogError::None;
}

} // namespace

// Reads into a local header and moves it out on success, so a refused file leaves the caller's
// header as it was. The message is cleared first and is therefore empty when the result is None.
VornLogError ReadVornLogHeader(const std::string& path, VornKind kind, VornLogHeader& header,
                               std::string& message) {
    VornLogHeader read;
    message.clear();
    const VornLogError e =
        kind == VornKind::VornM ? ReadVornMLog(path, read, message) : ReadVornCLog(path, read, message);
    if (e == VornLogError::None)
        header = std::move(read);
    return e;
}

// Returns 0 on success and 1 on refusal, with the reason in m_headerRefusal. A refusal while
// reading comes before the tools are replaced, so they stay as they were; one from ApplyHeader
// comes after the tools and the log start have changed.
int VornSurvey::ReadBinHeader() {
    VornLogHeader header;
    m_headerRefusal.error = ReadVornLogHeader(m_strBinPath, m_kind, header, m_headerRefusal.message);
    if (m_headerRefusal.error != VornLogError::None)
        return 1;
    // Fresh tool objects: the library's azimuth state lasts as long as the log.
    m_tools.CreateTools();
    return ApplyHeader(header);
}

// Derives the noise limits and mean gains that OnInitDialog scales its thresholds by. A calibrated
// call must follow LoadCalibrationBlock, since it reads the tool's axis parameters and gains;
// without a calibration, fixed nonzero values keep those divisions valid.
void VornSurvey::SetGainSummaries(bool calibrated) {
    if (!calibrated) {
        m_cal.limits = {0.25f, 0.25f};
        m_cal.gyroGainAverage = 43.2f;
        m_cal.accelGainAverage = 1.0f;
        return;
    }
    // The calibration's gyro noise limits are its last two axis parameters.
    double limitX = 0.0, limitY = 0.0;
    // The pair sits one place later in the VORN-C's axis parameters than in the VORN-M's: 3 and 4
    // against 2 and 3.
    if (IsVornM()) {
        limitX = m_tools.m_vornM->m_axisAngles[2];
        limitY = m_tools.m_vornM->m_axisAngles[3];
    } else {
        limitX = m_tools.m_vornC->m_axisAngles[3];
        limitY = m_tools.m_vornC->m_axisAngles[4];
    }
    // The parameter acts as a percentage of 0.25: 100 gives 0.25, the same limit as without a
    // calibration, and 80 gives 0.2.
    m_cal.limits = {float(limitX / 100.0 * 0.25), float(limitY / 100.0 * 0.25)};
    CKestrin& k = Kestrin();
    // These two calls come first because the means read below are their results.
    k.GetAverage_Gyro_Gain();
    k.GetAverage_Acel_Gain();
    // Absolute values keep axes of opposite sign from cancelling: gains of 43 and -43 average to
    // 43, not 0.
    m_cal.gyroGainAverage = float((std::fabs(k.m_meanGyroGain.x) + std::fabs(k.m_meanGyroGain.y)) * 0.5);
    // The mean of three axes times 1000, so gains of 0.001 on each axis give 1.0, the value used
    // without a calibration.
    m_cal.accelGainAverage = float(
        (std::fabs(k.m_meanAcelGain.x) + std::fabs(k.m_meanAcelGain.y) + std::fabs(k.m_meanAcelGain.z)) *
        1000.0 / 3.0);
}

// Spreads a header over the clock, the log, the tools and the serials, and returns 0, or 1 when
// the string built for a VORN-C log lacks that tool. The log start and records offset set here are
// what LoadBinSamples later reads by.
int VornSurvey::ApplyHeader(const VornLogHeader& h) {
    m_time.SetLogStart(h.logStartBytes);
    m_log.m_recordsOffset = h.recordsOffset;
    if (IsVornM()) {
        m_tools.SetVornMString();
        xVORNM& tool = *m_tools.m_vornM;
        tool.m_kestrin.SetLatitud(h.latitude);
        tool.m_kestrin.SetLongitud(m_host.Context().m_longitude);
        const EEAxis axis = tool.DecodeAxisRecord(h.axisRecordA);
        const VornMToolInfo& info = h.toolInfo;
        m_tools.m_jobInitialDelay = info.initialDelay;
        // The VORN-M reader fills no subsample, so it is fixed at 1 here.
        m_tools.m_subsample = 1;
        m_ids.toolSerial = info.vornMSerial;
        m_cal.rotorPosA = info.rotorReferenceA;
        m_cal.rotorPosB = info.rotorReferenceB;
        m_ids.imuSerial = info.viduSerial;
        // Bytes 59-60 of the block: the tool-face correction in hundredths
        // of a degree.
        m_corr.tfCorrection = info.temperature;

        tool.m_calBlock = h.calibration;
        // A VORN-M log may come without calibration values; loading is then skipped and the fixed
        // gains apply. The VORN-C branch loads its block unconditionally.
        const bool calibrated = !tool.m_calBlock.empty();
        if (calibrated)
            tool.LoadCalibrationBlock();
        SetGainSummaries(calibrated);

        // The information block's serial comes first and the computation object's is the fallback.
        // This has to be settled before the axis record is compared with it below.
        if (m_ids.imuSerial == kUnsetImuSerial)
            m_ids.imuSerial = tool.m_kestrin.m_imuSerial;
        m_ids.toolSerialText = numbers::Format("%03d", m_ids.toolSerial);
        m_ids.gyroSerial = numbers::Format("%i", m_ids.imuSerial);
        m_corr.axisApplied = false;
        // The axis angles belong to one sensor, so they are applied when the record's id matches
        // its serial, or when the serial is still unset after the fallback. Otherwise axisApplied
        // stays false and the housing angles are not set.
        if (m_ids.imuSerial == axis.id || m_ids.imuSerial == kUnsetImuSerial) {
            tool.m_kestrin.SetIMU2HOUSING(axis.ang1, axis.ang2);
            m_corr.axisApplied = true;
        }
        return 0;
    }

    m_tools.SetToolStringFromStoredMap(h.moduleMap);
    m_tools.m_jobInitialDelay = h.initialDelay;
    m_tools.m_subsample = h.subsample;
    // Entries past m_stringToolCount are not part of the string, so the search stops there. The
    // comparison is by address: it asks whether this very VORN-C object was placed in the string.
    const auto end = m_tools.m_stringTools.begin() + m_tools.m_stringToolCount;
    m_ids.hasVornC =
        std::find(m_tools.m_stringTools.begin(), end, static_cast<xTOOL*>(m_tools.m_vornC)) != end;
    if (!m_ids.hasVornC) {
        m_headerRefusal.error = VornLogError::NoVornC;
        m_headerRefusal.message = "Binary file: the tool string holds no VORN-C.";
        return 1;
    }
    xVORNC& tool = *m_tools.m_vornC;
    tool.m_calBlock = h.calibration;
    tool.LoadCalibrationBlock();
    tool.m_kestrin.SetLatitud(h.latitude);
    SetGainSummaries(true);
    return 0;
}

// Needs the log start, the offset and the tool string from ApplyHeader. For a VORN-M the rotor
// references are already known from its header; for a VORN-C they are estimated from the loaded
// readings later, in OnInitDialog.
void VornSurvey::LoadBinSamples() {
    const DisplayUnits& units = m_host.Units();
    SurveyLog::LoadRequest request;
    request.path = m_strBinPath;
    request.start = m_time.logStart;
    request.vornM = IsVornM();
    request.stringHasTool = IsVornM() || m_ids.hasVornC;
    request.rotorPosA = m_cal.rotorPosA;
    request.rotorPosB = m_cal.rotorPosB;
    request.timeFactor = int(units.time.factor);
    request.viewUnit = units.time.word;
    // The observers hear of the new time data once they are whole.
    LogDocument::Edit edit(m_host.Document(), LogChange::TimeRows);
    const TimeWindow span = m_log.Load(m_host, edit, m_tools, Kestrin(), request);
    // The search window starts out as the whole time span of the loaded log.
    m_search.timeMin = span.start;
    m_search.timeMax = span.end;
    m_host.Document().SurveyLogLoaded(m_strBinPath, m_time.logStart.GetTime(), span);
}

void VornSurvey::ShowHeaderInfo() {
    const auto& b = m_time.logStartBytes;
    m_headerTexts.sourceFile = proposedpath::FileNameOf(m_strBinPath);
    m_headerTexts.headerText = "Source File: " + m_headerTexts.sourceFile + "\n";
    // The year byte holds two digits, so 24 prints as 2024.
    m_headerTexts.headerText += numbers::Format("Log Date:  %02d:%02d:%02d  %02d/%02d/20%02d  \n", b[0], b[1],
                                                b[2], b[3], b[4], b[5]);
    m_headerTexts.logDate =
        numbers::Format("%02d:%02d:%02d  %02d/%02d/20%02d", b[0], b[1], b[2], b[3], b[4], b[5]);
    // Without a VORN-C in the string there is no tool to describe, so the text ends after the file
    // name and date.
    if (!IsVornM() && !m_ids.hasVornC)
        return;
    xVORNGyro& tool = Tool();
    if (tool.m_serialNumber > 0) {
        m_headerTexts.headerText += numbers::Format("Gyroscope SN: %i \n", tool.m_serialNumber);
        // A VORN-M keeps the sensor serial that ApplyHeader put here.
        if (!IsVornM())
            m_ids.gyroSerial = numbers::Format("%i", tool.m_serialNumber);
    }
    if (!tool.m_calibrationDateText.empty()) {
        m_headerTexts.headerText +=
            numbers::Format("Calibration Date: %s \n", tool.m_calibrationDateText.c_str());
        m_headerTexts.calDate = tool.m_calibrationDateText;
    }
    const double latitude = tool.m_kestrin.GetLatitud();
    m_headerTexts.headerText += numbers::Format("Well Latitude: %0.4f degrees\n", latitude);
    m_headerTexts.latitude = numbers::Format("%0.4f degrees", latitude);
}

// ---------------------------------------------------------------------------

bool VornSurvey::OnInitDialog() {
    return OnInitDialog(CTime::GetCurrentTime());
}

// Resets the session and turns stored parameters into working limits. It needs the gains and
// serials of ReadBinHeader, and for a VORN-C freshly loaded samples, because the rotor column is
// converted in place. The time is passed in so that the mule shoe's age is measured against the
// caller's clock.
bool VornSurvey::OnInitDialog(const CTime& now) {
    m_corr.applyTf = true;
    m_corr.applyAxis = true;
    m_bActive = 1;
    m_bTimeFormatCheck = false;
    m_continuous.lasWritten = 0;
    m_selectedRow = 0;
    m_noiseIntervals.clear();
    m_corr.toolFace = false;
    m_noiseDialogOpen = false;
    if (IsVornM())
        RestoreMuleShoe(now);

    ProgramContext& ctx = m_host.Context();
    m_search.stationMinTime = float(ctx.ParameterReal(kParamMinIntervalTime));
    // The stored limit is divided by the mean gyro gain and multiplied by 1000: with a gain of
    // 43.2, a parameter of 0.0432 gives a limit of 1.0.
    m_search.gyroNoiseLimit =
        float(ctx.ParameterReal(kParamMaxNoiseAllowed)) / m_cal.gyroGainAverage * 1000.0f;
    m_search.runMinTime = float(ctx.ParameterReal(kParamAcelMinIntervalTime));
    m_search.motionThreshold = float(ctx.ParameterReal(kParamAcelMaxNoiseAllowed)) / m_cal.accelGainAverage;
    // The parameter is rewritten with the bound, not with bound x gain.
    if (m_search.motionThreshold < 0.5f) {
        // The bounds 0.5 and 10 apply to the quotient, not to the parameter: with a gain of 2.0, a
        // parameter of 0.8 gives 0.4 and is raised to 0.5.
        m_search.motionThreshold = 0.5f;
        ctx.SaveParameterReal(kParamAcelMaxNoiseAllowed, 0.5);
    } else if (m_search.motionThreshold > 10.0f) {
        m_search.motionThreshold = 10.0f;
        ctx.SaveParameterReal(kParamAcelMaxNoiseAllowed, 10.0);
    }

    m_accel.filter = ctx.ParameterInt(kParamAcelFilter);
    m_accel.corr = ctx.ParameterInt(kParamAcelCorr);
    m_accel.threshold = float(ctx.ParameterReal(kParamAcelThres));
    m_accel.ignoreTime = float(ctx.ParameterReal(kParamAcelIgnoreTime));
    m_search.rotorIgnoreTime = float(ctx.ParameterReal(kParamRotorIgnoreTime));
    m_accel.gyroStepMinCorrection = float(ctx.ParameterReal(kParamGyroStepMinCorrection));
    m_accel.accelStepMinCorrection = float(ctx.ParameterReal(kParamAcelStepMinCorrection));
    m_accel.nsAngle = float(ctx.ParameterReal(kParamNsAngle));
    m_accel.minMoveTime = float(ctx.ParameterReal(kParamAcelMinMoveTime));
    if (IsVornM()) {
        CKestrin& k = Kestrin();
        k.m_acelFilterSamples = m_accel.filter;
        k.m_acelCorrSamples = m_accel.corr;
        k.m_acelStepMinCorrection = double(m_accel.accelStepMinCorrection);
    }

    UnpackOptions();
    if (!IsVornM() && m_ids.hasVornC) {
        // The estimate must run before the rescaling: it counts readings by their raw value, and
        // afterwards the column holds degrees.
        EstimateRotorReferences();
        RescaleRotorColumn();
        // The computation object's rotor angles, counts until now.
        CKestrin& k = Kestrin();
        // The computation object and the document hold their own sample counts; the smaller one
        // bounds the loop.
        const int n = std::min(k.m_sampleCount, m_host.Document().Time().record.rowCount);
        // Not zero, because EstimateRotorReferences leaves the two positions at least 100 counts
        // apart.
        const double span = double(m_cal.rotorPosB - m_cal.rotorPosA);
        // The same mapping as RescaleRotorColumn applies to the document. Change both together, or
        // the computation and the plotted channel will disagree about the rotor angle.
        for (int i = 0; i < n && k.m_samples != nullptr; ++i)
            k.m_samples[i].indexAngle = (k.m_samples[i].indexAngle - m_cal.rotorPosA) * 180.0 / span;
    }
    m_headerTexts.rotorPos =
        numbers::Format("Rotor Pos:        Pos A: %i   Pos B: %i", m_cal.rotorPosA, m_cal.rotorPosB);

    if (IsVornM()) {
        // The table's marks and reference azimuths are kept by station number, so those of an
        // earlier log would otherwise fall on this log's stations.
        m_table.ClearStationFlags();
        for (int i = 0; i < VornStationTable::kMaxStations; ++i)
            m_table.SetRefAzimuth(i, 0.0f);
        if (!m_host.Context().IsUnlistedUserMode())
            m_opt.rawValues = false;
        // A Basic user always surveys with these, whatever the options word
        // holds; the word and the computation object stay as they are.
        if (m_host.Context().IsBasicUser()) {
            // SetOption alters single bits of m_options, so these forced values don't reach the
            // saved word through it. PackOptions builds its result from m_opt and does pick them
            // up.
            m_opt.completeReport = false;
            m_opt.rawValues = false;
            m_opt.accelCorrection = true;
            m_opt.matchNsStations = true;
            m_opt.wrapAngles = true;
        }
    }
    return true;
}

// Switches the mule shoe on when the stored one belongs to this tool's serial and is younger than
// kMuleShoeLifetime; an age equal to the lifetime is already expired. In all other cases it is off
// with angle 0, shown as 0.00. The serial must have been set by ApplyHeader.
void VornSurvey::RestoreMuleShoe(const CTime& now) {
    m_muleShoe.on = false;
    m_muleShoe.angle = 0.0f;
    if (m_host.Context().m_muleShoeSerial == m_ids.toolSerial) {
        const CTime stored = utilities::ParseDayMonthYear(m_host.Context().m_muleShoeDate);
        const int64_t age = now - stored;
        // A date in the future counts as expired.
        if (age >= 0 && age < kMuleShoeLifetime) {
            m_muleShoe.on = true;
            m_muleShoe.angle = m_host.Context().m_muleShoeAngle;
        }
    }
    m_muleShoe.angleText = numbers::Format("%0.2f", double(m_muleShoe.angle));
}

void SurveyOptionFlags::Unpack(uint32_t o, bool vornC) {
    wrapAngles = (o & VORN_OPT_WRAP_ANGLES) != 0;
    accelCorrection = (o & VORN_OPT_ACCEL_CORRECTION) != 0;
    matchNsStations = (o & VORN_OPT_MATCH_NS_STATIONS) != 0;
    completeReport = (o & VORN_OPT_COMPLETE_REPORT) != 0;
    rawValues = (o & VORN_OPT_RAW_VALUES) != 0;
    onlyDifferential = (o & VORN_OPT_ONLY_DIFFERENTIAL) != 0;
    gyroStationsOnly = (o & VORN_OPT_GYRO_STATIONS_ONLY) != 0;
    depthIntervalsOnly = (o & VORN_OPT_DEPTH_INTERVALS_ONLY) != 0;
    // For a VORN-M these three flags keep their values instead of being cleared; Pack likewise
    // leaves their bits alone.
    if (vornC) {
        herGtotal = (o & VORN_OPT_HER_GTOTAL) != 0;
        csvFile = (o & VORN_OPT_CSV_FILE) != 0;
        averageNorm = (o & VORN_OPT_AVERAGE_NORM) != 0;
    }
}

// Returns the given word with the bits of the known flags replaced. Bits without a flag, such as
// VORN_OPT_DIP_ANGLES, pass through unchanged.
uint32_t SurveyOptionFlags::Pack(uint32_t options, bool vornC) const {
    const auto bit = [](bool on, uint32_t b) { return on ? b : 0u; };
    // The old bits are cleared first because the OR below can set a bit but not remove one: an
    // option switched off would otherwise stay on.
    uint32_t o =
        options & ~uint32_t(VORN_OPT_WRAP_ANGLES | VORN_OPT_ACCEL_CORRECTION | VORN_OPT_MATCH_NS_STATIONS |
                            VORN_OPT_COMPLETE_REPORT | VORN_OPT_RAW_VALUES | VORN_OPT_ONLY_DIFFERENTIAL |
                            VORN_OPT_GYRO_STATIONS_ONLY | VORN_OPT_DEPTH_INTERVALS_ONLY);
    o |= bit(wrapAngles, VORN_OPT_WRAP_ANGLES) | bit(accelCorrection, VORN_OPT_ACCEL_CORRECTION) |
         bit(matchNsStations, VORN_OPT_MATCH_NS_STATIONS) | bit(completeReport, VORN_OPT_COMPLETE_REPORT) |
         bit(rawValues, VORN_OPT_RAW_VALUES) | bit(onlyDifferential, VORN_OPT_ONLY_DIFFERENTIAL) |
         bit(gyroStationsOnly, VORN_OPT_GYRO_STATIONS_ONLY) |
         bit(depthIntervalsOnly, VORN_OPT_DEPTH_INTERVALS_ONLY);
    if (vornC) {
        o &= ~uint32_t(VORN_OPT_HER_GTOTAL | VORN_OPT_CSV_FILE | VORN_OPT_AVERAGE_NORM);
        o |= bit(herGtotal, VORN_OPT_HER_GTOTAL) | bit(csvFile, VORN_OPT_CSV_FILE) |
             bit(averageNorm, VORN_OPT_AVERAGE_NORM);
    }
    return o;
}

void VornSurvey::UnpackOptions() {
    const uint32_t o = m_options;
    m_opt.Unpack(o, !IsVornM());
    // The computation object holds its own copies of two options; SetOption keeps the same two in
    // step.
    CKestrin& k = Kestrin();
    k.m_acelCorrection = m_opt.accelCorrection;
    k.m_matchNsStations = m_opt.matchNsStations;
    m_corr.angleOffset = (o & VORN_OPT_DIP_ANGLES) ? -90.0 : 0.0;
}

uint32_t VornSurvey::PackOptions() const {
    return m_opt.Pack(m_options, !IsVornM());
}

// Changes one option in three places: the flag in m_opt, the bit in m_options and, for two
// options, the computation object. The word is saved at once, so no separate step is needed to
// keep a change.
void VornSurvey::SetOption(VornOptions bit, bool on) {
    switch (bit) {
    case VORN_OPT_WRAP_ANGLES:
        m_opt.wrapAngles = on;
        break;
    case VORN_OPT_ACCEL_CORRECTION:
        m_opt.accelCorrection = on;
        break;
    case VORN_OPT_MATCH_NS_STATIONS:
        m_opt.matchNsStations = on;
        break;
    case VORN_OPT_COMPLETE_REPORT:
        m_opt.completeReport = on;
        break;
    case VORN_OPT_RAW_VALUES:
        m_opt.rawValues = on;
        break;
    case VORN_OPT_ONLY_DIFFERENTIAL:
        m_opt.onlyDifferential = on;
        break;
    case VORN_OPT_GYRO_STATIONS_ONLY:
        m_opt.gyroStationsOnly = on;
        break;
    case VORN_OPT_DEPTH_INTERVALS_ONLY:
        m_opt.depthIntervalsOnly = on;
        break;
    case VORN_OPT_HER_GTOTAL:
        m_opt.herGtotal = on;
        break;
    case VORN_OPT_CSV_FILE:
        m_opt.csvFile = on;
        break;
    case VORN_OPT_AVERAGE_NORM:
        m_opt.averageNorm = on;
        break;
    // This option has no flag in m_opt; it lives in m_options, from which UnpackOptions derives
    // the angle offset.
    case VORN_OPT_DIP_ANGLES:
        break;
    }
    m_options &= ~uint32_t(bit);
    if (on)
        m_options |= uint32_t(bit);
    m_host.Context().SaveParameterInt(kParamVornConfiguration, int(m_options));
    if (bit == VORN_OPT_ACCEL_CORRECTION)
        Kestrin().m_acelCorrection = on;
    if (bit == VORN_OPT_MATCH_NS_STATIONS)
        Kestrin().m_matchNsStations = on;
}

// Finds the two rest positions of the rotor as the most frequent raw readings in the lower and
// upper half of the range, since the rotor's dwell at a position outweighs the readings taken in
// passing.
void VornSurvey::EstimateRotorReferences() {
    const DataFileRecord& record = m_host.Document().Time().record;
    std::array<int, kRotorBins> bins{};
    if (record.columnCount > SurveyLog::kVornCRotorColumn)
        // The last row is the filter's tail and stays out.
        for (int r = 0; r + 1 < record.rowCount; ++r) {
            // Readings are cut to whole counts, so 511.9 falls in bin 511 and belongs to position
            // A's half.
            const float v = record.At(r, SurveyLog::kVornCRotorColumn);
            // Readings outside the converter's range stay out of the count.
            if (v >= 0.0f && v < float(kRotorBins))
                ++bins[size_t(v)];
        }
    // The strict comparison gives a tie to the lowest bin, and a range without readings returns 0.
    const auto peak = [&bins](int from, int to) {
        int best = 0, bestCount = 0;
        for (int b = from; b <= to; ++b)
            if (bins[size_t(b)] > bestCount) {
                best = b;
                bestCount = bins[size_t(b)];
            }
        return best;
    };
    m_cal.rotorPosA = peak(0, 511);
    m_cal.rotorPosB = peak(512, 1022);
    // Peaks closer than 100 counts are not taken as two positions: 480 and 530 become 480 and 980.
    // With no readings at all both peaks are 0 and B becomes 500, so the span used as a divisor is
    // not zero.
    if (std::abs(m_cal.rotorPosB - m_cal.rotorPosA) < 100)
        m_cal.rotorPosB = m_cal.rotorPosA + 500;
}

// Turns raw counts into degrees, with position A at 0 and position B at 180.
void VornSurvey::RescaleRotorColumn() {
    const double span = double(m_cal.rotorPosB - m_cal.rotorPosA);
    if (span == 0.0)
        return;
    // Factor and offset of a straight line: with A = 200 and B = 700 they are 0.36 and -72, so 200
    // becomes 0, 450 becomes 90 and 700 becomes 180.
    m_host.Document().ScaleTimeChannel(IsVornM() ? SurveyLog::kVornMRotorColumn
                                                 : SurveyLog::kVornCRotorColumn,
                                       float(180.0 / span), float(-180.0 * m_cal.rotorPosA / span));
}

// ---------------------------------------------------------------------------

bool VornSurvey::IsOutsideNoiseIntervals(float time) const {
    // The leading :: is needed here and in the wrappers below, because the member's name hides the
    // free function of the same name.
    return ::IsOutsideNoiseIntervals(m_noiseIntervals, time);
}

double VornSurvey::ChannelMean(int column, double t0, double t1) const {
    return ::ChannelMean(m_host.Document().Time().record, column, t0, t1, StatisticsNoise());
}

// The mean is the caller's to supply and should come from the same column and window, as
// ChannelNoise does it.
double VornSurvey::ChannelStdDev(int column, double t0, double t1, double mean) const {
    return ::ChannelStdDev(m_host.Document().Time().record, column, t0, t1, mean, StatisticsNoise());
}

// An empty span means that nothing is excluded. For a VORN-C the span views m_noiseIntervals
// directly, so it must not be kept across a change of that list.
std::span<const NoiseInterval> VornSurvey::StatisticsNoise() const {
    // The VORN-M statistics count every sample.
    return IsVornM() ? std::span<const NoiseInterval>{} : std::span<const NoiseInterval>(m_noiseIntervals);
}

double VornSurvey::ChannelNoise(int column, double t0, double t1) const {
    return ChannelStdDev(column, t0, t1, ChannelMean(column, t0, t1));
}

float VornSurvey::GetSampleValue(int row, int column) const {
    return ::GetSampleValue(m_host.Document().Time().record, row, column);
}

const float* VornSurvey::FindSampleIndex(float time, int* index) const {
    return ::FindSampleIndex(m_host.Document().Time().record, time, index);
}

// Built afresh at each call, so a change of units or of the time-format box shows in the next
// form. Number rounding is asked for with a VORN-M.
StationTimeForm VornSurvey::TimeForm() const {
    StationTimeForm form;
    form.unit = m_host.Units().time;
    form.dateTime = m_host.Units().AbsoluteTime();
    form.hmsFormat = m_bTimeFormatCheck;
    form.roundNumbers = IsVornM();
    form.logStart = m_time.logStart;
    return form;
}

// Counts from the same log start as LogTimeToSeconds; the two must share it for a time to survive
// the way there and back.
LogTimeStamp VornSurvey::SecondsToLogTime(float seconds) const {
    return ::SecondsToLogTime(m_time.logStart, seconds);
}

float VornSurvey::LogTimeToSeconds(LogTimeStamp stamp) const {
    return ::LogTimeToSeconds(m_time.logStart, stamp);
}
