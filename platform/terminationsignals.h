#pragma once

#include <QObject>

#include <csignal>
#include <iterator>

class QSocketNotifier;

// Turns the requests to end the process (SIGTERM, SIGINT, SIGHUP) into the
// Qt signal `received`, emitted on the thread that made this object, so that
// the program can end as it does when the user exits. The handler itself
// only writes the signal's number into a socket pair (async-signal-safe); a
// socket notifier reads it in the event loop. One object at a time; it puts
// the handlers it found back when destroyed.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False where the socket pair or a handler could not be set up: those
    // signals then end the process as they would without this object.
    bool isListening() const { return m_listening; }

    static constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

signals:
    void received(int signalNumber);

private:
    static void onSignal(int signalNumber);
    void readPending();

    // Written by the handler, read by the notifier; -1 when not set up.
    int m_sockets[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_previous[std::size(handledSignals)] = {};
    bool m_listening = false;
};
