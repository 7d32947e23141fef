/*
 * Handles the operator's changes to latitude, calibration, rotor references, tool face and mule
 * shoe. Each handler checks its input first, then stores it and brings the table up to date; a
 * cancelled or refused entry leaves the survey values as they were. A new calibration has the
 * longest chain, since noise limits, samples, rotor scale and alignment all have to follow it
 * before the table is refreshed.
 */
#include "platform/InputFile.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/ProposedPath.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "survey/LogTime.h"
#include "survey/SurveyHost.h"
#include "survey/SurveyPrompts.h"
#include "survey/SurveyReportFiles.h"
#include "survey/VornSurvey.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/xVORNC.h"
#include "toolmodel/xVORNM.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

using Table = VornStationTable;

// The two noise limits are read from the program's parameters, the three mule shoe values are
// written to them.
enum : int {
    kParamMaxNoiseAllowed = 14,
    kParamAcelMaxNoiseAllowed = 16,
    kParamMuleShoeDate = 31,
    kParamMuleShoeAngle = 32,
    kParamMuleShoeSerial = 33,
};
constexpr int kCalibrationErrorCode = 552;
constexpr int kRotorReferenceCode = 2103;
// Rotor references closer than this make no usable scale (the loader's own
// limit).
constexpr int kMinRotorSpan = 100;
// Just under a full turn at the two decimals the angle text shows, so a clamped entry does not
// read 360.00.
constexpr float kMaxMuleShoeAngle = 359.99f;

// The file read as a calibration of the tool kind by an object of its own,
// so that a file refused leaves the survey's tool as it was.
bool IsCalibrationOf(bool vornM, const std::string& text) {
    if (vornM) {
        auto probe = std::make_unique<xVORNM>();
        return probe->ReadCalibrationText(text).Ok();
    }
    auto probe = std::make_unique<xVORNC>();
    return probe->ReadCalibrationText(text).Ok();
}

} // namespace

void VornSurvey::OnChangeLatitude() {
    const bool hasTool = IsVornM() || m_ids.hasVornC;
    const float shown = hasTool ? float(Kestrin().GetLatitud()) : 0.0f;
    const std::optional<float> latitude = Prompts().AskLatitude(shown);
    // The tool's latitude was narrowed to float for the prompt, so an untouched value compares
    // equal here.
    if (!latitude || *latitude == shown)
        return;
    if (hasTool)
        Kestrin().SetLatitud(*latitude);
    ShowHeaderInfo();
    m_table.RefreshStationTable(false);
    m_table.UpdateAllStationFlags();
}

// The file is read twice: as text for a trial parse on a separate object, then as a stream into
// the survey's own tool. Nothing derived from the calibration is touched until the second read has
// succeeded.
void VornSurvey::OnChangeCalibration() {
    const std::string path =
        Ui().GetOpenFileName("Open", m_host.Context().CalibrationsFolder(), "GYRO correction table (*.sct)");
    if (path.empty())
        return;
    std::string text;
    std::string failure;
    if (!textfile::ReadAll(path, text, CTOOLS::kMaxCalibrationFileBytes, &failure)) {
        m_host.Messages().PostError(kCalibrationErrorCode, kCouldNotOpenFile, inputfile::Said(path, failure));
        return;
    }
    // The folder is remembered as soon as the file can be read, even if its contents are refused
    // below.
    m_host.Context().SetCalibrationsFolder(proposedpath::FolderOf(path));
    if ((IsVornM() && m_tools.m_vornM == nullptr) || (!IsVornM() && m_tools.m_vornC == nullptr))
        m_tools.CreateTools();
    // Zero stands for every failure from here on: contents refused, stream not opened, or nothing
    // read.
    int32_t length = 0;
    if ((IsVornM() || m_ids.hasVornC) && IsCalibrationOf(IsVornM(), text)) {
        std::FILE* file = inputfile::OpenStream(path, "rb", CTOOLS::kMaxCalibrationFileBytes, &failure);
        if (file != nullptr)
            length = IsVornM() ? m_tools.ReadVornMCalibration(file) : m_tools.ReadVornCCalibration(file);
    }
    // A failed open keeps its own explanation; only a failure without one gets the general text.
    if (failure.empty())
        failure = CTOOLS::kNoCalibrationTable;
    if (length == 0) {
        m_host.Messages().PostError(kCalibrationErrorCode, kCouldNotOpenFile, inputfile::Said(path, failure));
        return;
    }

    SetGainSummaries(true);
    // With a parameter of 5 and an average gain of 250 the limit is 5 / 250 * 1000 = 20. The
    // motion threshold has no factor of 1000.
    m_search.gyroNoiseLimit =
        float(m_host.Context().ParameterReal(kParamMaxNoiseAllowed)) / m_cal.gyroGainAverage * 1000.0f;
    m_search.motionThreshold =
        float(m_host.Context().ParameterReal(kParamAcelMaxNoiseAllowed)) / m_cal.accelGainAverage;

    // The samples are loaded afresh before rescaling, which rewrites them in place; doing it on
    // scaled samples would apply the scale twice.
    LoadBinSamples();
    RescaleRotorColumn();
    if (!IsVornM()) {
        // Maps position A to 0 and B to 180 degrees: with references 200 and 3800 a reading of
        // 2000 becomes 90. The span keeps its sign, so B may lie below A.
        const double span = double(m_cal.rotorPosB - m_cal.rotorPosA);
        if (span != 0.0)
            for (AGPAR& s : m_log.m_samples)
                s.indexAngle = (s.indexAngle - m_cal.rotorPosA) * 180.0 / span;
    }
    ShowHeaderInfo();
    ApplyAssemblyAxis();
    m_table.RefreshStationTable(false);
    m_table.UpdateAllStationFlags();
}

