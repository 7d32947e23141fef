#pragma once

#include "WriterCases.h"

#include "app/VardexApp.h"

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
    // Whether an error named path.
    bool ErrorNamed(const std::string& path) const;

private:
    CVardexApp m_app;
};
