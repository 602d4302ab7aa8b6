// platform_handover_child SCENARIO: a worker thread writes a plain int, then
// the main thread writes it, in one of the ways the program hands work to
// its threads. A "-race" scenario leaves the two writes unordered, and the
// ThreadSanitizer build must report it; its twin orders them as the program
// does, and must pass.
//   slot           a slot on a worker thread's event loop, reached by a
//                  queued signal; the twin answers with a queued signal that
//                  the main thread waits for
//   started        a loop run from QThread::started, as a sensor's loop is;
//                  the twin ends the loop and waits for the thread

#include "platform/threadhandover.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

int writtenBySlot = 0;
int writtenByLoop = 0;
// Relaxed: tells the main thread that the worker wrote, without ordering
// anything for the sanitizer.
std::atomic<bool> workerWrote{false};
std::atomic<bool> loopMayEnd{false};

void awaitWorkerWrite()
{
    while (!workerWrote.load(std::memory_order_relaxed))
        QThread::yieldCurrentThread();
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ThreadHandOver::installQtHooks();
    const char* scenario = argc > 1 ? argv[1] : "";
    if (std::strcmp(scenario, "slot") == 0 || std::strcmp(scenario, "slot-race") == 0)
        return runSlot(application, std::strcmp(scenario, "slot") == 0);
    if (std::strcmp(scenario, "started") == 0 || std::strcmp(scenario, "started-race") == 0)
        return runStarted(std::strcmp(scenario, "started") == 0);
    std::fprintf(stderr, "usage: platform_handover_child slot|slot-race|started|started-race\n");
    return 2;
}

#include "handover_child.moc"
