#pragma once

#include "toolmodel/xTOOL.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What the tool programming dialog edits and exchanges with a DALK memory
// head, kept apart from its window so that the head exchange and the program
// file work on it without one. The dialog derives from it, so the members
// carry the dialog's own names.

inline constexpr int kSubsampleChoices = 6;
// Sampling interval of each subsample choice in 1/15 s: what the head stores.
inline constexpr std::array<uint8_t, kSubsampleChoices> kSubsampleCodes{1, 2, 3, 15, 75, 150};
// What the choices show, as "%1.3f".
inline constexpr std::array<double, kSubsampleChoices> kSubsampleSeconds{0.0666, 0.1333, 0.2, 1.0, 5.0, 10.0};
// The choice of a head's subsample code; -1 for a code none of them has.
int SubsampleIndexOfCode(int code);

inline constexpr int kCommandFrameBytes = kCommandFrameSize;
inline constexpr int kVornCParamCount = 7;
// The VORN-C's bus address: with it in the string the station parameters
// are programmed too.
inline constexpr uint8_t kVornCAddress = 0xE3;

// Logging limits: the head stores both times in 16 bits, and a delay below a
// minute is not programmable.
inline constexpr uint32_t kMinInitialDelaySec = 60;
inline constexpr uint32_t kMaxInitialDelaySec = 65535;
inline constexpr uint32_t kMinTotalSamplingSec = 60;
inline constexpr uint32_t kMaxTotalSamplingSec = 65535;

// One row the command composer offers: row 0 is "No Command".
struct ComposerRow {
    uint8_t moduleType = 0;
    uint8_t commandIndex = 0;
    std::string name;
    std::string help;
};
inline constexpr int kMaxComposerRows = 50;

struct ProgramSettings {
    // DALK error-disable bits that the three check boxes own.
    static constexpr uint8_t kLowHeadVoltageBit = 0x01;
    static constexpr uint8_t kRtcErrorBit = 0x02;
    static constexpr uint8_t kHeadVoltageDriftBit = 0x10;

    // The tool string shown, one module type name a line; line 0 is the head.
    std::vector<std::string> m_toolStringList;
    // The seven module type names (types 0 to 6).
    std::vector<std::string> m_moduleNameList;
    // Selection of the subsample list; -1 when nothing is selected.
    int m_subsampleIndex = -1;
    uint32_t m_initialDelaySec = 0;
    uint32_t m_totalSamplingSec = 0;
    double m_totalSamplingHours = 0.0;
    std::string m_timeText;
    bool m_ignoreLowHeadVoltage = false;
    bool m_ignoreHeadVoltageDrift = false;
    bool m_ignoreRtcError = false;
    int m_connected = 0;
    uint8_t m_errorDisableFlags = 0;
    uint8_t m_vornCErrorFlags = 0;
    // Byte 0 the number of bytes that follow (0: no command), byte 1 the
    // target module's bus address, then the command; zero after the frame.
    std::array<uint8_t, kCommandFrameBytes> m_commandFrame{};
    bool m_vornCInString = false;
    std::array<uint8_t, kVornCParamCount> m_vornCParams{};

    // Each opening starts from these.
    void SetOpeningDefaults();
    // The error-disable byte with its three bits from the check boxes, the
    // other bits as last read or loaded.
    uint8_t ErrorDisableFromBoxes() const;
    // The byte and the three boxes from a byte read or loaded.
    void SetErrorDisable(uint8_t flags);
    // Edit limits, applied when an edit is left.
    void ClampInitialDelay();
    void ClampTotalSamplingTime();

    // The shown list from a defined string (names as the ToolString Manager
    // holds them): each name without "*" shows the first module type 0 to 6
    // whose name it contains. Sets m_vornCInString. Returns whether a shown
    // module has bus address `address`.
    bool FillToolStringList(const std::vector<std::string>& definedNames, int address = -1);
    // Rows of the command composer for the modules below the head; at most
    // kMaxComposerRows, row 0 included.
    std::vector<ComposerRow> ComposerRows() const;
};
