// platform_handover_child SCENARIO: another thread and the main thread touch
// a plain int (or a vector's elements), in one of the ways the program hands
// work to its threads. A "-race" scenario leaves the two unordered, and the
// ThreadSanitizer build must report it; its twin orders them as the program
// does, and must pass.
//   slot           a slot on a worker thread's event loop, reached by a
//                  queued signal; the twin answers with a queued signal that
//                  the main thread waits for
//   started        a loop run from QThread::started, as a sensor's loop is;
//                  the twin ends the loop and waits for the thread
//   reemitted      a thread emits a queued signal, writes, and emits the
//                  signal again before the first one is delivered; the
//                  first delivery reads (the twin: the second, which the
//                  write comes before)
//   unconnected    one thread emits a queued signal of an object; then
//                  another writes and emits a signal of that object that
//                  nothing is connected to, and the delivery reads; in the
//                  twin the first thread writes before it emits
//   argument       a queued signal's argument (a vector) is copied as the
//                  main thread writes its elements; the twin writes them
//                  before the emitting thread starts, and the slot reads the
//                  copy
//   orphaned       no race, only a twin: the main thread runs a queued slot,
//                  then disconnects it while the emitting thread is inside
//                  another signal of the same sender, whose end frees the
//                  slot's functor on that thread

#include "platform/threadhandover.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

int writtenBySlot = 0;
int writtenByLoop = 0;
int writtenAfterEmit = 0;
int writtenBeforeUnconnected = 0;
// Where the main thread's slots put what they read, so that the reads stay.
int observed = 0;
// Relaxed: tell one thread that another got somewhere, without ordering
// anything for the sanitizer.
std::atomic<bool> workerWrote{false};
std::atomic<bool> loopMayEnd{false};
std::atomic<bool> firstDone{false};
std::atomic<bool> secondDone{false};

void awaitRelaxed(const std::atomic<bool>& flag)
{
    while (!flag.load(std::memory_order_relaxed))
        QThread::yieldCurrentThread();
}

void awaitWorkerWrite()
{
    awaitRelaxed(workerWrote);
}

class Worker : public QObject
{
    Q_OBJECT

public:
    void touch()
    {
        writtenBySlot = 1;
        workerWrote.store(true, std::memory_order_relaxed);
        emit touched();
    }

    void loop()
    {
        writtenByLoop = 1;
        workerWrote.store(true, std::memory_order_relaxed);
        while (!loopMayEnd.load(std::memory_order_relaxed))
            QThread::yieldCurrentThread();
        QThread::currentThread()->quit();
    }

signals:
    void poked();
    void touched();
};

// Lives on the main thread; its signals are emitted from other threads.
class Emitter : public QObject
{
    Q_OBJECT

signals:
    void changed();
    void unconnected();
    void held();
    void valuesSent(const std::vector<int>& values);
};

int runSlot(QCoreApplication& application, bool ordered)
{
    QThread thread;
    Worker worker;
    worker.moveToThread(&thread);
    QObject::connect(&worker, &Worker::poked, &worker, &Worker::touch, Qt::QueuedConnection);
    QObject::connect(&worker, &Worker::touched, &application, [&] {
        if (ordered) {
            writtenBySlot = 2;
            application.quit();
        }
    });
    thread.start();
    emit worker.poked();
    if (ordered) {
        application.exec();
    } else {
        awaitWorkerWrite();
        writtenBySlot = 2;
    }
    thread.quit();
    ThreadHandOver::wait(&thread);
    return writtenBySlot == 2 ? 0 : 1;
}

int runStarted(bool ordered)
{
    QThread thread;
    Worker worker;
    worker.moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, &worker, &Worker::loop);
    thread.start();
    awaitWorkerWrite();
    if (!ordered)
        writtenByLoop = 2;
    loopMayEnd.store(true, std::memory_order_relaxed);
    ThreadHandOver::wait(&thread);
    if (ordered)
        writtenByLoop = 2;
    return writtenByLoop == 2 ? 0 : 1;
}

// The threads below are joined only after the deliveries: a join orders
// everything the thread did before what follows it.

