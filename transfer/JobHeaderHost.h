#pragma once

#include "toolmodel/UnitTables.h"

#include <string>

class MessageSink;

// What the job header dialog needs of the application that owns it: where
// header files go, what the header shows beside its own texts, and the
// messages. The transfer code's host is one; tests fake it.
class JobHeaderHost {
public:
    virtual ~JobHeaderHost() = default;

    virtual MessageSink& Messages() = 0;

    // The folder downloaded files go to by default, where the file dialogs
    // of output files start; an output file saved elsewhere moves it there.
    virtual std::string DataFolder() const = 0;
    virtual void SetDataFolder(const std::string& folder) = 0;

    // The operator's display units, built once from the units mask; the job
    // header shows and saves their depth label ("Meters" or "Feet").
    virtual const DisplayUnits& Units() const = 0;
    // What the job header shows and saves beside its own texts: the gauge
    // serial number kept as a number, and the loaded data file's name up to
    // its first "." (the header file's proposed name starts with it).
    virtual double& GaugeSerialNumber() = 0;
    virtual std::string DataFileStem() const = 0;
};
