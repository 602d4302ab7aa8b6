#pragma once

// Qt's library is not built with ThreadSanitizer, and its locks are futexes
// the tool cannot see: it knows nothing of the order Qt keeps between
// threads. Without help it would take every queued signal, posted call and
// QThread::wait for a race. This header tells it that order where our code
// relies on it; outside a ThreadSanitizer build every helper is the plain Qt
// call and the annotations are empty.
//
// installQtHooks (once, in main, after the application object) covers every
// signal: an emission counts as a hand-over from the emitting thread, which
// a queued slot of that sender takes over before it runs. A thread's end is
// a signal too (QThread::finished), which wait() below takes over.
// What no signal carries needs a helper here: a functor posted to another
// thread (post), a blocking call (callBlocking), a thread waited for (wait).
// Elsewhere, release(key) on the sending side and acquire(key) on the taking
// side, with the same key, mark any other hand-over Qt makes.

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

// While one lives, what this thread reads and writes is not recorded: for
// memory that Qt hands to another thread itself, as the functor a posted
// call carries. Never around code that touches shared state.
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

// Makes every signal a hand-over (see above). Call once, on the main thread,
// after the application object is made and before any other thread starts;
// nothing outside a ThreadSanitizer build.
void installQtHooks();

// Runs `functor` on the thread of `context`, queued, after everything this
// thread did before the call (QMetaObject::invokeMethod with
// Qt::QueuedConnection). Dropped, like any queued call, if `context` is
// deleted first.
template <typename Functor> void post(QObject* context, Functor functor)
{
    release(context);
    auto handOver = [context, functor = std::move(functor)]() mutable {
        acquire(context);
        functor();
    };
    Unrecorded copiedIntoTheEvent;
    QMetaObject::invokeMethod(context, std::move(handOver), Qt::QueuedConnection);
}

// Runs `functor` on the thread of `context` and waits for it
// (Qt::BlockingQueuedConnection): what it did happens before the return.
template <typename Functor> void callBlocking(QObject* context, Functor functor)
{
    const char* const done = reinterpret_cast<const char*>(context) + 1;
    release(context);
    auto handOver = [context, done, functor = std::move(functor)]() mutable {
        acquire(context);
        functor();
        release(done);
    };
    {
        Unrecorded copiedIntoTheEvent;
        QMetaObject::invokeMethod(context, std::move(handOver), Qt::BlockingQueuedConnection);
    }
    acquire(done);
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
