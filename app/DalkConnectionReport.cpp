/*
 * Shows the result of a DALK connection in a modal report with three rows. The caller fills the
 * public members first; BuildWindow creates the edit fields and keeps pointers to them, and
 * LoadControls then copies the members in, so the window must be built before it is loaded.
 */
#include "app/DalkConnectionReport.h"

#include "app/ReportFields.h"
#include "platform/Numbers.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

CToolConnexion::CToolConnexion() : DialogObject("Connection") {}

// Trailing zeros drop out: 2.5 shows as "2.5", and 12.345678 is rounded to "12.3457".
std::string CToolConnexion::TelemetryText(float percent) {
    // A float field shows six significant digits.
    return numbers::Format("%.6g", double(percent));
}

void CToolConnexion::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    auto* group = new QGroupBox(QStringLiteral("Tool Connection Report"), &window);
    auto* grid = new QGridLayout(group);
    m_recordedJobsEdit = reportfields::AddRow(grid, 0, "Number of Recorded Jobs:", "recordedJobs", "");
    m_allocatedSamplesEdit =
        reportfields::AddRow(grid, 1, "Allocated Memory Samples:", "allocatedSamples", "");
    m_telemetryErrorsEdit = reportfields::AddRow(grid, 2, "Telemetry Errors:", "telemetryErrors", "%");
    layout->addWidget(group);
    layout->addWidget(reportfields::OkButton(window));
}

void CToolConnexion::LoadControls() {
    reportfields::Show(m_recordedJobsEdit, m_recordedJobs);
    reportfields::Show(m_allocatedSamplesEdit, m_allocatedSamples);
    reportfields::Show(m_telemetryErrorsEdit, TelemetryText(m_telemetryErrors));
}
