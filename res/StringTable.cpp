#include "res/StringTable.h"

#include "res/StringIds.h"

#include <algorithm>
#include <iterator>

namespace {

// Rows sorted by id; FindString searches by halving. Add new rows in id order.
const StringTableEntry kRows[] = {
    {kBlankText, " "},
    {kConfigurationFileLoaded, "Configuration File Loaded: "},
    {kConfigurationFileSaved, "Configuration File saved:  "},
    {kRtcSynchronised, "RTC synchroniced"},
    {kReplyTimeout, "Timeout while waiting for the device's answer"},
    {kCouldNotOpenFile, "The requested file could not be opened"},
    {kToolListNotLoaded,
     "Tool string list file could not be loaded\nWithout a tool list the ToolString can not be defined"},
    {kConfigurationRead, "DALK Configuration Successfully read: \n"},
    {kNoReplyFromInterface, "There is not reply from the Interface box.\nPlease disconnect it from the "
                            "computer, then reconnect it and try again."},
    {kNoAcknowledgeFromDalk, "No ACKNOWLEDGE from DALK"},
    {kNotADalkConfigurationFile, "The requested file is no a valid DALK Configuration File"},
    {kConfigurationProgrammed, "Configuration Programmed"},
    {kLackOfSyncFlag, "Lack of Sync Flag Active"},
    {kFilterFileNotFound, "Filter Definition File not found, generating one with default values"},
    {kInvalidToolString, "Invalid ToolString"},
    {kConnectToTheTool, "Connect to the Tool"},
    {kNoJobRecorded, "There is no JOB recorded.\nThe Tool connected does not have any data to download"},
    {kLoadPressureCalibration, "Load Pressure Gauge Calibration File"},
    {kLoadGyroCorrectionTable, "Load GYRO Temperature Correcction Table File"},
    {kNotACalibrationFile, "The requested file is not a valid Calibration Format"},
    {kClosePointsCollection, "Close de Data 'Points Collection' window"},
    {kMemoryHasData,
     "The connected memory has data recorded !.\nDo you want to erase these data and continue programming ?"},
    {kHurbSubsampleAdvice, "It is recommended to sample at maximun rate to correctly visualice the HURB-CCL "
                           "channel.\nPress YES if you want to change the subsample to 0.0666 sec"},
    {kDownloadDialog, "Download Dialog"},
    {kOptionDialog, "Option Dialog"},
    {kProgramDialog, "Program Dialog"},
    {kConfigurationWrite, "Configuration Write: \n"},
    {kConfirmDepthFileDate, "Confirm Depth File's initial date"},
    {kNeedsDalkCFirmware, "Only available for DALK-C Firmware Version 0x20 or higher"},
    {kConfirmProgrammedCommand, "Confirm the following Programmed Command: \n"},
    {kNotAParameterDefinition, "The requested file is not a valid Parameter Definition"},
    {kParameterVersionNotSupported, "The requested file version is not supported. Upgrade VardexQDX."},
    {kVerificationVersionUnknown, "Verification Code Version not recognized.\n Update Vardex Version"},
    {kVerificationCorrupted, "Corrupted File.\n   Verification Code doesn\u00ef\u00bf\u00bdt match."},
    {kVerificationValid, "Valid File. \n Verification Code Validated."},
    {kVerificationNotFound, "Verification Code not found"},
    {kCloseIntervalSelection,
     "Close the 'Vorn Interval Selection' window to be able to change Program Options"},
    {kIncorrectArguments, "Incorrect Arguments"},
    {kUnknownStoredCommand, "Unknown command:"},
    {kEnterAnInteger, "Please enter an integer."},
    {kEnterIntegerBetween, "Please enter an integer between "},
    {kPromptPlotData, "Plots the data recovered from the tool\nPlot Data"},
    {kPromptToolConnection,
     "Connecting with tool and get ready to download or programming\nTool Connection "},
    {kPromptFileOpen, "Open a BIN document to create a new ASCII file\nBIN to ASCII"},
};

} // namespace

const char* FindString(int id) {
    const auto* end = std::end(kRows);
    const auto* row = std::lower_bound(std::begin(kRows), end, id,
                                       [](const StringTableEntry& e, int v) { return e.id < v; });
    return row != end && row->id == id ? row->text : nullptr;
}

const char* LoadString(int id) {
    const char* text = FindString(id);
    return text ? text : "";
}

const StringTableEntry* StringTableRows() {
    return kRows;
}

int StringTableRowCount() {
    return static_cast<int>(std::size(kRows));
}
