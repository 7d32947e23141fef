/*
 * Builds the report as a grid of six labelled fields with an OK button, then copies the tool's
 * texts into them; BuildWindow must run first, since it fills the m_edits pointers LoadControls
 * uses.
 */
#include "app/VornMConnectionReport.h"

#include "app/ReportFields.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

VORNMToolConnection::VORNMToolConnection() : DialogObject("Connection Report") {}

void VORNMToolConnection::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new QGridLayout();
    layout->addLayout(grid);
    struct Row {
        const char* label;
        const char* name;
        const char* unit;
    };
    // A row's position is its grid row and its m_edits slot, so this order must match the texts in
    // LoadControls: index 4 is Battery Level here and m_batteryLevel there. Swapping rows in one
    // table alone would show values under the wrong labels.
    static const Row rows[6] = {
        {"VORN-M SN:", "vornMSerialText", ""},   {"Recorded Jobs:", "recordedJobs", ""},
        {"Memory Usage:", "memoryUsage", "%"},   {"Memory Remaining:", "memoryRemaining", "hr"},
        {"Battery Level:", "batteryLevel", "%"}, {"Battery Remaining:", "batteryRemaining", "hr"},
    };
    for (int i = 0; i < 6; ++i)
        m_edits[i] = reportfields::AddRow(grid, i, rows[i].label, rows[i].name, rows[i].unit);
    layout->addWidget(reportfields::OkButton(window));
}

void VORNMToolConnection::LoadControls() {
    const std::string* texts[6] = {&m_vornMSerialText, &m_recordedJobs, &m_memoryUsage,
                                   &m_memoryRemaining, &m_batteryLevel, &m_batteryRemaining};
    for (int i = 0; i < 6; ++i)
        reportfields::Show(m_edits[i], *texts[i]);
}
