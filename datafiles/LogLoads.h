#pragma once

#include "platform/CTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class LogDocument;
class MessageSink;
struct DisplayUnits;
struct JobHeader;

// The loads of the two logs into the document: a converted time data file
// and a depth recorder's file placed on the time data's clock. Each reads
// its file, fills the document's record and plot state, posts its errors
// and warnings, and tells the document's observers what changed once the
// change is whole; the panes follow from there.

// The dates a depth record's start is chosen from.
struct DepthStartDates {
    // What the choice starts from: time 0 of the time data's clock.
    CTime initial;
    bool depthFileDateKnown = false;
    CTime depthFileDate;
    // Known while time data are loaded: time 0 of their clock.
    bool dataFileDateKnown = false;
    CTime dataFileDate;
};

// Asks the operator for the depth record's start; none for Cancel, which
// takes the depth file's own date (or, without one, time 0 of the clock).
using ConfirmDepthStart = std::function<std::optional<CTime>(const DepthStartDates&)>;

// --- Time data ---

struct TimeLoadRequest {
    std::string path;
    // The file is read as a text table (a ".txt" file) rather than a LAS file.
    bool textFormat = false;
    // The file name as chosen: the title, and up to its first "." the stem
    // output names start with.
    std::string title;
    // The job header's start and end texts follow the file (none: no header).
    JobHeader* header = nullptr;
    // Asked when depth data are loaded and their start on the new clock is
    // in doubt.
    ConfirmDepthStart confirmDepthStart;
};

struct TimeLoadResult {
    bool loaded = false;
    // The header read well: the earlier data are gone, whatever followed.
    bool headerRead = false;
};

// Loads request.path in the layout request.textFormat names. A file that
// does not open or ends in its header leaves the document as it was; a
// later failure leaves no time data. Loaded depth data are placed on the
// new clock, and both windows cover both logs.
TimeLoadResult LoadTimeData(LogDocument& logs, const TimeLoadRequest& request, MessageSink& messages);

// --- Depth data ---

struct DepthLoadRequest {
    std::string path;
    std::string fileName;
    uint8_t fileType = 0; // a DepthFileType
    // Ask for the start unless the file is synchronised already or both
    // dates agree; false takes the automatic start.
    bool confirmDate = true;
    ConfirmDepthStart confirmStart;
};

struct DepthLoadResult {
    bool loaded = false;
    // The file could be read: the folder it lies in is the last one used.
    bool opened = false;
    // The start the record was placed at.
    CTime start;
};

// Loads a depth recorder's file into the document, on the time data's
// clock (or, without time data, making the clock). The old depth data are
// gone whatever the file holds; a file that does not read leaves none.
DepthLoadResult LoadDepthData(LogDocument& logs, const DepthLoadRequest& request, MessageSink& messages);

// Time data arrived under loaded depth data: the depth record is placed on
// their clock again (the start asked unless both dates agree). False
// without depth data.
bool ResyncDepthStart(LogDocument& logs, const ConfirmDepthStart& confirmStart);
