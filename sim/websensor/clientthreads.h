#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quvixsim {

// The HTTP server's threads: one per connection being served, started only
// when a connection finds no idle thread, up to `limit`; past it a
// connection waits for a thread to come free. A thread stays for later
// connections until shutdown, which lets the connections being served and
// those waiting finish. The server calls enqueue on its listening thread and
// shutdown once, as it stops; one mutex guards the rest.
class ClientThreads : public httplib::TaskQueue
{
public:
    explicit ClientThreads(std::size_t limit);
    ~ClientThreads() override;
    ClientThreads(const ClientThreads&) = delete;
    ClientThreads& operator=(const ClientThreads&) = delete;

    void enqueue(std::function<void()> connection) override;
    void shutdown() override;

private:
    void serve();

    const std::size_t limit;
    std::mutex mutex;
    std::condition_variable connectionWaiting;
    std::deque<std::function<void()>> waiting;
    std::vector<std::thread> threads;
    std::size_t idle = 0;
    bool stopping = false;
};

} // namespace quvixsim
