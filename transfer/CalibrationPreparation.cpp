/*
 * Checks that a download can start, then walks the bus addresses of the string in order and
 * collects calibration data for the modules it knows. Operator input goes into the module object
 * first, and the header bytes are then written from that object, so a cancelled dialog still
 * leaves the header in step with the module. Correction tables differ: an injected reader loads
 * them and the header receives only its returned length. The result tells the caller whether to
 * open the download dialog. File choices share one folder string, owned by the caller, which each
 * successfully opened file updates.
 */
#include "transfer/CalibrationPreparation.h"

#include "datafiles/PressureCalFile.h"
#include "platform/Bytes.h"
#include "platform/InputFile.h"
#include "platform/MessageSink.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/xFENQ.h"
#include "toolmodel/xHURB.h"
#include "toolmodel/xNIBR.h"
#include "transfer/FENQCalDialog.h"
#include "transfer/NIBRRefCalDialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char* const kBoxCaption = "Message";
const char* const kRequestCaption = "Calibration Request";
const char* const kOpenCaption = "Open";

// The gain as the header keeps it: times 1000, truncated, in 16 bits. The
// dialog allows +-32, so only a gain set some other way could fall outside.
int16_t GainTimes1000(double gain) {
    // Truncation goes toward zero: 1.2345 becomes 1234 and -1.2345 becomes -1234.
    const double scaled = std::trunc(gain * 1000.0);
    // The negated comparison also catches NaN, which would otherwise reach the integer cast, where
    // its result is undefined.
    if (!(scaled >= -32768.0))
        return -32768;
    // Limiting comes before the cast, so a gain of 40 gives 32767 instead of wrapping to a
    // negative number.
    return static_cast<int16_t>(std::min(scaled, 32767.0));
}

// Copies the bit pattern through memcpy, which avoids an aliasing violation, and stores the low
// half first to make eight little-endian bytes.
void PutDoubleLE(uint8_t* p, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    bytes::PutU32LE(p, uint32_t(bits));
    bytes::PutU32LE(p + 4, uint32_t(bits >> 32));
}

} // namespace

const char* const CalibrationPreparation::kCalFilter = "VARDEX calibration files (*.cal *.CAL)";
const char* const CalibrationPreparation::kVornBFilter = "GYRO correction table (*.sct *.SCT)";
const char* const CalibrationPreparation::kVornCFilter = "GYRO-C correction table (*.sct *.SCT)";

// Both arguments are kept as references, so they must outlive this object, and folder changes show
// up in the caller's string.
CalibrationPreparation::CalibrationPreparation(MessageSink& messages, std::string& calibrationsFolder)
    : m_messages(messages), m_calibrationsFolder(calibrationsFolder) {}

int CalibrationPreparation::RunModal(DialogObject& dialog) {
    return m_runModal ? m_runModal(dialog) : dialog.DoModal();
}

void CalibrationPreparation::RememberFolder(const std::string& path) {
    // "/data/cal/x.cal" gives "/data/cal"; a bare file name has no slash and leaves the folder
    // unchanged.
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos)
        m_calibrationsFolder = path.substr(0, slash);
}

CalibrationPreparation::DownloadStart CalibrationPreparation::OnDownloadData(const DownloadState& state,
                                                                             std::span<uint8_t> toolInfo) {
    DownloadStart start;
    if (!state.linkOpen) {
        m_messages.ShowMessage(106, kConnectToTheTool, "", kBoxCaption);
        return start;
    }
    // This road returns before toolInfo is touched and leaves vornCFlag without a value.
    if (state.interfaceMode == 3) {
        start.openDownloadDialog = OpenVornMDownload(state.vornMJobCount);
        return start;
    }
    if (state.firstJobEndBlock == 0) {
        m_messages.ShowMessage(107, kNoJobRecorded, "", kBoxCaption);
        return start;
    }
    // The block is the .BIN header; a shorter one would be a wiring fault.
    if (toolInfo.size() < kToolInfoSize)
        return start;

    // From here the flag holds a value, which tells the caller that the DALK preparation was
    // reached.
    start.vornCFlag = false;
    const Modules& modules = state.modules;
    // Modules are asked for in string order, and an address that occurs twice is asked for twice,
    // the later answer overwriting the header bytes.
    for (const uint8_t address : state.stringAddresses) {
        switch (address) {
        case kHurbAddress:
            if (!modules.hurb)
                break;
            m_messages.ShowMessage(108, kLoadPressureCalibration, "", kRequestCaption);
            // Nothing is returned here: after a cancel or a refused file the coefficients already
            // in the module are the ones written below.
            ReadPressureCalibration(modules.hurb->m_calibration);
            // Eight bytes per coefficient, so the third one (i = 2) starts at 64 + 16 = 80.
            for (int i = 0; i < HurbCalibration::kCount; ++i)
                PutDoubleLE(&toolInfo[kHurbOffset + 8 * size_t(i)], modules.hurb->m_calibration.c[size_t(i)]);
            break;
        case kNibrAddress:
            if (modules.nibr)
                PrepareNibr(*modules.nibr, toolInfo);
            break;
        case kFenqAddress:
            if (modules.fenq)
                PrepareFenq(*modules.fenq, toolInfo);
            break;
        case kVornBAddress:
            // No module object is checked for, because the reader makes missing tool objects
            // itself. A cancelled or refused table stores length 0 and the loop goes on, unlike
            // the VORN-C case.
            m_messages.ShowMessage(109, kLoadGyroCorrectionTable, "", kRequestCaption);
            bytes::PutU16LE(&toolInfo[kGyroBlockOffset],
                            uint16_t(std::clamp(LoadVornBCorrectionTable(), 0, 0xFFFF)));
            break;
        case kVornCAddress: {
            // Set before the table is asked for, so the caller sees true even when the missing
            // table ends the preparation. In that case the modules after this one are not visited,
            // while data already stored for earlier ones stay in place.
            start.vornCFlag = true;
            m_messages.ShowMessage(109, kLoadGyroCorrectionTable, "", kRequestCaption);
            const int length = LoadVornCCorrectionTable();
            // Without its table a VORN-C job cannot be turned into a survey.
            if (length == 0)
                return start;
            // Uses the same header field as the VORN-B length, so with both in one string the
            // later address decides the value.
            bytes::PutU16LE(&toolInfo[kGyroBlockOffset], uint16_t(std::clamp(length, 0, 0xFFFF)));
            break;
        }
        default:
            break;
        }
    }
    m_messages.LogMessage(0, kDownloadDialog);
    start.openDownloadDialog = true;
    return start;
}

