#pragma once

#include "toolmodel/VornCSetupRunner.h"

// The twelve values of the VORN-C setup dialog, in the dialog's order. The
// check boxes hold 0 or 1; times are whole seconds.
struct VornCSetupFields {
    int m_bIgnoreAccelError = 0;
    int m_bIgnoreTurnDeviceError = 0;
    int m_stationTime = 0;         // Normal Mode
    int m_timeBetweenStations = 0; // Normal Mode
    int m_bIgnoreFrequencyError = 0;
    int m_bIgnoreGyroError = 0;
    int m_validationTime = 0;   // Drop Mode
    int m_stationTotalTime = 0; // Drop Mode
    int m_movementTime = 0;     // Drop Mode
    int m_bNormalMode = 0;
    int m_bDropMode = 0;
    int m_totalStationTime = 0; // Normal Mode, shown only: 2 x station time + 10

    bool operator==(const VornCSetupFields&) const = default;
};

// What the dialog shows for a stored configuration. The fields of the mode
// not in use show that mode's usual settings, so that switching modes starts
// from sensible values.
VornCSetupFields VornCFieldsFromConfig(const VornCStationConfig& config);

// The configuration the tool is given for the dialog's values: Normal Mode
// when m_bNormalMode is 1, Drop Mode otherwise. The tool counts the time
// between stations in units of 4 s and the drop-mode times as half the total
// around the validation time, so some values come back rounded.
VornCStationConfig VornCConfigFromFields(const VornCSetupFields& fields);
