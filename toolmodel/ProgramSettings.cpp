/*
 * Holds the rules behind the programming dialog's values: opening defaults, the error-disable
 * byte, the edit limits, the shown tool string and the rows of the command composer.
 * FillToolStringList rebuilds the list that ComposerRows reads, so it has to run first for the
 * rows to match the string. SetErrorDisable spreads a byte over the flags and the three boxes, and
 * ErrorDisableFromBoxes puts it together again.
 */
#include "toolmodel/ProgramSettings.h"

#include "toolmodel/ToolTables.h"

#include <algorithm>

namespace {

// Module types the programming dialog shows (the VORN-M never hangs below a
// DALK head).
constexpr int kShownModuleTypes = 7;

} // namespace

int SubsampleIndexOfCode(int code) {
    for (int i = 0; i < kSubsampleChoices; ++i)
        if (kSubsampleCodes[size_t(i)] == code)
            return i;
    return -1;
}

void ProgramSettings::SetOpeningDefaults() {
    m_subsampleIndex = 0;
    // 18.2 h times 3600 is 65520 s, so this and m_totalSamplingSec below state the same time;
    // change them together.
    m_totalSamplingHours = 18.2;
    m_initialDelaySec = 60;
    m_totalSamplingSec = 65520;
    m_errorDisableFlags = 0;
    m_vornCErrorFlags = 0;
    m_vornCInString = false;
    // Normal mode, 20 s stations 600 s apart.
    m_vornCParams = {20, 20, 0, 0, 150, 0, 0};
}

uint8_t ProgramSettings::ErrorDisableFromBoxes() const {
    // The boxes decide their own three bits and the rest pass through: stored 0x47 with only the
    // RTC box ticked gives 0x44 after the mask, then 0x46. The stored byte itself is not changed.
    uint8_t flags =
        m_errorDisableFlags & uint8_t(~(kLowHeadVoltageBit | kRtcErrorBit | kHeadVoltageDriftBit));
    if (m_ignoreLowHeadVoltage)
        flags |= kLowHeadVoltageBit;
    if (m_ignoreRtcError)
        flags |= kRtcErrorBit;
    if (m_ignoreHeadVoltageDrift)
        flags |= kHeadVoltageDriftBit;
    return flags;
}

void ProgramSettings::SetErrorDisable(uint8_t flags) {
    m_errorDisableFlags = flags;
    m_ignoreLowHeadVoltage = (flags & kLowHeadVoltageBit) != 0;
    m_ignoreRtcError = (flags & kRtcErrorBit) != 0;
    m_ignoreHeadVoltageDrift = (flags & kHeadVoltageDriftBit) != 0;
}

void ProgramSettings::ClampInitialDelay() {
    m_initialDelaySec = std::clamp(m_initialDelaySec, kMinInitialDelaySec, kMaxInitialDelaySec);
}

void ProgramSettings::ClampTotalSamplingTime() {
    if (m_initialDelaySec < kMinInitialDelaySec)
        m_initialDelaySec = kMinInitialDelaySec;
    // 18.2 h is 65520 s, the longest whole number of minutes the head holds.
    if (m_totalSamplingHours > 18.2)
        m_totalSamplingHours = 18.2;
    // 0.016667 h is 60.0012 s, just over a minute, so cutting it to whole seconds still gives 60.
    if (m_totalSamplingHours < 0.016667)
        m_totalSamplingHours = 0.016667;
}

bool ProgramSettings::FillToolStringList(const std::vector<std::string>& definedNames, int address) {
    m_toolStringList.clear();
    m_vornCInString = false;
    bool addressFound = false;
    for (const std::string& name : definedNames) {
        if (name.find('*') != std::string::npos)
            continue;
        for (int type = 0; type < kShownModuleTypes; ++type) {
            const std::string moduleName = g_toolTypeNames[size_t(type)];
            // An empty type name would be found in every string, so it is skipped before the
            // search.
            if (moduleName.empty() || name.find(moduleName) == std::string::npos)
                continue;
            m_toolStringList.push_back(moduleName);
            const uint8_t moduleAddress = g_toolAddresses[size_t(type)];
            if (moduleAddress == kVornCAddress)
                m_vornCInString = true;
            // The default address of -1 equals no 8-bit bus address, so the result is then false.
            if (moduleAddress == address)
                addressFound = true;
            break;
        }
    }
    return addressFound;
}

std::vector<ComposerRow> ProgramSettings::ComposerRows() const {
    std::vector<ComposerRow> rows{{0, 0, "No Command", ""}};
    for (size_t line = 1; line < m_toolStringList.size(); ++line) {
        for (int type = 0; type < kCommandToolTypes; ++type) {
            if (m_toolStringList[line] != g_toolTypeNames[size_t(type)])
                continue;
            for (int c = 0; c < g_toolCommandCount[size_t(type)]; ++c) {
                // The composer's table is fixed; commands past it are not offered.
                if (rows.size() >= size_t(kMaxComposerRows))
                    return rows;
                const ToolCommand& command = g_toolCommands[size_t(type)][size_t(c)];
                rows.push_back({uint8_t(type), uint8_t(c), command[COMMAND_NAME], command[COMMAND_HELP]});
            }
        }
    }
    return rows;
}
