#pragma once

class LogDocument;
class MessageSink;
class ProgramContext;
struct DisplayUnits;

// Save Synch Depth File: the loaded depth data written as a synchronised
// LAS file (their times on the time data's clock) and put in their place.
// quiet writes under the default name beside the depth file; otherwise the
// save dialog proposes it and Cancel writes nothing. The file is written
// whole before anything changes: a failure posts 504 and leaves the depth
// data, their offset and the stored file type as they were. Written, the
// depth data are those of the new file, on the clock where they were, and
// the document tells its observers once. True when written.
bool SaveSynchronizedDepthFile(LogDocument& logs, bool quiet, const DisplayUnits& units,
                               ProgramContext& context, MessageSink& messages);
