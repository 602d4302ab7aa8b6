#include "platform/threadhandover.h"

#ifdef QUVIX_THREAD_SANITIZER

#include <QCoreApplication>
#include <QEvent>
#include <QMetaType>
#include <QString>

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>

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

// Qt 5.15's QMetaCallEvent as it lies in memory (QAbstractMetaCallEvent's
// members, then its own): the event that carries one queued signal to one
// receiver, or one queued call.
struct MetaCallEvent : QEvent {
    int signalIndex;
    const QObject* sender;
    void* semaphore; // a blocking call's: its arguments are the caller's own
    void* slotObject;
    void** arguments; // the return value, then Qt's copies of the arguments
    void* callFunction;
    int argumentCount; // with the return value
    ushort methodOffset;
    ushort methodRelative;
    char preallocated[3 * (sizeof(void*) + sizeof(int))];

    int* types() { return reinterpret_cast<int*>(arguments + argumentCount); }
};

MetaCallEvent* metaCallOf(void** notifyData)
{
    auto* event = static_cast<QEvent*>(notifyData[1]);
    return event->type() == QEvent::MetaCall ? static_cast<MetaCallEvent*>(event) : nullptr;
}

std::atomic<bool> probing{false};
std::atomic<const volatile void*> lastEventSizedBlock{nullptr};

// Runs after every allocation, on every thread. Qt makes the event of a
// queued signal or call on the posting thread, then copies the arguments
// into it and posts it: the event's address is the key of that one
// hand-over. A block of the same size that is no such event is released
// and never acquired, and its releases end with it as it is freed.
void releaseAsPosted(const volatile void* block, size_t size)
{
    if (size != sizeof(MetaCallEvent))
        return;
    ThreadHandOver::release(const_cast<const void*>(block));
    if (probing.load(std::memory_order_relaxed))
        lastEventSizedBlock.store(block, std::memory_order_relaxed);
}

void keepFreeAsItIs(const volatile void*) {}

// Qt copies the arguments into the event after it made it, on the posting
// thread: after the release. For our own types the tool records those
// writes, and would take the slot's reads of the copies for races. The slot
// reads copies of Qt's copies made here instead, unrecorded, and Qt's are
// destroyed unrecorded. What Qt's copying read of the emitting thread's
// values stays recorded there, against every other thread.
void takeOverArguments(MetaCallEvent* event)
{
    if (event->semaphore || event->argumentCount < 2)
        return;
    ThreadHandOver::detail::Unrecorded copiedForTheSlot;
    int* types = event->types();
    for (int i = 1; i < event->argumentCount; ++i) {
        void* postedCopy = event->arguments[i];
        event->arguments[i] = QMetaType::create(types[i], postedCopy);
        QMetaType::destroy(types[i], postedCopy);
    }
}

// Runs on the receiving thread before every event is delivered; never
// delivers one itself.
bool takeOverBeforeDelivery(void** data)
{
    if (MetaCallEvent* event = metaCallOf(data)) {
        ThreadHandOver::acquire(event);
        takeOverArguments(event);
    }
    return false;
}

// A thread's end: QThread::finished, emitted on the thread itself once its
// work is done, which wait() takes over.
void releaseAsThreadSignal(QObject* sender, int, void**)
{
    if (qobject_cast<QThread*>(sender) && sender == QThread::currentThread())
        ThreadHandOver::release(sender);
}

// Posts a queued signal with a known argument and reads its event, so that a
// Qt whose event differs stops the run instead of handing garbage to the
// tool as keys.
void checkEventLayout()
{
    static const QObject* probeSender = nullptr;
    static bool matches = false;
    auto inspect = [](void** data) {
        if (MetaCallEvent* event = metaCallOf(data)) {
            matches = event == lastEventSizedBlock.load(std::memory_order_relaxed) &&
                      event->sender == probeSender && !event->semaphore && event->argumentCount == 2 &&
                      event->types()[1] == QMetaType::QString &&
                      *static_cast<const QString*>(event->arguments[1]) == QLatin1String("probe");
        }
        return false;
    };
    QObject sender;
    QObject receiver;
    probeSender = &sender;
    QObject::connect(
        &sender, &QObject::objectNameChanged, &receiver, [] {}, Qt::QueuedConnection);
    QInternal::registerCallback(QInternal::EventNotifyCallback, inspect);
    probing = true;
    sender.setObjectName(QStringLiteral("probe"));
    probing = false;
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
    QInternal::unregisterCallback(QInternal::EventNotifyCallback, inspect);
    if (!matches)
        qFatal("ThreadHandOver: this Qt's queued-signal event is not the one the hooks read");
}

} // namespace

void ThreadHandOver::installQtHooks()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    if (!__sanitizer_install_malloc_and_free_hooks(releaseAsPosted, keepFreeAsItIs))
        qFatal("ThreadHandOver: the sanitizer takes no more allocation hooks");
    checkEventLayout();
    static QSignalSpyCallbackSet callbacks = {releaseAsThreadSignal, nullptr, nullptr, nullptr};
    qt_register_signal_spy_callbacks(&callbacks);
    QInternal::registerCallback(QInternal::EventNotifyCallback, takeOverBeforeDelivery);
}

#else

void ThreadHandOver::installQtHooks() {}

#endif
