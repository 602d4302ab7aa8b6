/*
 * Runs the connections that the HTTP server hands over on a pool of threads that grows on demand.
 * enqueue queues a connection and starts a thread only when waiting connections outnumber idle
 * threads. Each thread loops in serve, taking connections under the mutex until stopping is set
 * and nothing is left waiting.
 */
#include "sim/websensor/clientthreads.h"

namespace quvixsim {

ClientThreads::ClientThreads(std::size_t threadLimit)
    : limit(threadLimit)
{
}

ClientThreads::~ClientThreads()
{
    shutdown();
}

void ClientThreads::enqueue(std::function<void()> connection)
{
    std::lock_guard<std::mutex> lock(mutex);
    waiting.push_back(std::move(connection));
    // Each idle thread takes one waiting connection; one more thread is
    // needed only when they are all spoken for.
    if (waiting.size() > idle && threads.size() < limit)
        threads.emplace_back([this] { serve(); });
    connectionWaiting.notify_one();
}

void ClientThreads::shutdown()
{
    std::vector<std::thread> ending;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        ending.swap(threads);
    }
    connectionWaiting.notify_all();
    // Joined outside the lock, so that threads still in serve can take the mutex to finish the
    // queue.
    for (std::thread& thread : ending)
        thread.join();
}

void ClientThreads::serve()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        ++idle;
        connectionWaiting.wait(lock, [this] { return !waiting.empty() || stopping; });
        --idle;
        // Empty only when stopping is set, so every queued connection is served before a thread
        // ends.
        if (waiting.empty())
            return;
        std::function<void()> connection = std::move(waiting.front());
        waiting.pop_front();
        lock.unlock();
        connection();
        lock.lock();
    }
}

} // namespace quvixsim
