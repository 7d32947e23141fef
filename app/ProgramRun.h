#pragma once

#include <string>
#include <vector>

class CVardexApp;

// The program's run from its entry point: the stop signals taken into the
// event loop, the application initialised with the command line, the event
// loop, the exit. Needs a QApplication. Returns the program's exit status.
int RunProgram(CVardexApp& app, const std::vector<std::string>& arguments);

// The end of a session asked for from outside (SIGTERM, SIGINT), whatever
// box or dialog is open: every window but the main frame closes as its close
// box closes it, every event loop ends (a modal box or dialog that refuses
// to close with them), and the run then ends as File/Exit ends it, with the
// session log's stop line. Nothing opens a prompt or loads a file from then
// on (stopsignals::Requested).
void StopRun(CVardexApp& app);