int runReemitted(QCoreApplication& application, bool ordered)
{
    Emitter emitter;
    int deliveries = 0;
    QObject::connect(
        &emitter, &Emitter::changed, &application,
        [&] {
            ++deliveries;
            if (deliveries == (ordered ? 2 : 1))
                observed = writtenAfterEmit;
            if (deliveries == 2)
                application.quit();
        },
        Qt::QueuedConnection);
    std::thread writer([&] {
        emit emitter.changed();
        writtenAfterEmit = 1;
        emit emitter.changed();
        firstDone.store(true, std::memory_order_relaxed);
    });
    awaitRelaxed(firstDone);
    application.exec();
    writer.join();
    return deliveries == 2 ? 0 : 1;
}

int runUnconnected(QCoreApplication& application, bool ordered)
{
    Emitter shared;
    QObject::connect(
        &shared, &Emitter::changed, &application,
        [&] {
            observed = writtenBeforeUnconnected;
            application.quit();
        },
        Qt::QueuedConnection);
    std::thread first([&] {
        if (ordered)
            writtenBeforeUnconnected = 1;
        emit shared.changed();
        firstDone.store(true, std::memory_order_relaxed);
    });
    awaitRelaxed(firstDone);
    std::thread second([&] {
        if (!ordered)
            writtenBeforeUnconnected = 1;
        emit shared.unconnected();
        secondDone.store(true, std::memory_order_relaxed);
    });
    awaitRelaxed(secondDone);
    application.exec();
    first.join();
    second.join();
    return 0;
}

int runArgument(QCoreApplication& application, bool ordered)
{
    qRegisterMetaType<std::vector<int>>();
    std::vector<int> values(4, 0);
    Emitter emitter;
    QObject::connect(
        &emitter, &Emitter::valuesSent, &application,
        [&](const std::vector<int>& copy) {
            observed = copy[0];
            application.quit();
        },
        Qt::QueuedConnection);
    auto emitValues = [&] {
        awaitRelaxed(firstDone);
        emit emitter.valuesSent(values);
    };
    if (ordered) {
        values[0] = 2;
        firstDone.store(true, std::memory_order_relaxed);
        std::thread sender(emitValues);
        application.exec();
        sender.join();
        return 0;
    }
    std::thread sender(emitValues);
    values[0] = 2;
    firstDone.store(true, std::memory_order_relaxed);
    application.exec();
    sender.join();
    return 0;
}

int runOrphaned(QCoreApplication& application)
{
    Emitter emitter;
    int captured = 1;
    const QMetaObject::Connection ran = QObject::connect(
        &emitter, &Emitter::changed, &application,
        [&application, captured] {
            observed = captured;
            application.quit();
        },
        Qt::QueuedConnection);
    QObject::connect(
        &emitter, &Emitter::held, &emitter,
        [] {
            firstDone.store(true, std::memory_order_relaxed);
            awaitRelaxed(secondDone);
        },
        Qt::DirectConnection);
    std::thread sender([&] {
        emit emitter.changed();
        emit emitter.held();
    });
    // Quit ends the loop once the event (which holds the functor too) is gone.
    application.exec();
    awaitRelaxed(firstDone);
    QObject::disconnect(ran);
    secondDone.store(true, std::memory_order_relaxed);
    sender.join();
    return observed == 1 ? 0 : 1;
}

bool is(const char* scenario, const char* name)
{
    return std::strncmp(scenario, name, std::strlen(name)) == 0 &&
           (scenario[std::strlen(name)] == '\0' || std::strcmp(scenario + std::strlen(name), "-race") == 0);
}

bool ordered(const char* scenario)
{
    return std::strstr(scenario, "-race") == nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ThreadHandOver::installQtHooks();
    const char* scenario = argc > 1 ? argv[1] : "";
    if (is(scenario, "slot"))
        return runSlot(application, ordered(scenario));
    if (is(scenario, "started"))
        return runStarted(ordered(scenario));
    if (is(scenario, "reemitted"))
        return runReemitted(application, ordered(scenario));
    if (is(scenario, "unconnected"))
        return runUnconnected(application, ordered(scenario));
    if (is(scenario, "argument"))
        return runArgument(application, ordered(scenario));
    if (std::strcmp(scenario, "orphaned") == 0)
        return runOrphaned(application);
    std::fprintf(stderr, "usage: platform_handover_child "
                         "slot|started|reemitted|unconnected|argument[-race]|orphaned\n");
    return 2;
}

#include "handover_child.moc"
