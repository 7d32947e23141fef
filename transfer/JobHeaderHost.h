#pragma once

#include "toolmodel/UnitTables.h"

#include <string>

class LogDocument;
class MessageSink;
class ProgramContext;

// What the job header dialog needs of the application that owns it: where
// header files go, what the header shows beside its own texts, and the
// messages. The transfer code's host is one; tests fake it.
class JobHeaderHost {
public:
    virtual ~JobHeaderHost() = default;

    virtual MessageSink& Messages() = 0;
    // The program's settings; among them the output folder, where
    // downloaded files go by default and the file dialogs of output files
    // start (an output file saved elsewhere moves it there).
    virtual ProgramContext& Context() = 0;

    // The operator's display units, built once from the units mask; the job
    // header shows and saves their depth label ("Meters" or "Feet").
    virtual const DisplayUnits& Units() const = 0;
    // What the job header shows and saves beside its own texts: the gauge
    // serial number kept as a number.
    virtual double& GaugeSerialNumber() = 0;
    // The loaded logs: the header file's proposed name starts with the data
    // file's stem; the points collection reads and shifts the records.
    virtual LogDocument& Document() = 0;
};
