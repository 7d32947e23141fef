/*
 * Holds the program's message texts in one constant array and finds them by number. FindString
 * does the search and reports a missing id as null; LoadString builds on it and turns that null
 * into an empty text. StringTableRows and StringTableRowCount together expose the same array for
 * walking through it. The array is private to this translation unit and is never modified, so
 * these functions need no set-up call, can be used from several threads, and return pointers that
 * stay valid for the whole run and must not be freed. Texts come back exactly as stored, with no
 * formatting or appending.
 */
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
    {kNoValidDataFound, "No Valid Data found"},
    {kUnitsNotFound, "Units were not found for all channels.\n Check if it is a valid data file"},
    {kNotAValidTimeLasFile, "The selected file is not a valid Time LAS File"},
    {kTooManyChannels, "Too many channels. Maximun number of channels allowed: "},
    {kNoDataChannels, "There are no data channels in the file"},
    {kIncorrectDepthDataFormat, "Incorrect depth data format"},
    {kSessionToolStringIncompatible,
     "Session's ToolString is not compatible with data file. Setting default ToolString"},
    {kStatusLongConsumption,
     "Acquisition was stopped at the last Job due to an excessive consumption over an extended period.\n "
     "Verify the consumption of the modules. .\n Reprogram to enable new adquisitions."},
    {kStatusLowHeadVoltage, "Last connection Error:\n  Low Head Voltage level: "},
    {kStatusUnscheduledTool, "Last connection Error:\n  Unscheduled Tool detected:"},
    {kStatusMissingTool, "Last connection Error:\n  Missing Tool:"},
    {kStatusSupplyFailed, "The supply voltage failed during the last acquisition.\n  Possible discharged "
                          "battery. Reprogram to enable new acquisitions."},
    {kStatusRtcNotResponding, "Last connection Error:\n  Real Time Clock not responding"},
    {kStatusMemoryFull, "Last connection Error:\n  Memory Full"},
    {kStatusMaxJobsReached, "Last connection Error:\n  Maximun number of Jobs reached"},
    {kInvalidToolString, "Invalid ToolString"},
    {kIncorrectDataFormat, "Incorrect data format"},
    {kNotAValidDevice, "One not valid device was detected on your USB port.\nPlease make sure you have "
                       "connected the proper interface box."},
    {kUsbInterfaceNotPresent, "USB Interface not present or not available\nYou may need to disconnect and "
                              "connect again the USB interface"},
    {kComPortConfigurationError, "Error while configuring COM port"},
    {kCommandNotReceived, "The command could not be received by the device !.\nYou may need to disconnect "
                          "and connect again the USB interface"},
    {kDalkNotFound, "The DALK was not found"},
    {kDalkFound, "DALK found"},
    {kNoIntervalsFound, "No intervals were found"},
    {kRollTestNeedsEightStations, "You must have 8 stations to complete a roll test."},
    {kFilterDefinitionNotFound, "Filter Definition File not found"},
    {kJobDownloaded, "Job successfully downloaded"},
    {kNoJobToDownload, "There is no JOB recorded.\nThe Tool connected does not have any data to download"},
    {kMergedDataNotSaved, "Error while trying to save the merged data do the disk"},
    {kDataMergingCompleted, "Data merging completed!"},
    {kAllStationFilesCompleted, "All stations files completed!"},
    {kOverwriteCalibrationQuestion,
     "Press YES if you want to overwrite this calibration in the binary file.\nPress NO if you only want to "
     "generate LAS files with this calibration."},
    {kOverwriteValueQuestion,
     "Press YES if you want to overwrite this value in the binary file.\nPress NO if you only "
     "want to generate LAS files with this value."},
    {kOverwriteValuesQuestion,
     "Press YES if you want to overwrite this values in the binary file.\nPress NO if you "
     "only want to generate LAS files with this values."},
    {kOverwriteGyroTableQuestion,
     "Press YES if you want to overwrite this calibration in the binary file.\nPress NO if you only want to "
     "generate LAS files with this calibration."},
    {kOverwriteLatitudeQuestion,
     "Press YES if you want to overwrite this Latitude in the binary file.\nPress NO if you "
     "only want to generate LAS files with this Latitude."},
    {kOverwriteConnectionTimeQuestion,
     "Press YES if you want to overwrite this Connection Time in the binary "
     "file.\nPress NO if you only want to generate LAS files with this connection "
     "time."},
    {kTableValuesWillBeErased, "Table's values will be erased.\nDo you want to exit ?"},
    {kSynchronizedPlotNotSaved, "Current synchronized data plot has not been saved!.\nDo you want to exit ?"},
    {kDataReferenceTimeMissing, "Data Plot Reference Time Missing"},
    {kDepthReferenceTimeMissing, "Depth Plot Reference Time Missing"},
    {kFilesAlreadySynchronized, "The files are already synchronize"},
    {kFileSuccessfullyCreated, "File Successfully created"},
    {kUnrecognizedDepthUnits, "Unrecognized Depth Units"},
    {kUnitsMissingForChannels, "Units were not found for all channels.\n Check if it is a valid data file"},
    {kDepthNeedsFixedStep, "Depth channel must have fixed step"},
    {kRelativeDepthOutOfRange, "Relative depths must be between -50 and 50 meters."},
    {kNotAValidStationDefinition, "The requested file is not a valid VORN Station Definition"},
    {kClearIntervalsQuestion, "Press YES if you want to clear the current intervals before loading the "
                              "file.\nPress NO if you want to add the file intervals to the current ones."},
    {kConnectToTheTool, "Connect to the Tool"},
    {kNoJobRecorded, "There is no JOB recorded.\nThe Tool connected does not have any data to download"},
    {kLoadPressureCalibration, "Load Pressure Gauge Calibration File"},
    {kLoadGyroCorrectionTable, "Load GYRO Temperature Correcction Table File"},
    {kNotACalibrationFile, "The requested file is not a valid Calibration Format"},
    {kClosePointsCollection, "Close de Data 'Points Collection' window"},
    {kNoAnalysisModule, "No Data Analisys Module installed in the system"},
    {kRequiresDataAndDepthFiles, "Requires Data and Depth files"},
    {kCloseVornIntervalSelection, "Close 'VORN Interval Selection' window"},
    {kRequiresDataFile, "Requires a Data file"},
    {kCloseDataPointsCollection, "Close de Data 'Points Collection' window"},
    {kRequestedFileNotOpened, "The requested file could not be opened"},
    {kRequestedFileInUse,
     "The requested file could not be opened because it is being used by another application"},
    {kNotAValidVornCBinFile, "The requested file is not a valid VORN-C BIN File"},
    {kNotAValidLasFile, "The requested file is not a valid LAS File"},
    {kCloseIntervalSelectionToPlot, "Close the 'Vorn Interval Selection' window to plot other data files"},
    {kCloseIntervalSelectionToClear,
     "Close the 'Vorn Interval Selection' window to be able to clear the plot"},
    {kInvalidDataPoints, "This file contains invalid data points.\nClick on YES to ignore ALL invalid points "
                         "and continue plotting."},
    {kEraseAllPlots, "Do you want to erase all plots from the screen?"},
    {kMemoryHasData,
     "The connected memory has data recorded !.\nDo you want to erase these data and continue programming ?"},
    {kHurbSubsampleAdvice, "It is recommended to sample at maximun rate to correctly visualice the HURB-CCL "
                           "channel.\nPress YES if you want to change the subsample to 0.0666 sec"},
    {kAsciiGeneratorBinOpened, "ASCII Generator - BIN File Opened: "},
    {kDataFilePlotted, "Data LAS File Plotted:  "},
    {kDepthFilePlotted, "Depth File Plotted:  "},
    {kStationIntervalCollection, "Station Interval Collection"},
    {kSynchronizeFilesLog, "Synchronize Files"},
    {kMergeIntervalSelectionLog, "Merge Interval Selection"},
    {kDownloadDialog, "Download Dialog"},
    {kGoCommandOk, "GO command OK"},
    {kPingDalk, "Ping DALK"},
    {kInterfaceModelDalkC, "Interface Model: DALK-C"},
    {kSuccessfulConnection, "Successful Connection:   \n"},
    {kOptionDialog, "Option Dialog"},
    {kJobDownloadedLog, "Job Successfully downloaded:\n"},
    {kProgramDialog, "Program Dialog"},
    {kConfigurationWrite, "Configuration Write: \n"},
    {kStopCommandOk, "STOP command OK"},
    {kConfirmDepthFileDate, "Confirm Depth File's initial date"},
    {kDepthPlotReferenceTime, "Depth Plot Reference Time:"},
    {kDataPlotReferenceTime, "Data Plot Reference Time:"},
    {kStatusAccelerometerFailed, "Last connection Error:\n  VORN Accelerometer Failed #: "},
    {kStatusVornCTurnDeviceFailed, "Last connection Error:\n  VORN-C Turn Device Position Failed #: "},
    {kNoValidIntervalSelected, "No valid interval selected."},
    {kStatusPowerOnConsumption,
     "Acquisition was stopped due to an excessive consumption in power-on.\n (Possible short circuit at PIN "
     "connector).\n Reprogram to enable new adquisitions."},
    {kStatusMotorImuMismatch, "Last connection Error:\n  Mismatched VORN-C Motor/Imu Frequency: "},
    {kNeedsDalkCFirmware, "Only available for DALK-C Firmware Version 0x20 or higher"},
    {kConfirmProgrammedCommand, "Confirm the following Programmed Command: \n"},
    {kStatusVornCGyroscopeFailed, "Last connection Error:\n  VORN-C Gyroscope Failed #: "},
    {kStatusErrorNumber, "Last connection Error #: 0x"},
    {kStatusViduCNotDetected, "Last connection Error:\n VORN-C: VIDU-C not Detected"},
    {kStatusHeadVoltageDrop, "Last connection Error:\n Head Voltage Drop:"},
    {kLowLevelCommandLog, "Low Level Command:"},
    {kStationDepthFileQuestion,
     "Station Depth File Detected. Do you want to overwrite current depth column?"},
    {kUsbDriverWarning, "Orvan USB Interface works with USBXpress Driver Version 3.2.0 or 3.3.0\nRefer to "
                        "User's Manual to install the correct Drivers."},
    {kCompleteStationRequired,
     "At least one complete Diferencial Station\n is required to generate a Report."},
    {kNoDepthChannel, "No Depth Channel found in Depth File."},
    {kNotVornCProcessedLas, "The plotted LAS file is not a VORN-C processed data LAS."},
    {kRequiresLasOrTxtDataFile, "Requires LAS or TXT Data File"},
    {kRequiresPressureAndTemperature, "Requires Pressure and Temperature  Data Channels"},
    {kNotAParameterDefinition, "The requested file is not a valid Parameter Definition"},
    {kParameterVersionNotSupported, "The requested file version is not supported. Upgrade VardexQDX."},
    {kUsbInterfaceNotResponding,
     "USB Interface is not responding\nPlease disconnect and connect again the USB interface"},
    {kDalkCInterfaceFound, "USB Interface for DALK-C found."},
    {kSyncDepthDataQuestion, "Press YES to automatically synchronize Depth Data to VORN file."},
    {kAutoSynchNeedsChannel, "Pressure or Accelerometer channel is required for AutoSynch."},
    {kVornMInterfaceFound, "USB Interface for VORN_M found."},
    {kWirelessInterfaceFound, "USB Wireless Interface for VORN-M  found."},
    {kVornMToolFound, "VORN-M found"},
    {kVornMNotFound, "The VORN-M was not found"},
    {kStatusSupplyTooHigh, "The supply voltage is to high."},
    {kStatusVornMPowerOnConsumption, "Acquisition was stopped due to an excessive consumption in power-on.\n "
                                     "Reprogram to enable new adquisitions."},
    {kStatusViduMNotDetected, "Last connection Error:\n VIDU-M not Detected"},
    {kStatusTurnDeviceFailed, "Last connection Error:\n  Turn Device Position Failed #: "},
    {kStatusGyroscopeFailed, "Last connection Error:\n  Gyroscope Failed #: "},
    {kEraseRecordedData, "The connected memory has data recorded !.\nDo you want to erase these data?"},
    {kConnectVornMForOnline, "Connect to the VORN-M before starting Online session."},
    {kCalibrationLoaded, "Calibration Successfully loaded."},
    {kVerificationVersionUnknown, "Verification Code Version not recognized.\n Update Vardex Version"},
    {kVerificationCorrupted, "Corrupted File.\n   Verification Code doesn't match."},
    {kVerificationValid, "Valid File. \n Verification Code Validated."},
    {kVerificationNotFound, "Verification Code not found"},
    {kRequiresLasDataFile, "Requires LAS Data file"},
    {kCalibrationLoadError, "Error while loading Calibration."},
    {kDalkBInterfaceFound, "USB Interface for DALK-B found."},
    {kNeedsNewerProgram, "This module should be used with a newer version of VardexQDX."},
    {kConnectVornMFirst, "Connect to the VORN-M before running this script file."},
    {kRequiresContinuousModeLas, "Requires VORN Continuous Mode LAS file."},
    {kOpenMergedFilesQuestion,
     "Do you want to open the merged files with 3Vadevivo?\n(This action may take several minutes)"},
    {kCloseIntervalSelection,
     "Close the 'Vorn Interval Selection' window to be able to change Program Options"},
    {kTurnDeviceError, "Turn Device Error, please check Pos0 and Pos180"},
    {kWarningCaption, "Warning"},
    {kDepthFileDateMismatch, "Depth File Date doesn't match\nRequires Normal/Advanced User"},
    {kErrorCaption, "Error"},
    {kInitialAzimuthRequired, "Initial Acimut Required [deg]"},
    {kTimeColumnName, "Time"},
    {kRotorPositionsText, "Rotor Pos:        Pos A: %i   Pos B: %i"},
    {kHmsUnitLabel, "HH:MM:SS"},
    {kDegCUnitLabel, "degC"},
    {kResetAcimut, "Reset Acimut"},
    {kForceAcimut, "Force Acimut"},
    {kDeleteInterval, "Delete Interval"},
    {kDeleteCompleteStation, "Delete Complete Station"},
    {kInputReferenceAzimuth, "Input Reference Acimut [degrees]"},
    {kIncorrectArguments, "Incorrect Arguments"},
    {kUnknownStoredCommand, "Unknown command:"},
    {kEnterAnInteger, "Please enter an integer."},
    {kEnterIntegerBetween, "Please enter an integer between "},
    {kStationTableFull, "The station table is full (1000 stations): the station was not added."},
    {kNoiseIntervalListFull, "The noise interval list is full (100 intervals): the search stopped there."},
    {kRotorReferencesTooClose,
     "Pos A and Pos B must be at least 100 counts apart: the rotor references were not changed."},
    {kRollTestPositionsMissing, "The roll test needs two stations at each roll position (0, 90, 180 and 270 "
                                "degrees): no report was written."},
    {kOnlineReportSaved, "VORN-M link lost: the online report was saved as "},
    {kReportWrittenTo, "The report could not be opened for viewing. It was written to "},
    {kDocumentNotOpened, "No program could open the document: "},
    {kRowsEndAtBadRow, "A data row does not hold one value per column: the rows before it were loaded, "
                       "the rest of the file was not. Line "},
    {kWrappedLasNotRead, "Wrapped LAS files (WRAP. YES) cannot be read: write the file with one line per "
                         "depth step (WRAP. NO)."},
    {kOnlineReportNotWritten, "The online report could not be written whole and was not saved (an earlier "
                              "file of that name is unchanged): "},
    {kScriptReportNotWritten, "The script's report could not be written whole and was not saved (an earlier "
                              "file of that name is unchanged); no more of the script was run: "},
    {kNewOnlineReportNotWritten, "The online report could not be written whole and was not saved: "},
    {kNewScriptReportNotWritten,
     "The script's report could not be written whole and was not saved; no more of the script was run: "},
    {kFileNotWrittenWhole, "The file could not be written whole and was not kept: "},
    {kSomeFilesNotMade, "Not every file was made. Files that failed: "},
    {kNoMergedFileMade,
     "No file was merged: no row of the grid holds a start time and a different end time."},
    {kSessionLogNotOpened, "The session log cannot be opened: "},
    {kSettingsNotReadWhole, "The settings file could not be read whole, so the settings it does not give are "
                            "at their defaults: "},
    {kSessionLogNotWritten, "The session log cannot be written, so messages are listed here but not logged "
                            "until it can be: "},
    {kProgramFolderNotMade, "The program folder could not be made, so ToolList.txt, ChannelFilters.txt and "
                            "UserSession.txt cannot be used: "},
    {kSessionLogKeptIn, "The session log is kept in "},
    {kNoSessionLog, "No session log is kept this session, as no folder for it could be made: "},
    {kToolListMissing, "The tool catalogue is missing, so no tools can be chosen for a string: "},
    {kToolListNotRead, "The tool catalogue could not be read, so no tools can be chosen for a string: "},
    {kChannelFiltersMissing, "The channel filter file is missing and could not be made, so the channels are "
                             "not filtered: "},
    {kChannelFiltersNotRead, "The channel filter file could not be read, so the channels are not filtered: "},
    {kUnitsAtDefaults, "The stored units choose no unit of these quantities, so they are shown in their "
                       "default units: "},
    {kJobDownloadFailed, "Download failed, "},
    {kPutManualIntoFolder, "The document was not found. Put VardexQDX_OperacionBasicaVORNM.pdf into "},
    {kRowsEndAtNotANumber, "A data row holds a value that is not a number: the rows before it were loaded, "
                           "the rest of the file was not. Line "},
    {kFirstRowNotNumbers, "The depth file was not loaded: its first data row holds a value that is not a "
                          "number. Line "},
    {kDownloadStopped, "Download stopped as the session ended, "},
    {kFileNotWritten, "The file was not written: "},
    {kFileNotWrittenEarlierKept, "The file was not written (an earlier file of that name is unchanged): "},
    {kFileNotWrittenWholeEarlierKept, "The file could not be written whole and was not kept (an earlier file "
                                      "of that name is unchanged): "},
    {kHeaderNotInCodePage, "The header was not saved: its file is in the Windows-1252 code page, which has "
                           "no character for "},
    {kInterruptedFilesNotWhole, "Files that an earlier run was storing together when it stopped could not be "
                                "made whole: "},
    {kPromptPlotData, "Plots the data recovered from the tool\nPlot Data"},
    {kPromptToolConnection,
     "Connecting with tool and get ready to download or programming\nTool Connection "},
    {kPromptFileOpen, "Open a BIN document to create a new ASCII file\nBIN to ASCII"},
    {kNotAValidTimeTxtFile, "The selected file is not a valid Time TXT File"},
};

} // namespace