bool CalibrationPreparation::OpenVornMDownload(int jobCount) {
    if (jobCount == 0) {
        m_messages.ShowMessage(107, kNoJobRecorded, "", kBoxCaption);
        return false;
    }
    m_messages.LogMessage(0, kDownloadDialog);
    return true;
}

// Cancel keeps the divisor the module already had, and the header byte is written either way.
void CalibrationPreparation::PrepareNibr(xNIBR& nibr, std::span<uint8_t> toolInfo) {
    NIBRRefCalDialog dialog(m_messages);
    dialog.m_reference = 0;
    // 255 is what the operator types to mean no reference.
    if (RunModal(dialog) == DialogObject::IdOk)
        nibr.m_referenceDivisor = dialog.m_reference == 255 ? 0 : dialog.m_reference;
    toolInfo[kNibrOffset] = nibr.m_referenceDivisor;
}

void CalibrationPreparation::PrepareFenq(xFENQ& fenq, std::span<uint8_t> toolInfo) {
    CFENQCalDialog dialog(m_messages);
    // The dialog opens with neutral values rather than the module's current ones; these take
    // effect only through OK, and Cancel keeps what the module holds.
    dialog.m_gain = 1.0;
    dialog.m_offset = 0;
    if (RunModal(dialog) == DialogObject::IdOk) {
        fenq.m_gain = dialog.m_gain;
        fenq.m_countOffset = dialog.m_offset;
    }
    // The unsigned cast keeps the two's complement bits: a gain of -1.5 becomes -1500 and is
    // stored as 0xFA24.
    bytes::PutU16LE(&toolInfo[kFenqGainOffset], uint16_t(GainTimes1000(fenq.m_gain)));
    bytes::PutU16LE(&toolInfo[kFenqOffsetOffset], uint16_t(fenq.m_countOffset));
}

void CalibrationPreparation::ReadPressureCalibration(HurbCalibration& calibration) {
    const std::string path = Ui().GetOpenFileName(kOpenCaption, m_calibrationsFolder, kCalFilter);
    if (path.empty())
        return;
    // The file is parsed into a local object and applied only after every check has passed, so a
    // failure part-way cannot leave mixed coefficients.
    PressureCalFile file;
    const PressureCalResult result = ReadPressureCalFile(path, file);
    if (result.error == PressureCalError::Unreadable) {
        m_messages.PostError(116, kCouldNotOpenFile, inputfile::Said(path, result.detail));
        return;
    }
    // The folder is remembered once the file could be read, even if its contents are then refused,
    // so the next attempt opens in the same place.
    RememberFolder(path);
    if (!result.Ok()) {
        m_messages.PostError(117, kNotACalibrationFile, " (" + result.detail + ")");
        return;
    }
    file.ApplyTo(calibration);
}

int CalibrationPreparation::LoadVornBCorrectionTable() {
    return LoadCorrectionTable(false);
}

int CalibrationPreparation::LoadVornCCorrectionTable() {
    return LoadCorrectionTable(true);
}

// Shared path for both table types; vornC selects the filter, the reader and whether an empty
// result is reported. A cancelled file dialog returns 0 without a message.
int CalibrationPreparation::LoadCorrectionTable(bool vornC) {
    const std::string path =
        Ui().GetOpenFileName(kOpenCaption, m_calibrationsFolder, vornC ? kVornCFilter : kVornBFilter);
    if (path.empty())
        return 0;
    std::string failure;
    std::FILE* file = inputfile::OpenStream(path, "r", CTOOLS::kMaxCalibrationFileBytes, &failure);
    if (!file) {
        m_messages.PostError(114, kCouldNotOpenFile, inputfile::Said(path, failure));
        return 0;
    }
    RememberFolder(path);
    const auto& reader = vornC ? m_readVornCTable : m_readVornBTable;
    int length = 0;
    // The stream must be closed exactly once: a reader takes over that duty, and without one it is
    // closed here and the length stays 0.
    if (reader)
        length = reader(file); // the reader closes the file
    else
        std::fclose(file);
    // Only a VORN-C table of length 0 is reported, since it stops the download; for a VORN-B the 0
    // is just returned.
    if (vornC && length == 0)
        m_messages.PostError(114, kCouldNotOpenFile, inputfile::Said(path, CTOOLS::kNoCalibrationTable));
    return length;
}
