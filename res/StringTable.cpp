#include "res/StringTable.h"

#include "res/StringIds.h"

#include <algorithm>
#include <iterator>

namespace {

// Rows sorted by id; FindString searches by halving. Add new rows in id order.
const StringTableEntry kRows[] = {
    {kBlankText, " "},
    {kReplyTimeout, "Timeout while waiting for the device's answer"},
    {kCouldNotOpenFile, "The requested file could not be opened"},
    {kToolListNotLoaded,
     "Tool string list file could not be loaded\nWithout a tool list the ToolString can not be defined"},
    {kNotADalkConfigurationFile, "The requested file is no a valid DALK Configuration File"},
    {kFilterFileNotFound, "Filter Definition File not found, generating one with default values"},
    {kInvalidToolString, "Invalid ToolString"},
    {kCommandNotReceived,
     "The command could not be received by the device !.\nYou may need to disconnect and connect "
     "again the USB interface"},
    {kFilterDefinitionNotFound, "Filter Definition File not found"},
    {kJobDownloaded, "Job successfully downloaded"},
    {kNoJobToDownload, "There is no JOB recorded.\nThe Tool connected does not have any data to download"},
    {kConnectToTheTool, "Connect to the Tool"},
    {kNoJobRecorded, "There is no JOB recorded.\nThe Tool connected does not have any data to download"},
    {kLoadPressureCalibration, "Load Pressure Gauge Calibration File"},
    {kLoadGyroCorrectionTable, "Load GYRO Temperature Correcction Table File"},
    {kNotACalibrationFile, "The requested file is not a valid Calibration Format"},
    {kClosePointsCollection, "Close de Data 'Points Collection' window"},
    {kDownloadDialog, "Download Dialog"},
    {kOptionDialog, "Option Dialog"},
    {kJobDownloadedLog, "Job Successfully downloaded:\n"},
    {kConfirmDepthFileDate, "Confirm Depth File's initial date"},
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
