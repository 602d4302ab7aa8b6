#include "platform/terminationsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler's only state: the write end of the current object's pair.
volatile sig_atomic_t writeEnd = -1;

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_sockets) != 0)
        return;
    // A burst of signals must never block the handler on a full pipe.
    ::fcntl(m_sockets[0], F_SETFL, ::fcntl(m_sockets[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(m_sockets[1], F_SETFL, ::fcntl(m_sockets[1], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    writeEnd = m_sockets[0];

    struct sigaction action {
    };
    action.sa_handler = &TerminationSignals::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_listening = true;
    for (size_t i = 0; i < std::size(handledSignals); ++i)
        m_listening = ::sigaction(handledSignals[i], &action, &m_previous[i]) == 0 && m_listening;
}

TerminationSignals::~TerminationSignals()
{
    for (size_t i = 0; i < std::size(handledSignals); ++i)
        ::sigaction(handledSignals[i], &m_previous[i], nullptr);
    writeEnd = -1;
    for (int socket : m_sockets) {
        if (socket >= 0)
            ::close(socket);
    }
}

void TerminationSignals::onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const int socket = writeEnd;
    if (socket >= 0) {
        const unsigned char number = static_cast<unsigned char>(signalNumber);
        // Nothing else is safe here; a lost byte only means a signal already waiting.
        [[maybe_unused]] const ssize_t written = ::write(socket, &number, 1);
    }
    errno = savedErrno;
}

void TerminationSignals::readPending()
{
    unsigned char number = 0;
    while (::read(m_sockets[1], &number, 1) == 1)
        emit received(number);
}
