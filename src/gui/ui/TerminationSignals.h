#pragma once
// SIGTERM (a logout or a shutdown), SIGHUP (the terminal went) and SIGINT
// (Ctrl+C) reach the program's event loop as a Qt signal, so the program can
// keep its unsaved work before it ends. The handler itself only writes the
// signal's number into a pipe; everything else runs on the GUI thread. A
// second signal of these while the first is still being handled ends the
// program at once, as if no handler were there.
#include <QObject>

class QSocketNotifier;

class CTerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit CTerminationSignals(QObject* parent = nullptr);
    // Puts the default handling back.
    ~CTerminationSignals() override;
    CTerminationSignals(const CTerminationSignals&) = delete;
    CTerminationSignals& operator=(const CTerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up (then nothing is installed).
    bool installed() const { return notifier_ != nullptr; }

signals:
    // On the GUI thread, once per signal that arrived.
    void received(int signalNumber);

private:
    void Drain();
    QSocketNotifier* notifier_ = nullptr;
};

// "SIGTERM", "SIGHUP", "SIGINT" (or "signal N").
QString SignalName(int signalNumber);
