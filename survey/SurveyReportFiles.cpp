/*
 * Names, opens, fills and closes the text reports of a survey, then shows them to the user.
 * OpenReportFile picks the path and records it in m_report, which the later steps read: the
 * placeholder step notes where the verification line starts and FinalizeReportFile needs that
 * position, while StoreReportFile closes a report without a code. Both end in ReportStored, which
 * moves the output folder, or in ReportNotStored, which discards the file and posts an error.
 * ShowSurveyReport prints the text to PDF and opens one of the two.
 */
#include "survey/SurveyReportFiles.h"

#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "platform/ProposedPath.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "platform/VerificationCode.h"
#include "res/StringIds.h"
#include "survey/LogTime.h"
#include "survey/SurveyHost.h"
#include "survey/VornSurvey.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/UnitTables.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace surveyreport {

namespace {

bool EndsWithNoCase(const std::string& text, std::string_view tail) {
    // The length check comes first because stepping back past the start of the text would be
    // undefined.
    if (text.size() < tail.size())
        return false;
    // The casts to uint8_t keep bytes above 127 from reaching std::tolower as negative values,
    // which it does not accept.
    return std::equal(tail.begin(), tail.end(), text.end() - std::ptrdiff_t(tail.size()),
                      [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); });
}

std::string ReplaceEnd(const std::string& path, std::string_view from, std::string_view to) {
    if (!EndsWithNoCase(path, from))
        return path;
    return path.substr(0, path.size() - from.size()) + std::string(to);
}

} // namespace

// Well "A/1", log "run7.bin" and suffix "_rep" give "A_1_run7_rep".
std::string DefaultReportName(const std::string& wellName, const std::string& logPath,
                              const std::string& suffix) {
    std::string name = wellName;
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    if (!name.empty())
        name += "_";
    name += proposedpath::FileNameOf(logPath);
    const size_t dot = name.find_last_of('.');
    name = dot == std::string::npos ? std::string() : name.substr(0, dot);
    return name + suffix;
}

std::string FilterExtension(const std::string& filter) {
    if (filter.size() < 6)
        return {};
    // The last six characters of "Text (*.txt)|*.txt||" are ".txt||", and the first four of those
    // are the extension, so this fits three-letter extensions only.
    return filter.substr(filter.size() - 6, 4);
}

std::string DialogFilter(const std::string& filter) {
    // Without a bar, find returns npos and the filter comes back whole.
    return filter.substr(0, filter.find('|'));
}

std::string TextPathOf(const std::string& path) {
    return ReplaceEnd(path, ".pdf", ".txt");
}

std::string PdfPathOf(const std::string& textPath) {
    return ReplaceEnd(textPath, ".txt", ".pdf");
}

} // namespace surveyreport

namespace {

constexpr int kReportFileErrorCode = 554;
constexpr double kFeetToMetres = 0.3048;

using Table = VornStationTable;

} // namespace

std::unique_ptr<OutputFile> VornSurvey::OpenReportFile(const std::string& filter, const std::string& suffix) {
    const std::string name = surveyreport::DefaultReportName(m_strWellName, m_strBinPath, suffix);
    const std::string extension = surveyreport::FilterExtension(filter);
    const std::string folder = m_host.Context().OutputFolder();
    std::string path;
    // A Basic user gets no dialog: the report goes straight to the proposed name in the output
    // folder.
    if (m_host.Context().IsBasicUser()) {
        path = proposedpath::Join(folder, name + extension);
    } else {
        // A name typed without an extension gets the filter's own.
        path = Ui().GetSaveFileName("Save As", proposedpath::Join(folder, name + extension),
                                    surveyreport::DialogFilter(filter), extension);
        // Cancel returns null without a message, and m_report keeps the values of the previous
        // report.
        if (path.empty())
            return nullptr;
    }
    // Set before the file is opened, so that the error below can name the path.
    m_report.path = surveyreport::TextPathOf(path);
    auto file = std::make_unique<OutputFile>();
    if (!file->Open(m_report.path)) {
        m_host.Messages().PostError(kReportFileErrorCode, kCouldNotOpenFile,
                                    ": " + m_report.path + " (" + file->Failure() + ")");
        return nullptr;
    }
    // A position left from the previous report must not survive: FinalizeReportFile takes -1 as
    // having no verification line.
    m_report.codeLine = -1;
    return file;
}

void VornSurvey::WriteStationDefinitions(OutputFile& file) {
    file.Write(StationDefinitionsText());
}

