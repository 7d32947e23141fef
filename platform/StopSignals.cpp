/*
 * Turns SIGTERM and SIGINT into a callback run from the application's event loop. The handler sets
 * a flag and writes a byte to two socket pairs: one wakes the notifier, the other stays readable
 * for code that waits on descriptors.
 */
#include "platform/StopSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace stopsignals {

namespace {

// A signal handler may only write to a descriptor; the notifier reads it in
// the event loop.
int g_signalPipe[2] = {-1, -1};
// Written by the handler and never read: readable for good once a stop came.
int g_stopFlag[2] = {-1, -1};
std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnSignal(int signal) {
    // The signal may land between a failed call and its caller's look at errno.
    const int saved = errno;
    g_requested.store(true);
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[0], &byte, 1);
    [[maybe_unused]] const ssize_t flagged = write(g_stopFlag[0], &byte, 1);
    errno = saved;
}

} // namespace

bool Install(std::function<void()> onStop) {
    auto* app = QCoreApplication::instance();
    if (!app || g_signalPipe[0] >= 0)
        return false;
    // Non-blocking, so the handler cannot hang on a full buffer and the draining read ends once it
    // is empty.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0)
        return false;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_stopFlag) != 0) {
        close(g_signalPipe[0]);
        close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
        return false;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [onStop = std::move(onStop)] {
        char bytes[16];
        // Emptied first, or the notifier would fire again; signals that arrived together give one
        // onStop call.
        while (read(g_signalPipe[1], bytes, sizeof bytes) > 0) {
        }
        if (onStop)
            onStop();
    });
    // The handler goes in last, when both pairs exist for it to write to.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

bool Requested() {
    return g_requested.load();
}

// It is -1 before Install; callers should wait on it but not read it, since reading would take the
// byte that keeps it readable.
int Descriptor() {
    return g_stopFlag[1];
}

} // namespace stopsignals
