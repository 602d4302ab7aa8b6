#include "platform/threadhandover.h"

#ifdef QUVIX_THREAD_SANITIZER

#include <QCoreApplication>
#include <QEvent>

#include <atomic>

// The hooks Qt keeps for its own test tools (QtTest's signal dumper), as
// Qt 5 exports them: called on the emitting thread as every signal begins.
struct QSignalSpyCallbackSet {
    using BeginCallback = void (*)(QObject* caller, int signalOrMethodIndex, void** argv);
    using EndCallback = void (*)(QObject* caller, int signalOrMethodIndex);
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callbackSet);

namespace {

// The head of the event that carries a queued signal (Qt 5's
// QAbstractMetaCallEvent): the sender sits after the signal's index.
struct MetaCallEventHead : QEvent {
    int signalIndex;
    const QObject* sender;
};

const QObject* senderOf(const QEvent* event)
{
    if (event->type() != QEvent::MetaCall)
        return nullptr;
    return static_cast<const MetaCallEventHead*>(event)->sender;
}

void releaseAsEmitted(QObject* sender, int, void**)
{
    ThreadHandOver::release(sender);
}

// Runs on the receiving thread before every event is delivered; never
// delivers one itself.
bool acquireBeforeDelivery(void** data)
{
    if (const QObject* sender = senderOf(static_cast<const QEvent*>(data[1])))
        ThreadHandOver::acquire(sender);
    return false;
}

// Reads the head of a queued signal of a known sender, so that a Qt whose
// event differs stops the run instead of handing garbage to the tool as keys.
void checkEventHead()
{
    static std::atomic<const QObject*> seen{nullptr};
    auto watch = [](void** data) {
        if (const QObject* sender = senderOf(static_cast<const QEvent*>(data[1])))
            seen = sender;
        return false;
    };
    QObject sender;
    QObject receiver;
    QObject::connect(
        &sender, &QObject::objectNameChanged, &receiver, [] {}, Qt::QueuedConnection);
    QInternal::registerCallback(QInternal::EventNotifyCallback, watch);
    sender.setObjectName(QStringLiteral("probe"));
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
    QInternal::unregisterCallback(QInternal::EventNotifyCallback, watch);
    if (seen != &sender)
        qFatal("ThreadHandOver: this Qt's queued-signal event is not the one the hooks read");
}

} // namespace

void ThreadHandOver::installQtHooks()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    checkEventHead();
    static QSignalSpyCallbackSet callbacks = {releaseAsEmitted, nullptr, nullptr, nullptr};
    qt_register_signal_spy_callbacks(&callbacks);
    QInternal::registerCallback(QInternal::EventNotifyCallback, acquireBeforeDelivery);
}

#else

void ThreadHandOver::installQtHooks() {}

#endif
