#pragma once

// The ids of the string table's texts, by name. The numbers are the table's
// own: stored logs and other code know the texts by them. A toolbar prompt is
// keyed by the id of its command.
enum StringId : unsigned {
    kBlankText = 129, // a message whose whole text is its variable part
    kConfigurationFileLoaded = 130,
    kConfigurationFileSaved = 131,
    kRtcSynchronised = 132,
    kReplyTimeout = 134,
    kCouldNotOpenFile = 135,
    kToolListNotLoaded = 137,
    kConfigurationRead = 138,
    kNoReplyFromInterface = 139,
    kNoAcknowledgeFromDalk = 140,
    kNotADalkConfigurationFile = 141,
    kConfigurationProgrammed = 142,
    kLackOfSyncFlag = 143,
    kFilterFileNotFound = 144,
    kNoValidDataFound = 145,
    kUnitsNotFound = 146,
    kNotAValidTimeLasFile = 147,
    kTooManyChannels = 148,
    kNoDataChannels = 149,
    kIncorrectDepthDataFormat = 150,
    kSessionToolStringIncompatible = 151,
    // Last-connection statuses reported by the DALK head and the VORN-M.
    kStatusLongConsumption = 152,
    kStatusLowHeadVoltage = 153,
    kStatusUnscheduledTool = 154,
    kStatusMissingTool = 155,
    kStatusSupplyFailed = 156,
    kStatusRtcNotResponding = 157,
    kStatusMemoryFull = 158,
    kStatusMaxJobsReached = 159,
    kInvalidToolString = 160,
    kIncorrectDataFormat = 163,
    kNotAValidDevice = 164,
    kUsbInterfaceNotPresent = 165,
    kComPortConfigurationError = 166,
    kCommandNotReceived = 167,
    kDalkNotFound = 168,
    kDalkFound = 169,
    kNoIntervalsFound = 170,
    kRollTestNeedsEightStations = 172,
    kFilterDefinitionNotFound = 174,
    kJobDownloaded = 175,
    kNoJobToDownload = 176,
    kMergedDataNotSaved = 177,
    kDataMergingCompleted = 179,
    kAllStationFilesCompleted = 180,
    kOverwriteCalibrationQuestion = 184,
    kOverwriteValueQuestion = 185,
    kOverwriteValuesQuestion = 186,
    kOverwriteGyroTableQuestion = 187,
    kOverwriteLatitudeQuestion = 188,
    kOverwriteConnectionTimeQuestion = 189,
    kTableValuesWillBeErased = 190,
    kSynchronizedPlotNotSaved = 191,
    kDataReferenceTimeMissing = 192,
    kDepthReferenceTimeMissing = 193,
    kFilesAlreadySynchronized = 194,
    kFileSuccessfullyCreated = 195,
    kUnrecognizedDepthUnits = 196,
    kUnitsMissingForChannels = 197,
    kDepthNeedsFixedStep = 198,
    kRelativeDepthOutOfRange = 199,
    kNotAValidStationDefinition = 200,
    kClearIntervalsQuestion = 203,
    kConnectToTheTool = 204,
    kNoJobRecorded = 205,
    kLoadPressureCalibration = 206,
    kLoadGyroCorrectionTable = 207,
    kNotACalibrationFile = 209,
    kClosePointsCollection = 210,
    kNoAnalysisModule = 211,
    kRequiresDataAndDepthFiles = 212,
    kCloseVornIntervalSelection = 213,
    kRequiresDataFile = 214,
    kCloseDataPointsCollection = 215,
    kRequestedFileNotOpened = 216,
    kRequestedFileInUse = 217,
    kNotAValidVornCBinFile = 218,
    kNotAValidLasFile = 220,
    kCloseIntervalSelectionToPlot = 221,
    kCloseIntervalSelectionToClear = 222,
    kInvalidDataPoints = 223,
    kEraseAllPlots = 224,
    kMemoryHasData = 225,
    kHurbSubsampleAdvice = 226,
    kAsciiGeneratorBinOpened = 227,
    kDataFilePlotted = 229,
    kDepthFilePlotted = 230,
    kStationIntervalCollection = 231,
    kSynchronizeFilesLog = 232,
    kMergeIntervalSelectionLog = 233,
    kDownloadDialog = 234,
    kGoCommandOk = 235,
    kPingDalk = 236,
    kInterfaceModelDalkC = 237,
    kSuccessfulConnection = 240,
    kOptionDialog = 241,
    kJobDownloadedLog = 242,
    kProgramDialog = 243,
    kConfigurationWrite = 245,
    kStopCommandOk = 246,
    kConfirmDepthFileDate = 247,
    kDepthPlotReferenceTime = 248,
    kDataPlotReferenceTime = 249,
    kStatusAccelerometerFailed = 250,
    kStatusVornCTurnDeviceFailed = 251,
    kNoValidIntervalSelected = 252,
    kStatusPowerOnConsumption = 253,
    kStatusMotorImuMismatch = 254,
    kNeedsDalkCFirmware = 255,
    kConfirmProgrammedCommand = 256,
    kStatusVornCGyroscopeFailed = 257,
    kStatusErrorNumber = 258,
    kStatusViduCNotDetected = 259,
    kStatusHeadVoltageDrop = 260,
    kLowLevelCommandLog = 261,
    kStationDepthFileQuestion = 262,
    kUsbDriverWarning = 263,
    kCompleteStationRequired = 264,
    kNoDepthChannel = 265,
    kNotVornCProcessedLas = 266,
    kRequiresLasOrTxtDataFile = 268,
    kRequiresPressureAndTemperature = 269,
    kNotAParameterDefinition = 270,
    kParameterVersionNotSupported = 271,
    kUsbInterfaceNotResponding = 272,
    kDalkCInterfaceFound = 273,
    kSyncDepthDataQuestion = 274,
    kAutoSynchNeedsChannel = 275,
    kVornMInterfaceFound = 276,
    kWirelessInterfaceFound = 277,
    kVornMToolFound = 278,
    kVornMNotFound = 279,
    kStatusSupplyTooHigh = 280,
    kStatusVornMPowerOnConsumption = 281,
    kStatusViduMNotDetected = 282,
    kStatusTurnDeviceFailed = 283,
    kStatusGyroscopeFailed = 284,
    kEraseRecordedData = 285,
    kConnectVornMForOnline = 286,
    kCalibrationLoaded = 287,
    kVerificationVersionUnknown = 289,
    kVerificationCorrupted = 290,
    kVerificationValid = 291,
    kVerificationNotFound = 292,
    kRequiresLasDataFile = 293,
    kCalibrationLoadError = 295,
    kDalkBInterfaceFound = 296,
    kNeedsNewerProgram = 297,
    kConnectVornMFirst = 298,
    kRequiresContinuousModeLas = 299,
    kOpenMergedFilesQuestion = 300,
    kCloseIntervalSelection = 301,
    kTurnDeviceError = 302,
    kWarningCaption = 303,
    kDepthFileDateMismatch = 305,
    kErrorCaption = 306,
    kInitialAzimuthRequired = 311,
    kTimeColumnName = 335,
    kRotorPositionsText = 362,
    // The station table's clock unit and its right-button menus.
    kHmsUnitLabel = 427,
    kDegCUnitLabel = 428,
    kResetAcimut = 478,
    kForceAcimut = 479,
    kDeleteInterval = 480,
    kDeleteCompleteStation = 481,
    kInputReferenceAzimuth = 482,
    // Texts of the command composer and the VORN-C setup dialog; the last two
    // are the range check's own texts of the dialogs' number fields.
    kIncorrectArguments = 900,
    kUnknownStoredCommand = 901,
    kEnterAnInteger = 902,
    kEnterIntegerBetween = 903,
    // The survey's station table and noise-interval list are full.
    kStationTableFull = 2110,
    kNoiseIntervalListFull = 2111,
    // Rotor references too close to scale the rotor, and a roll test whose
    // positions are not filled two by two.
    kRotorReferencesTooClose = 2112,
    kRollTestPositionsMissing = 2113,
    // The online report written by itself after the VORN-M link was lost.
    kOnlineReportSaved = 2140,
    // Files the program could not hand to the desktop: a report written but
    // not opened.
    kReportWrittenTo = 2161,
    kDocumentNotOpened = 2162,
    // Data files of other programs: a row with the wrong number of values
    // ends the rows read (the line follows the text), and a wrapped LAS file.
    kRowsEndAtBadRow = 2171,
    kWrappedLasNotRead = 2172,
    // Reports that could not be written whole (a full disk): nothing was
    // kept under the name; the path and the system's reason follow. The
    // first two say an earlier file of that name is unchanged, the other
    // two are for a name that held no file.
    kOnlineReportNotWritten = 2200,
    kScriptReportNotWritten = 2201,
    kNewOnlineReportNotWritten = 2202,
    kNewScriptReportNotWritten = 2203,
    // A file that could not be written whole (nothing of it is kept; the
    // path and the system's reason follow), and the summary of a run of
    // files of which some failed (the count follows).
    kFileNotWrittenWhole = 2210,
    kSomeFilesNotMade = 2211,
    // A run of files in which no row named a file.
    kNoMergedFileMade = 2212,
    // The month's session log that cannot be opened at its name (the path
    // and the reason follow, then where the log is kept instead).
    kSessionLogNotOpened = 2219,
    // Start-up faults, said once the main window is up, and the session log
    // that cannot be written (said once a session, never logged).
    kSettingsNotReadWhole = 2220,
    kSessionLogNotWritten = 2221,
    kProgramFolderNotMade = 2222,
    kSessionLogKeptIn = 2223,
    kNoSessionLog = 2224,
    kToolListMissing = 2225,
    kToolListNotRead = 2226,
    kChannelFiltersMissing = 2227,
    kChannelFiltersNotRead = 2228,
    // The stored units choose no unit of some quantities (their names follow).
    kUnitsAtDefaults = 2229,
    // A job download that ended unfinished; the job ("Job #: 3 \n") and the
    // reason follow.
    kJobDownloadFailed = 2230,
    // The VORN-M Basics document is not in the documentation folder (the
    // folder follows).
    kPutManualIntoFolder = 2240,
    // A LAS depth file's value that is not a number ends its rows, or, in
    // its first row, refuses the file (the line, column and value follow).
    kRowsEndAtNotANumber = 2241,
    kFirstRowNotNumbers = 2242,
    // A job download ended by the end of the session (SIGTERM at log-out):
    // the job ("Job #: 3 \n") and what became of its files follow.
    kDownloadStopped = 2243,
    // A file that was not stored (the path and the reason follow): refused
    // or given up before anything of it was written, with or without an
    // earlier file of that name, and, cut short, over an earlier file that
    // stays unchanged (kFileNotWrittenWhole says it of a new name).
    kFileNotWritten = 2250,
    kFileNotWrittenEarlierKept = 2251,
    kFileNotWrittenWholeEarlierKept = 2252,
    // A job header not saved: its file is in Windows-1252, which has no byte
    // for a character typed (the character and its line follow).
    kHeaderNotInCodePage = 2283,
    // Files that an earlier run stored together and was stopped between:
    // an earlier file that could not be put back (where its copy is kept
    // follows).
    kInterruptedFilesNotWhole = 2290,
    kPromptPlotData = 32797,
    kPromptToolConnection = 32799,
    kPromptFileOpen = 57601,
    kNotAValidTimeTxtFile = 59142,
};

// The text of a file that was not stored: whether anything of it had been
// written, and whether an earlier file of that name stands unchanged.
constexpr StringId FileNotStoredText(bool anythingWritten, bool earlierKept) {
    if (!anythingWritten)
        return earlierKept ? kFileNotWrittenEarlierKept : kFileNotWritten;
    return earlierKept ? kFileNotWrittenWholeEarlierKept : kFileNotWrittenWhole;
}
