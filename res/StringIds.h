#pragma once

// The ids of the string table's texts, by name. The numbers are the table's
// own: stored logs and other code know the texts by them. A toolbar prompt is
// keyed by the id of its command.
enum StringId : unsigned {
    kBlankText = 129, // a message whose whole text is its variable part
    kReplyTimeout = 134,
    kCouldNotOpenFile = 135,
    kToolListNotLoaded = 137,
    kNotADalkConfigurationFile = 141,
    kFilterFileNotFound = 144,
    kInvalidToolString = 160,
    kCommandNotReceived = 167,
    kFilterDefinitionNotFound = 174,
    kJobDownloaded = 175,
    kNoJobToDownload = 176,
    kConnectToTheTool = 204,
    kNoJobRecorded = 205,
    kLoadPressureCalibration = 206,
    kLoadGyroCorrectionTable = 207,
    kNotACalibrationFile = 209,
    kClosePointsCollection = 210,
    kDownloadDialog = 234,
    kOptionDialog = 241,
    kJobDownloadedLog = 242,
    kConfirmDepthFileDate = 247,
    kNotAParameterDefinition = 270,
    kParameterVersionNotSupported = 271,
    kVerificationVersionUnknown = 289,
    kVerificationCorrupted = 290,
    kVerificationValid = 291,
    kVerificationNotFound = 292,
    kCloseIntervalSelection = 301,
    // Texts of the command composer and the VORN-C setup dialog; the last two
    // are the range check's own texts of the dialogs' number fields.
    kIncorrectArguments = 900,
    kUnknownStoredCommand = 901,
    kEnterAnInteger = 902,
    kEnterIntegerBetween = 903,
    kPromptPlotData = 32797,
    kPromptToolConnection = 32799,
    kPromptFileOpen = 57601,
};