// Takes a plain int, so a StringId converts by itself and a number from elsewhere can be looked up
// too. A null result means that no row has the id, which a caller has to test before using the
// text; LoadString does so for callers that only want something to show. Several ids share one
// wording, for example 135 and 216, or 176 and 205, so a text does not identify its id, and a
// change of wording may have to be made in more than one row.
const char* FindString(int id) {
    // One past the last row: it bounds the search and is also what the search returns for an id
    // above the highest one, so it may be compared but not read.
    const auto* end = std::end(kRows);
    // lower_bound gives the first row whose id is not less than the one sought, in about eight
    // comparisons for the two hundred or so rows. It relies on ascending ids: a row placed out of
    // order can be missed although it is there, with no error from the compiler. If an id were
    // entered twice, the first of its rows would be the one found. The comparison takes a row and
    // a number, in that order, because the value sought is an id and not a whole entry.
    const auto* row = std::lower_bound(std::begin(kRows), end, id,
                                       [](const StringTableEntry& e, int v) { return e.id < v; });
    // The search ends at a neighbour when the id has no row, so the id must be compared again. For
    // 133 it stops at the row of 134 and the result is null; for 60000, above the last id 59142,
    // it stops at the end. The end test has to come first, since the second test reads the row.
    return row != end && row->id == id ? row->text : nullptr;
}