std::string VornSurvey::StationDefinitionsText() const {
    const int rows = m_table.Rows();
    std::string block = "#" + std::string(64, '-') + "\n";
    block += IsVornM() ? "#VORNM Station Definitions - " : "#VORNC Station Definitions - ";
    block += m_host.Context().m_versionText + "\n";
    block += "#Start [s] ; End [s] ; Depth [m] ; SteadyLimit [s] ; OK/OUT/REF \n";
    // The loop below runs from row 2 to rows - 3, which makes rows - 4 lines: a grid of 10 rows
    // gives rows 2 to 7 and a count of 6.
    block += numbers::Format("#Stations: %i\n", rows - 4);
    const auto time = [this](int row, int column, const char* empty) {
        if (!m_table.HasText(row, column))
            return std::string(empty);
        return numbers::Format("%0.2f", double(m_table.ReadGridTime(row, column)));
    };
    for (int row = 2; row <= rows - 3; ++row) {
        std::string line =
            m_table.HasText(row, Table::kColStart)
                ? numbers::Format("# %0.2f", double(m_table.ReadGridTime(row, Table::kColStart)))
                : std::string("#  ");
        line += " ; " + time(row, Table::kColEnd, "  ");
        float depth = 0.0f;
        std::string depthText = " ";
        if (m_table.Depth(row, &depth)) {
            double metres = depth;
            // The heading promises metres, so a depth kept in feet is converted: 1000 ft is
            // written as 304.80.
            if (m_host.Units().Feet())
                metres *= kFeetToMetres;
            depthText = numbers::Format("%0.2f", metres);
        }
        line += " ; " + depthText;
        line += " ; " + time(row, Table::kColStopTime, "  ");
        // Two grid rows share one quality flag, read from the odd row: rows 4 and 5 both read row
        // 5, and row / 2 - 1 gives both the azimuth index 1.
        const std::string& flag = m_table.Text(row | 1, Table::kColQuality);
        std::string flagText = flag.empty() ? std::string("  ") : flag;
        if (flag.find("REF") != std::string::npos)
            flagText += numbers::Format(" ; %0.2f", double(m_table.RefAzimuth(row / 2 - 1)));
        line += " ; " + flagText + " ;\n";
        block += line;
    }
    return block;
}

void VornSurvey::WriteVerificationPlaceholder(OutputFile& file) {
    // The writer's failures count as the file's: a placeholder that could
    // not be written keeps the report from being stored.
    static_cast<void>(verification::WritePlaceholder(file.Writer(), m_report.codeLine));
}

// While codeLine is negative FinishCertified is not called, so a report with no recorded
// verification line is discarded.
bool VornSurvey::FinalizeReportFile(OutputFile& file) {
    // The code is computed only over a file whose every byte was stored.
    const bool stored = m_report.codeLine >= 0 && file.FinishCertified(m_report.codeLine);
    return stored ? ReportStored() : ReportNotStored(file);
}

bool VornSurvey::StoreReportFile(OutputFile& file) {
    return file.Finish() ? ReportStored() : ReportNotStored(file);
}

bool VornSurvey::ReportStored() {
    // The next report is proposed where this one was saved; a save that
    // failed leaves the proposal where it was.
    m_host.Context().SetOutputFolder(proposedpath::FolderOf(m_report.path));
    return true;
}

bool VornSurvey::ReportNotStored(OutputFile& file) {
    // Discard runs before the message is built, so the wording about an earlier file follows what
    // is left after it.
    file.Discard();
    m_host.Messages().PostError(kReportFileErrorCode,
                                FileNotStoredText(true, file.Replaces() && file.EarlierKept()),
                                file.Path() + (file.Failure().empty() ? "" : " (" + file.Failure() + ")"));
    return false;
}

void VornSurvey::OpenInNotepad(const std::string& path) {
    // Without a desktop opener the report is still on disk: the user must
    // learn where.
    if (!Ui().OpenFileForUser(path))
        m_host.Messages().LogAndShowMessage(0, kReportWrittenTo, path, "Message");
}

void VornSurvey::ShowSurveyReport(const std::string& textPath, const std::string& documentName) {
    const std::string pdfPath = surveyreport::PdfPathOf(textPath);
    // The print is synchronous and stores its PDF whole: true only when this
    // report's PDF is on disk. An earlier PDF of that name is no print of
    // this report.
    const bool printed = m_host.PrintReportToPdf(textPath, pdfPath, documentName);
    // Only a Basic user with a printed PDF gets past this test; other users keep the text and see
    // it even when the PDF was printed.
    if (!m_host.Context().IsBasicUser() || !printed) {
        // Without its PDF the text is the only copy of the report: it is
        // kept and shown instead.
        OpenInNotepad(textPath);
        return;
    }
    // The error_code overload does not throw: a text file that cannot be removed stays behind and
    // the PDF still opens.
    std::error_code error;
    std::filesystem::remove(textPath, error);
    OpenInNotepad(pdfPath);
}
