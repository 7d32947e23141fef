#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class DialogObject;
class MessageSink;
class xFENQ;
class xHURB;
class xNIBR;
struct HurbCalibration;

// Download Data before the download dialog opens: on the DALK road each
// module of the connected string that needs calibration data is asked for
// it (a .cal file for a HURB, a correction table for a VORN-B or VORN-C, the
// FENQ gain and offset, the NIBR reference), the data go into the module
// objects and into the calibration part of the tool-information block that
// becomes the .BIN header. The main frame supplies the state and runs the
// download dialog when told to.
class CalibrationPreparation {
public:
    // Header offsets of the calibration part of the tool-information block.
    static constexpr size_t kToolInfoSize = 320;
    static constexpr size_t kHurbOffset = 64;
    static constexpr size_t kNibrOffset = 305;
    static constexpr size_t kFenqGainOffset = 306;
    static constexpr size_t kFenqOffsetOffset = 308;
    static constexpr size_t kGyroBlockOffset = 310;

    // Bus addresses of the modules asked for.
    static constexpr uint8_t kFenqAddress = 0xD2;
    static constexpr uint8_t kVornBAddress = 0xE0;
    static constexpr uint8_t kVornCAddress = 0xE3;
    static constexpr uint8_t kHurbAddress = 0xE8;
    static constexpr uint8_t kNibrAddress = 0xEB;

    // The module objects of the tool-string container. A module of the
    // string whose object is missing is passed over.
    struct Modules {
        xHURB* hurb = nullptr;
        xFENQ* fenq = nullptr;
        xNIBR* nibr = nullptr;
    };

    // What the main frame knows when Download Data runs.
    struct DownloadState {
        bool linkOpen = false;
        int interfaceMode = 0;                // 3: a VORN-M box
        uint16_t firstJobEndBlock = 0;        // of the DALK job directory's first entry
        int vornMJobCount = 0;                // jobs a VORN-M tool reported
        std::vector<uint8_t> stringAddresses; // the string's modules, in order
        Modules modules;
    };

    struct DownloadStart {
        // Show the download dialog modally now.
        bool openDownloadDialog = false;
        // The download dialog's VORN-C flag, when the DALK preparation ran.
        std::optional<bool> vornCFlag;
    };

    CalibrationPreparation(MessageSink& messages, std::string& calibrationsFolder);

    // Runs a calibration dialog modally (DoModal over the main window).
    std::function<int(DialogObject&)> m_runModal;
    // Read an opened correction table into the VORN-B or VORN-C object
    // (making the tool objects first when they are missing) and close the
    // file; the calibration block length in doubles, 0 when refused.
    std::function<int(std::FILE*)> m_readVornBTable;
    std::function<int(std::FILE*)> m_readVornCTable;

    // Download Data: the checks, then on the DALK road the calibration of
    // every module into the modules and toolInfo (320 bytes).
    DownloadStart OnDownloadData(const DownloadState& state, std::span<uint8_t> toolInfo);
    // The VORN-M road: the dialog opens when the tool has jobs.
    bool OpenVornMDownload(int jobCount);

    // Asks for a .cal file and loads it into calibration; a refused file
    // leaves every coefficient as it was.
    void ReadPressureCalibration(HurbCalibration& calibration);
    // Asks for a correction table and loads it; the reader's result, 0 when
    // nothing was loaded.
    int LoadVornBCorrectionTable();
    int LoadVornCCorrectionTable();

    // The open-file filters (both cases of the extension match).
    static const char* const kCalFilter;
    static const char* const kVornBFilter;
    static const char* const kVornCFilter;

private:
    int LoadCorrectionTable(bool vornC);
    void PrepareFenq(xFENQ& fenq, std::span<uint8_t> toolInfo);
    void PrepareNibr(xNIBR& nibr, std::span<uint8_t> toolInfo);
    int RunModal(DialogObject& dialog);
    // A chosen file's folder becomes the one the next file dialog opens in.
    void RememberFolder(const std::string& path);

    MessageSink& m_messages;
    std::string& m_calibrationsFolder;
};