// For callers that put the text straight into a message or a std::string, where a null pointer
// would not be allowed. The price is that a missing id goes unnoticed and shows as an empty text;
// use FindString where the difference matters. Placeholders are left in place: 362 is returned
// with its two %i still in it, and its user has to supply the two numbers.
const char* LoadString(int id) {
    const char* text = FindString(id);
    // The empty literal has static storage like the table's texts, so callers can treat both
    // results alike. It cannot be confused with kBlankText, whose text is one space.
    return text ? text : "";
}

// Gives the first row of the array itself, not a copy, for code that goes through the whole table.
// There is no closing row to stop at, so the loop must be bounded by StringTableRowCount: valid
// indexes run from 0 to the count less one. The rows come in ascending order of id, with gaps
// between the ids, so an index is not an id: index 0 holds 129, and index 4 holds 134 because 133
// has no row.
const StringTableEntry* StringTableRows() {
    // The array decays to a pointer here and loses its length, which is why the count has a
    // function of its own.
    return kRows;
}

// Goes with StringTableRows, as the upper bound for its index. It counts rows, not the span of the
// ids, so it must not be used to check whether an id is valid; FindString answers that.
int StringTableRowCount() {
    // The size is taken from the array's type, so it follows by itself when a row is added or
    // removed. That works only while kRows is a true array visible here; std::size does not accept
    // a plain pointer. The cast turns the unsigned size into the int that the interface uses for
    // ids and counts, and the table is far too small for it to overflow.
    return static_cast<int>(std::size(kRows));
}
