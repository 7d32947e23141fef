#pragma once

#include "WriterCases.h"

#include "app/VardexApp.h"
#include "platform/ScriptedUiServices.h"

#include <string>

// The program's own PDF printer for the fake hosts of the survey and the
// online session, so that a case prints as the program does; what it
// posted is read into the case's outcome.
class ReportPrinter {
public:
    bool Print(const std::string& textPath, const std::string& pdfPath, const std::string& documentName) {
        return m_app.PrintReportToPdf(textPath, pdfPath, documentName);
    }
    // The printer's posts; an error counts when it names a file in folder.
    void Read(const std::string& folder, WriterOutcome& outcome) const;
    // A Basic user's report printed from text into pdf: the printer's posts
    // (as Read), and what became of the two files. The PDF shown or the text
    // deleted says the report was printed; a PDF that failed must leave the
    // text whole (its code checks out) and shown in its place.
    void ReadPrintedReport(const ScriptedUiServices& ui, const std::string& folder, const std::string& text,
                           const std::string& pdf, WriterOutcome& outcome) const;

private:
    bool ErrorNamed(const std::string& path) const;

    CVardexApp m_app;
};
