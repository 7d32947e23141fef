#pragma once

#include "online/AssemblyAxes.h"
#include "online/OnlineRotorProcedure.h"

#include <array>
#include <cstddef>
#include <string>

// The assembly calibration: how the inertial module sits in the housing,
// from four horizontal orientations of the tool with the rotor at Pos0 and
// Pos180, written into the tool as its two axis records. One step a second
// on the assembly timer; the operator turns the tool between orientations.
class OnlineAssemblyCal : public OnlineRotorProcedure {
public:
    static constexpr int kAssemblyPeriodMs = 1000;
    // Seconds of each assembly acquisition.
    static constexpr int kAssemblyAcquireTicks = 5;

    explicit OnlineAssemblyCal(OnlineSession& session) : OnlineRotorProcedure(session) {}

    void Reset() { m_assemblyState = 0; }
    bool Running() const { return m_assemblyState != 0; }
    // The two halves of the Assembly CAL button.
    void Start();
    void Cancel();
    // One tick of the assembly timer.
    void Step();
    // Every ending: the status shown, the controls back; a failed solution
    // leaves the CM sample button on.
    void End(const std::string& status, bool solutionFailed = false);

    // The assembly axis solution on four position records (see
    // assembly_axes::Solve): 0 or the error 1 to 4; sets m_strAssemblyResult,
    // and on success both misalignments.
    int SolveAxes(const std::array<assembly_axes::PositionRecord, 4>& positions);

    uint8_t m_assemblyState = 0;
    // Angle and direction (degrees) of the module in the housing and of the
    // housing, and the result text.
    std::array<double, 2> m_sensorMisalignment{};
    std::array<double, 2> m_housingMisalignment{};
    std::string m_strAssemblyResult;

private:
    void Prompt(int orientation);
    bool Acquisition(size_t record);
    void Evaluate();

    // The eight acquisitions: orientation k at Pos0 in record 2k, at Pos180
    // in 2k + 1.
    std::array<assembly_axes::AssemblyRecord, 8> m_assemblyRecords{};
};
