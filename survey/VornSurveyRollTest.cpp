/*
 * Runs the roll test on a station table of exactly eight stations and turns the outcome into a
 * text report. OnRollTest drives the sequence: GatherRollTest fills one RollTestReportData from
 * the table, the Kestrin calculator, the tool and the log, and the text made from it is then
 * written, stored and opened in Notepad. A failed step ends the sequence there.
 */
#include "datafiles/DataFileRecord.h"
#include "datafiles/LogDocument.h"
#include "platform/MessageSink.h"
#include "platform/OutputFile.h"
#include "res/StringIds.h"
#include "survey/RollTestReport.h"
#include "survey/SurveyHost.h"
#include "survey/VornSurvey.h"
#include "toolmodel/xVORNGyro.h"

#include <array>

namespace {

// Two rows come before the stations, eight stations take two rows each and one spare pair closes
// the table: 2 + 8 * 2 + 2 = 20.
constexpr int kRollTestRows = 20;
constexpr int kRollTestStations = 8;
constexpr int kRollTestWarningCode = 558;
constexpr int kRollPositionsMissingCode = 2104;
constexpr double kRadToDegree = 180.0 / kestrin::kPi;

} // namespace

// Returns false after posting a warning. By then data may be partly filled, so the caller has to
// drop it, as OnRollTest does.
bool VornSurvey::GatherRollTest(RollTestReportData& data) {
    if (m_table.Rows() != kRollTestRows) {
        m_host.Messages().PostWarning(kRollTestWarningCode, kRollTestNeedsEightStations, {}, "Message");
        return false;
    }
    CKestrin& k = Kestrin();
    // The count lives in the calculator, which outlasts this call, so it goes back to zero before
    // the eight stations are added.
    k.m_simpleStationCount = 0;
    std::array<ESTACIONin, kRollTestStations> inputs{};
    for (int s = 0; s < kRollTestStations; ++s) {
        // A station starts on an even row: s = 0 reads row 2 and s = 7 reads row 16.
        const VornStationRow row = m_table.GetIntervalRow(2 + 2 * s);
        inputs[size_t(s)] = BuildStationInput(row.start, row.end, 0.0, 0.0, 0.0);
        k.AgregarEstacionSimple(inputs[size_t(s)]);
    }
    ROLLTESTres& result = data.result;
    // Positions not filled two by two leave the result unset: a report of
    // it would show figures that were never measured.
    if (!k.ProcesarRollTest(&result)) {
        m_host.Messages().PostWarning(kRollPositionsMissingCode, kRollTestPositionsMissing);
        return false;
    }

    // Entry i is built from inputs[i], so data.stations must not hold more than eight entries.
    for (size_t i = 0; i < data.stations.size(); ++i) {
        const ESTACIONin& in = inputs[i];
        double q = 0.0;
        const POS_PARAM p = k.CalcularDeviHstf(in.acel, &q);
        data.stations[i] = {in.startTime,
                            in.endTime,
                            in.gyro.x,
                            in.gyro.y,
                            p.inclination * kRadToDegree,
                            p.toolFace * kRadToDegree};
    }
    const CARTXYZ t(result.tempXMid, result.tempYMid, result.tempXMid);
    RollTestCalibration& cal = data.cal;
    const CARTyTEMP offset = k.GetGyroOffset(t);
    const CARTyTEMP gain = k.GetGyroGain(t);
    const GravParam gravity = k.GetGyroGravity(t);
    cal.offsetX = offset.value.x;
    cal.offsetY = offset.value.y;
    cal.gainX = gain.value.x;
    cal.gainY = gain.value.y;
    cal.g0 = gravity.coef[0];
    cal.g1 = gravity.coef[1];
    cal.g4 = gravity.coef[4];
    cal.g5 = gravity.coef[5];

    RollTestHeader& header = data.header;
    header.vornM = IsVornM();
    header.latitude = float(k.GetLatitud());
    header.calibrationDate = Tool().m_calibrationDateText;
    header.imuSerial = Tool().m_serialNumber;
    header.calibrationVersion = k.m_calibrationVersion;
    header.logPath = m_strBinPath;
    const DataFileRecord& record = m_host.Document().Time().record;
    header.firstTime = record.firstTime;
    header.lastTime = record.lastTime;
    header.logStartBytes = m_time.logStartBytes;
    return true;
}

void VornSurvey::OnRollTest() {
    RollTestReportData data;
    if (!GatherRollTest(data))
        return;
    const std::string text = FormatRollTestReport(data);
    std::unique_ptr<OutputFile> file = OpenReportFile("Roll Test (*.txt)|*.txt||", "_RollTest");
    if (!file)
        return;
    file->Write(text);
    // Only a whole report is shown.
    if (!StoreReportFile(*file))
        return;
    OpenInNotepad(m_report.path);
}
