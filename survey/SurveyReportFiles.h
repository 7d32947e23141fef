#pragma once

#include <cstdint>
#include <string>

// The names of survey report files: the default name from the well and the
// log, the extension of a save-dialog filter and the text and PDF forms of
// one report's path. Filters come in the form "Description (*.ext)|*.ext||".
namespace surveyreport {

// Well name, "_" and the log's name without its extension, then the suffix.
// A slash or backslash in the well name becomes "_", so that the name stays
// a plain file name.
std::string DefaultReportName(const std::string& wellName, const std::string& logPath,
                              const std::string& suffix);
// The extension ".ext" of a filter; "" for a filter too short to hold one.
std::string FilterExtension(const std::string& filter);
// The filter as the save dialog takes it ("Description (*.ext)").
std::string DialogFilter(const std::string& filter);
// A final ".pdf" in any case becomes ".txt": the PDF printed beside the
// report must never overwrite its text.
std::string TextPathOf(const std::string& path);
// A final ".txt" in any case becomes ".pdf".
std::string PdfPathOf(const std::string& textPath);

} // namespace surveyreport

// The report being written.
struct SurveyReportState {
    // The text file the last OpenReportFile created.
    std::string path;
    // Where the verification line of the report being written starts.
    int64_t codeLine = -1;
};
