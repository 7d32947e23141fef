#pragma once

#include "platform/DialogObject.h"

#include <string>

class QLineEdit;

// The connection report of a DALK tool string: jobs recorded, memory samples
// they take and the share of samples the telemetry lost. Only OK.
class CToolConnexion : public DialogObject {
public:
    CToolConnexion();

    std::string m_recordedJobs;
    std::string m_allocatedSamples;
    float m_telemetryErrors = 0.0f; // percent

    // The telemetry errors as the report shows them.
    static std::string TelemetryText(float percent);

protected:
    void BuildWindow(QDialog& window) override;
    void LoadControls() override;

private:
    QLineEdit* m_recordedJobsEdit = nullptr;
    QLineEdit* m_allocatedSamplesEdit = nullptr;
    QLineEdit* m_telemetryErrorsEdit = nullptr;
};
