#include "ui/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe from the handler to the event loop; one set of handlers per process.
int gPipe[2] = {-1, -1};
// Set by the handler, cleared once the event loop has taken the signal.
volatile std::sig_atomic_t gPending = 0;

// Only async-signal-safe calls here.
extern "C" void OnTerminationSignal(int signalNumber) {
    const int savedErrno = errno;
    if (gPending != 0) {
        // The program did not get to the first one: end it the default way.
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
    }
    gPending = 1;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

void ClosePipe() {
    for (int& fd : gPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace

CTerminationSignals::CTerminationSignals(QObject* parent) : QObject(parent) {
    if (gPipe[0] >= 0 || ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // already watched by another instance, or no pipe
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int number : kSignals)
        sigaddset(&action.sa_mask, number);
    for (int number : kSignals)
        if (::sigaction(number, &action, nullptr) != 0) {
            for (int restore : kSignals)
                std::signal(restore, SIG_DFL);
            ClosePipe();
            return;
        }
    gPending = 0;
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
}

CTerminationSignals::~CTerminationSignals() {
    if (notifier_ == nullptr)
        return;
    for (int number : kSignals)
        std::signal(number, SIG_DFL);
    ClosePipe();
}

void CTerminationSignals::Drain() {
    unsigned char bytes[16];
    ssize_t count = 0;
    while ((count = ::read(gPipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit received(bytes[i]);
        gPending = 0; // handled: the next one is handled the same way
    }
}

QString SignalName(int signalNumber) {
    switch (signalNumber) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    case SIGINT:
        return QStringLiteral("SIGINT");
    default:
        return QStringLiteral("signal %1").arg(signalNumber);
    }
}
