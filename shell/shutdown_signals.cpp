/*
 * Carries a shut-down signal from the signal handler to ordinary Qt code through a pipe. The
 * handler puts the default actions back and writes one byte; the event loop then wakes, the byte
 * is read and the callback runs outside the handler. Handler and object share one global, the
 * pipe's write end.
 */
#include "shell/shutdown_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <stdexcept>

namespace lks::shell {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The write end of the pipe, for the signal handler; -1 while no object exists.
volatile sig_atomic_t g_signalPipe = -1;

void RestoreDefaults() {
    for (int number : kSignals) ::signal(number, SIG_DFL);
}

extern "C" void OnShutdownSignal(int number) {
    // The write may change errno while the interrupted code is about to read it.
    const int savedErrno = errno;
    RestoreDefaults();
    const unsigned char byte = static_cast<unsigned char>(number);
    if (g_signalPipe >= 0) {
        // A full pipe already holds a signal: the one lost here changes nothing.
        [[maybe_unused]] const ssize_t written = ::write(g_signalPipe, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

ShutdownSignals::ShutdownSignals(std::function<void(int)> shutDown)
    : shutDown_(std::move(shutDown)) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot make the shut-down signal pipe");
    readEnd_ = platform::UniqueFd(ends[0]);
    writeEnd_ = platform::UniqueFd(ends[1]);
    // Set before the handlers are installed, so that the first signal already finds the pipe.
    g_signalPipe = writeEnd_.Get();
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_.Get(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { ReadSignal(); });

    struct sigaction action {};
    action.sa_handler = OnShutdownSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals) ::sigaction(number, &action, nullptr);
}

ShutdownSignals::~ShutdownSignals() {
    // The handlers go before the descriptor number is cleared; the pipe closes after this body,
    // when the members are destroyed.
    RestoreDefaults();
    g_signalPipe = -1;
}

void ShutdownSignals::ReadSignal() {
    unsigned char byte = 0;
    // Several waiting bytes lead to one call with the last number. The read end does not block, so
    // the loop ends once the pipe is empty.
    int received = 0;
    while (::read(readEnd_.Get(), &byte, 1) == 1) received = byte;
    if (received != 0 && shutDown_) shutDown_(received);
}

}  // namespace lks::shell