// Works on copies, so a cancelled prompt leaves the references alone. References 1000 and 1080 are
// refused, 1000 and 1100 are accepted.
void VornSurvey::OnOverwriteRotorPos() {
    int posA = m_cal.rotorPosA, posB = m_cal.rotorPosB;
    if (!Prompts().AskRotorPositions(posA, posB))
        return;
    // References this close would scale the rotor column by a huge factor
    // (or divide by zero): refused, the old ones stay.
    if (std::abs(posB - posA) < kMinRotorSpan) {
        m_host.Messages().PostWarning(kRotorReferenceCode, kRotorReferencesTooClose);
        return;
    }
    m_cal.rotorPosA = posA;
    m_cal.rotorPosB = posB;
    m_headerTexts.rotorPos = numbers::Format("Rotor Pos:        Pos A: %i   Pos B: %i", posA, posB);
    m_table.CompactStationTable();
}

// One column shows either tool face or azimuth, so its heading changes with the mode. The mule
// shoe controls follow it on the VORN-M only.
void VornSurvey::OnToolFace() {
    m_table.SetText(0, Table::kColAzimuth, m_corr.toolFace ? "TF" : "HAZI");
    if (IsVornM()) {
        m_muleShoe.checkEnabled = m_corr.toolFace;
        m_muleShoe.angleEnabled = m_corr.toolFace && m_muleShoe.on;
    }
    m_table.RefreshStationTable(false);
}

void VornSurvey::OnMuleShoe() {
    m_muleShoe.angleEnabled = m_muleShoe.on;
    m_table.RefreshStationTable(false);
}

void VornSurvey::OnKillFocusMuleShoeAngle() {
    OnKillFocusMuleShoeAngle(m_host.Now());
}

// Text that is not a number stores nothing, though the table is still refreshed. An entry of -400
// becomes -359.99, and the text is rewritten to show it.
void VornSurvey::OnKillFocusMuleShoeAngle(const CTime& now) {
    float angle = 0.0f;
    if (ScanFloat(m_muleShoe.angleText, &angle)) {
        angle = std::clamp(angle, -kMaxMuleShoeAngle, kMaxMuleShoeAngle);
        m_muleShoe.angleText = numbers::Format("%0.2f", double(angle));
        m_muleShoe.angle = angle;
        const std::string date = now.Format("%d-%m-%y");
        m_host.Context().SetMuleShoe(angle, date, m_ids.toolSerial);
        m_host.Context().SaveParameterReal(kParamMuleShoeAngle, double(angle));
        m_host.Context().SaveParameterInt(kParamMuleShoeSerial, m_ids.toolSerial);
        m_host.Context().SaveParameterText(kParamMuleShoeDate, date);
    }
    m_table.RefreshStationTable(false);
}
