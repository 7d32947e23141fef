#pragma once

#include <functional>

// The end of a session as the desktop or a terminal asks for it (SIGTERM at
// log-out or from a service manager, SIGINT from Ctrl-C): the request is
// carried into the event loop, where the program closes as its own Exit
// command would, instead of dying with its files half written.
namespace stopsignals {

// Installs the handlers; onStop then runs in the event loop of the
// application object whenever a signal has come. Needs a QCoreApplication; false when
// the handlers could not be set up (the signals keep their default).
bool Install(std::function<void()> onStop);

// True once a stop signal has come. Whatever still runs while the program
// stops opens no box or prompt (it gets the declining answer) and loads no
// file.
bool Requested();

// A descriptor that turns readable when a stop signal comes and stays so, for
// a wait on the link or the clock to poll beside its own: a stop cuts such a
// wait short, so the program ends within moments even while the tool is
// silent. -1 until Install has succeeded.
int Descriptor();

} // namespace stopsignals
