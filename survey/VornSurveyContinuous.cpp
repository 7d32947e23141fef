#include "platform/MessageSink.h"
#include "res/StringIds.h"
#include "survey/SurveyHost.h"
#include "survey/VornSurvey.h"

#include <array>
#include <string>

namespace {

using Table = VornStationTable;

constexpr int kNoIntervalCode = 560;
constexpr int kNoCompleteStationCode = 561;
// Azimuth search resolution of the station computations (steps per degree).
constexpr int kSearchSteps = 100;

// Stop types of the library's stop table.
enum StopType : int {
    kStopOk = 0,          // complete station of good quality: reference
    kStopOther = 1,       // complete station, OUT or unrated
    kStopRef = 2,         // complete station with a given azimuth: reference
    kStopNearestBias = 3, // one position, x/y bias of the nearest complete station
    kStopUncorrected = 4, // one position, no bias correction
    kStopOneRef = 5,      // one position with a given azimuth: reference
    kStopRestingOnly = 9, // no position: its samples only rest
};

bool Contains(const std::string& text, const char* what) {
    return text.find(what) != std::string::npos;
}

} // namespace

int VornSurvey::PrepareContinuousStops() {
    MessageSink& sink = m_host.Messages();
    const int rows = m_table.Rows();
    if (rows == 3) {
        sink.PostError(kNoIntervalCode, kNoValidIntervalSelected, {}, "Message");
        return 0;
    }
    const auto refuse = [&sink] {
        sink.PostError(kNoCompleteStationCode, kCompleteStationRequired, {}, "Message");
        return 0;
    };
    if (m_table.CountStations(true) == 0)
        return refuse();
    if (m_table.CountStations(false) == 0) {
        AskInitialAzimuth();
        if (m_table.CountStations(false) == 0)
            return refuse();
    }

    CKestrin& k = Kestrin();
    k.m_stopCount = 0;
    // What a stop without inputs of its own carries: the last station's
    // result and inputs (zero before the first); the library reads none of
    // them for such stops.
    ESTACIONout heldResult;
    ESTACIONin heldA;
    ESTACIONin heldB; // of the last complete station
    // The table may have changed (the initial azimuth compacts it).
    const int last = m_table.Rows() - 2;
    for (int i = 2; i < last; i += 2) {
        const int positions = m_table.GetStationPositions(i);
        const std::string flag = m_table.Text(i + 1, Table::kColQuality);
        const VornStationRow a = m_table.GetIntervalRow(i);
        const VornStationRow b = m_table.GetIntervalRow(i + 1);
        const int station = i / 2 - 1;
        if (positions == 3) {
            const double depth = a.depth != 0.0f ? a.depth : b.depth;
            const ESTACIONin inA = BuildStationInput(a.start, a.end, 0.0, 0.0, 0.0);
            const ESTACIONin inB = BuildStationInput(b.start, b.end, 0.0, 0.0, 0.0);
            ESTACIONout r = k.ProcesarEstacion(inA, inB, kSearchSteps);
            int type = kStopOther;
            if (Contains(flag, "REF")) {
                r.pos = ForceAzimuth(m_table.RefAzimuth(station), r.pos);
                type = kStopRef;
            } else if (Contains(flag, "OK")) {
                type = kStopOk;
            }
            k.AgregarParada(r, type, inA, inB, a.stopTime, b.stopTime, depth);
            heldResult = r;
            heldA = inA;
            heldB = inB;
        } else if (positions == 1 || positions == 2) {
            const VornStationRow& one = positions == 1 ? a : b;
            std::array<double, 6> bias{};
            const float distance = ProcessNearestStation(i + positions - 1, bias);
            ESTACIONin in;
            int type = kStopUncorrected;
            if (distance > 0.0f && !m_opt.onlyDifferential) {
                in = BuildStationInput(one.start, one.end, bias[0], bias[1], 0.0);
                type = kStopNearestBias;
            } else {
                in = BuildStationInput(one.start, one.end, 0.0, 0.0, 0.0);
            }
            ESTACIONout r = k.ProcesarEstacionSimple(in, kSearchSteps);
            if (Contains(flag, "REF")) {
                r.pos = ForceAzimuth(m_table.RefAzimuth(station), r.pos);
                type = kStopOneRef;
            }
            k.AgregarParada(r, type, in, heldB, a.stopTime, b.stopTime, one.depth);
            heldResult = r;
            heldA = in;
        } else {
            const double depth = a.depth != 0.0f ? a.depth : b.depth;
            k.AgregarParada(heldResult, kStopRestingOnly, heldA, heldB, a.stopTime, b.stopTime, depth);
        }
    }
    return 1;
}

void VornSurvey::OnContinuousMode() {
    ApplyAssemblyAxis();
    if (PrepareContinuousStops() == 0)
        return;
    if (m_disableCommands)
        m_disableCommands();
    CKestrin& k = Kestrin();
    k.ProcesarTABLA();
    k.ProcesarMC();
    WriteContinuousLas();
    if (m_enableCommands)
        m_enableCommands();
}
