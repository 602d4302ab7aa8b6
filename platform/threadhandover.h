#pragma once

// Qt's library is not built with ThreadSanitizer and its locks are futexes:
// the tool sees none of the order Qt keeps between threads, and without help
// takes every queued signal, posted call and QThread::wait for a race. This
// header tells it that order where our code relies on it. Outside a
// ThreadSanitizer build the helpers are the plain Qt calls and the
// annotations compile to nothing.
//
// Covered for every queued signal by installQtHooks (called in main, after
// the application object): the event Qt posts for one slot is the
// hand-over. What the emitting thread did before Qt made the event happens
// before that slot runs on the receiving thread, and the slot reads copies of
// the arguments made on its own thread. Each event is a hand-over of its
// own: a later emission orders nothing before an earlier one's delivery, and
// an emission that posts nothing (direct connections only, or none) orders
// nothing. The same holds for a queued QMetaObject::invokeMethod by name. A
// thread's end (QThread::finished) is a hand-over that wait() takes.
// Covered by a helper, used in place of the plain Qt call:
//   QMetaObject::invokeMethod(context, functor, Qt::QueuedConnection)
//                                       -> post(context, functor)
//   ... Qt::BlockingQueuedConnection    -> callBlocking(context, functor)
//   thread->wait(ms)                    -> wait(thread, ms)
// Any other hand-over that only Qt orders (a deleteLater() or a
// QTimer::singleShot aimed at another thread's object):
// release(key) on the handing thread just before it, acquire(key) on the
// taking thread where it takes over, with the address of one object that
// both know and that outlives the hand-over as the key.

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <climits>
#include <utility>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUVIX_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) && !defined(QUVIX_THREAD_SANITIZER)
#define QUVIX_THREAD_SANITIZER 1
#endif

#ifdef QUVIX_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
// In the runtime, not yet in the header of every compiler version.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace ThreadHandOver {

// What this thread did so far happens before whatever follows a later
// acquire of the same key on any thread. A key is the address of an object
// that outlives the hand-over (the sender, the receiving object).
inline void release(const void* key)
{
#ifdef QUVIX_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(key));
#else
    Q_UNUSED(key)
#endif
}

inline void acquire(const void* key)
{
#ifdef QUVIX_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(key));
#else
    Q_UNUSED(key)
#endif
}

namespace detail {

// While one lives, what this thread reads and writes is not recorded: only
// around a call that hands a functor to Qt for another thread, which the
// calling thread frees when the other thread has run it first; never around
// code that touches shared state.
class Unrecorded
{
public:
    Unrecorded()
    {
#ifdef QUVIX_THREAD_SANITIZER
        __tsan_ignore_thread_begin();
#endif
    }
    ~Unrecorded()
    {
#ifdef QUVIX_THREAD_SANITIZER
        __tsan_ignore_thread_end();
#endif
    }
    Unrecorded(const Unrecorded&) = delete;
    Unrecorded& operator=(const Unrecorded&) = delete;
};

} // namespace detail

// Makes every queued signal a hand-over (see above). Call once, on the main
// thread, after the application object is made and before any other thread
// starts; nothing outside a ThreadSanitizer build.
void installQtHooks();

// Runs `functor` on the thread of `context`, queued, after everything this
// thread did before the call (QMetaObject::invokeMethod with
// Qt::QueuedConnection). Dropped, like any queued call, if `context` is
// deleted first.
template <typename Functor> void post(QObject* context, Functor functor)
{
    detail::Unrecorded freedHereIfRunFirst;
    QMetaObject::invokeMethod(context, std::move(functor), Qt::QueuedConnection);
}

// Runs `functor` on the thread of `context` and waits for it
// (Qt::BlockingQueuedConnection): what it did happens before the return.
template <typename Functor> void callBlocking(QObject* context, Functor functor)
{
    const char done = 0;
    auto handOver = [&done, functor = std::move(functor)]() mutable {
        functor();
        release(&done);
    };
    {
        detail::Unrecorded freedHereIfRunFirst;
        QMetaObject::invokeMethod(context, std::move(handOver), Qt::BlockingQueuedConnection);
    }
    acquire(&done);
}

// QThread::wait: once it returns true, everything the thread did before it
// finished happens before what follows.
inline bool wait(QThread* thread, unsigned long milliseconds = ULONG_MAX)
{
    const bool finished = thread->wait(milliseconds);
    if (finished)
        acquire(thread);
    return finished;
}

} // namespace ThreadHandOver
