#pragma once

#include "platform/DialogObject.h"

#include <string>

class QLineEdit;

// The connection report of a VORN-M: its serial number, jobs, memory and
// battery, every field text filled by the tool read. Only OK.
class VORNMToolConnection : public DialogObject {
public:
    VORNMToolConnection();

    std::string m_vornMSerialText;
    std::string m_recordedJobs;
    std::string m_memoryUsage;      // percent
    std::string m_memoryRemaining;  // hours
    std::string m_batteryLevel;     // percent
    std::string m_batteryRemaining; // hours

protected:
    void BuildWindow(QDialog& window) override;
    void LoadControls() override;

private:
    QLineEdit* m_edits[6] = {};
};
