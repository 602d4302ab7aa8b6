/*
 * Serves one simulated network sensor over HTTP: every GET and POST reaches handle, which counts
 * the request as in hand, lets answer apply the active fault settings or build the reply from
 * WebSensorState, and then logs it. The faults, the request log, the sample counters and the
 * restart end are shared with test threads under one mutex. logged is notified on each log entry,
 * each counted sample and when the server exits, so that waiters wake. start must bind and see the
 * server running before a stop can take effect, and stop joins the listening thread.
 */
#include "sim/websensor/websensorserver.h"

#include "sim/websensor/clientthreads.h"

#include <httplib.h>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// Either compiler's ThreadSanitizer marker sets the same macro.
#define QUVIXSIM_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) && !defined(QUVIXSIM_THREAD_SANITIZER)
#define QUVIXSIM_THREAD_SANITIZER 1
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace quvixsim {

namespace {

const char* const servicePrefix = "/quvix_service/";
// Upper bound for each server's ClientThreads; connections beyond it wait for a thread to come
// free.
constexpr size_t maxClients = 110;
const std::set<std::string> samplePaths{"/quvix_service/data3.cgi", "/quvix_service/data3Short.cgi",
                                        "/quvix_service/data.cgi"};

bool faultApplies(const std::set<std::string>& paths, const std::string& path)
{
    // A "data" entry covers all three sample paths, so one entry affects every sample endpoint.
    return paths.count(path) || (paths.count("data") && samplePaths.count(path));
}

std::string hex(const std::string& bytes)
{
    // An empty body is written as "-" so the log line keeps its three fields; otherwise each byte
    // becomes two lowercase hex digits, "ab" giving "6162".
    if (bytes.empty())
        return "-";
    std::string out;
    char pair[3];
    for (unsigned char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", c);
        out += pair;
    }
    return out;
}

// httplib fills a table of request methods as a server thread parses the
// first request of the process; every later parse reads it through a check
// of its own that ThreadSanitizer cannot see, so the threads of the
// simulators in one process would show as racing on it. Under the sanitizer
// the first request is served, over loopback, before any simulator serves,
// on a thread that this one then joins: every later thread follows it.
void parseFirstRequestBeforeServing()
{
#ifdef QUVIXSIM_THREAD_SANITIZER
    static std::once_flag parsed;
    std::call_once(parsed, [] {
        httplib::Server first;
        first.new_task_queue = [] { return new ClientThreads(1); };
        first.Get("/", [](const httplib::Request&, httplib::Response&) {});
        const int port = first.bind_to_any_port("127.0.0.1");
        // When no port can be bound, the warm-up is skipped and serving goes on without it.
        if (port <= 0)
            return;
        // ended keeps the wait below from spinning forever if listen_after_bind returns without
        // ever running.
        std::atomic<bool> ended{false};
        std::thread serving([&] {
            first.listen_after_bind();
            ended = true;
        });
        // A stop before the server runs would be lost.
        while (!first.is_running() && !ended)
            std::this_thread::yield();
        httplib::Client("127.0.0.1", port).Get("/");
        first.stop();
        serving.join();
    });
#endif
}

} // namespace

WebSensorServer::WebSensorServer(const WebSensorOptions& sensorOptions)
    : options(sensorOptions)
    , sensorState(sensorOptions)
    , server(std::make_unique<httplib::Server>())
    , activeFaults(sensorOptions.faults)
{
    // The file is truncated for each server; when it cannot be opened, only the file log is
    // skipped and the in-memory log still fills.
    if (!options.logFile.empty())
        logFile.open(options.logFile, std::ios::out | std::ios::trunc);
    installRoutes();
}

WebSensorServer::~WebSensorServer()
{
    stop();
}

void WebSensorServer::installRoutes()
{
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    // A kept-alive connection holds one of the server's threads between its
    // requests: enough threads for the library's 100 connections at once,
    // each started as a connection needs it, so that an idle simulator (a
    // lab runs a hundred of them) keeps only its listening thread.
    server->new_task_queue = [] { return new ClientThreads(maxClients); };
    // A kept-alive connection may carry up to 1000 requests before it is closed.
    server->set_keep_alive_max_count(1000);
    server->set_keep_alive_timeout(options.keepAliveSeconds);
    server->set_tcp_nodelay(true);
    // Every path goes to handle for both methods, and handle produces its own 404s.
    server->Get(".*", handler);
    server->Post(".*", handler);
}

bool WebSensorServer::start()
{
    parseFirstRequestBeforeServing();
    // Port 0 takes any free port; boundPort then holds the port chosen, which baseUrl reports.
    if (options.port == 0)
        boundPort = server->bind_to_any_port(options.address);
    else if (server->bind_to_port(options.address, options.port))
        boundPort = options.port;
    if (boundPort <= 0)
        return false;
    // stopped is set under the mutex and announced on logged, so both wait() and the loop below
    // learn that the server has exited.
    serving = std::thread([this] {
        server->listen_after_bind();
        std::lock_guard<std::mutex> guard(mutex);
        stopped = true;
        logged.notify_all();
    });
    // A stop() before the server runs would be lost; hand the server out
    // only once it is running.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Checks every millisecond for up to 5 s, and leaves early if the server thread has already
    // ended.
    while (!server->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::unique_lock<std::mutex> guard(mutex);
        if (stopped)
            break;
        logged.wait_for(guard, std::chrono::milliseconds(1));
    }
    return server->is_running();
}

void WebSensorServer::stop()
{
    server->stop();
    if (serving.joinable())
        serving.join();
}

void WebSensorServer::requestStop()
{
    // Unlike stop, this returns without joining the listening thread; stop or wait can follow it
    // later.
    server->stop();
}

bool WebSensorServer::isServing() const
{
    return server->is_running();
}

std::string WebSensorServer::baseUrl() const
{
    return "http://" + options.address + ":" + std::to_string(boundPort) + "/";
}

void WebSensorServer::wait()
{
    std::unique_lock<std::mutex> guard(mutex);
    logged.wait(guard, [this] { return stopped; });
}

void WebSensorServer::setFaults(const WebSensorFaults& faults)
{
    std::lock_guard<std::mutex> guard(mutex);
    activeFaults = faults;
}

void WebSensorServer::restart(int downMs)
{
    // Every request that arrives before `end` sleeps until then (see answerFault), and the sensor
    // state is given the same end; a downMs of 2000 holds requests for 2 s.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(downMs);
    {
        std::lock_guard<std::mutex> guard(mutex);
        restartEnd = end;
    }
    sensorState.restartClock(end);
}

WebSensorFaults WebSensorServer::faults() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return activeFaults;
}

std::vector<LoggedRequest> WebSensorServer::requests() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return log;
}

void WebSensorServer::clearRequests()
{
    std::lock_guard<std::mutex> guard(mutex);
    log.clear();
}

std::int64_t WebSensorServer::servedSamples() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return servedCount;
}

std::chrono::steady_clock::time_point WebSensorServer::firstSampleServedAt() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return firstServed;
}

std::chrono::steady_clock::time_point WebSensorServer::lastSampleServedAt() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return lastServed;
}

bool WebSensorServer::waitForRequests(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(mutex);
    // Returns false when timeoutMs passes with fewer than `count` entries; the predicate is
    // checked first, so a count that is already met returns true at once.
    return logged.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return log.size() >= count; });
}

bool WebSensorServer::waitForSamples(std::int64_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(mutex);
    return logged.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return servedCount >= count; });
}

void WebSensorServer::logRequest(const LoggedRequest& entry)
{
    std::lock_guard<std::mutex> guard(mutex);
    log.push_back(entry);
    if (logFile.is_open())
        logFile << entry.method << ' ' << entry.path << ' ' << hex(entry.body) << std::endl;
    logged.notify_all();
}

void WebSensorServer::logSample(std::int64_t timestamp)
{
    std::lock_guard<std::mutex> guard(mutex);
    // A repeated time stamp is not a new sample, so under repeatTimestamps servedCount stops
    // growing after the first.
    if (timestamp == lastServedTimestamp)
        return;
    lastServedTimestamp = timestamp;
    lastServed = std::chrono::steady_clock::now();
    // firstServed is set only once, on the first counted sample.
    if (servedCount == 0)
        firstServed = lastServed;
    ++servedCount;
    if (logFile.is_open())
        logFile << "SAMPLE " << timestamp << std::endl;
    logged.notify_all();
}

bool WebSensorServer::answerFault(const std::string& method, const std::string& path,
                                  httplib::Response& response)
{
    std::chrono::steady_clock::time_point upAgain;
    {
        std::lock_guard<std::mutex> guard(mutex);
        upAgain = restartEnd;
    }
    // sleep_until returns at once for an end that has already passed; during a restart, every
    // request stalls here until the sensor is back up.
    std::this_thread::sleep_until(upAgain);
    sensorState.powerUpIfDue();
    // Works on a copy, so the mutex is not held through the delay and the checks below.
    const WebSensorFaults f = faults();
    if (f.replyDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(f.replyDelayMs));
    // A not-found entry matches either the bare path or "METHOD path"; it is checked before
    // redirect and close, so it wins when several apply.
    if (f.notFound.count(path) || f.notFound.count(method + " " + path)) {
        response.status = 404;
        response.set_content("not found", "text/plain");
        return true;
    }
    if (!f.redirectSamplesTo.empty() && samplePaths.count(path)) {
        response.set_redirect(f.redirectSamplesTo, 302);
        return true;
    }
    if (faultApplies(f.closeConnection, path)) {
        // Announce a body, then give up on it: the client sees the
        // connection end in the middle of the reply.
        response.set_content_provider(64, "application/json",
                                      [](size_t, size_t, httplib::DataSink&) { return false; });
        return true;
    }
    return false;
}

std::string WebSensorServer::replyFor(const httplib::Request& request, const std::string& path, bool& found,
                                      bool& isSample)
{
    found = true;
    isSample = false;
    const bool post = request.method == "POST";
    // answer calls this only for paths that start with the prefix, so what remains is the endpoint
    // name, such as "config.cgi".
    const std::string name = path.substr(std::string(servicePrefix).size());
    if (name == "info.cgi" && !post)
        return sensorState.infoJson();
    if (name == "config.cgi") {
        // A rejected POST body clears found but still returns the config JSON, and answer then
        // sends 400 rather than 404 because the reply is not empty.
        if (post && !sensorState.applyConfig(request.body))
            found = false;
        const WebSensorFaults f = faults();
        // ignoredSelection overrides whatever was just applied, before the configuration is read
        // back.
        if (!f.ignoredSelection.empty())
            sensorState.forceSelection(f.ignoredSelection);
        return sensorState.configJson(f.refreshText);
    }
    if (name == "fpga.cgi") {
        // Only the query value "1" for pulse turns the flag on for applyFpga.
        if (post && !sensorState.applyFpga(request.body, request.get_param_value("pulse") == "1"))
            found = false;
        return sensorState.fpgaJson();
    }
    if (name == "data3.cgi" && post) {
        if (!sensorState.applyData3(request.body))
            found = false;
        return "{\"result\":\"ok\"}";
    }
    using Format = WebSensorState::SampleFormat;
    // The format is picked for any name, but it is used only for a GET on one of the three sample
    // endpoints.
    const Format format = name == "data3.cgi"        ? Format::Data3
                          : name == "data3Short.cgi" ? Format::Data3Short
                                                     : Format::Data;
    if ((name == "data3.cgi" || name == "data3Short.cgi" || name == "data.cgi") && !post) {
        isSample = true;
        const WebSensorFaults f = faults();
        const WebSensorState::Sample sample = sensorState.sample(format, f.repeatTimestamps, f.longArrays);
        // Every served sample goes to logSample, which skips repeated time stamps.
        logSample(sample.timestamp);
        return sample.json;
    }
    found = false;
    return {};
}

void WebSensorServer::handle(const httplib::Request& request, httplib::Response& response)
{
    // inHand counts the requests being handled right now; the destructor decrements it even when
    // answer throws, because it runs during unwinding.
    struct InHand {
        std::atomic<int>& count;
        explicit InHand(std::atomic<int>& c)
            : count(c)
        {
            ++count;
        }
        ~InHand() { --count; }
    } inHandNow(inHand);
    answer(request, response);
    // Logged once handled, so whoever waits for a request sees its effect.
    logRequest({request.method, request.target, request.body});
}

void WebSensorServer::answer(const httplib::Request& request, httplib::Response& response)
{
    const std::string& path = request.path;
    if (answerFault(request.method, path, response))
        return;
    bool found = false;
    bool isSample = false;
    std::string reply;
    // Paths outside the service prefix leave found false and get a 404.
    if (path.rfind(servicePrefix, 0) == 0)
        reply = replyFor(request, path, found, isSample);
    if (!found) {
        // A 400 goes only to a POST with a non-empty reply, that is, a known endpoint that
        // rejected its body; unknown paths get a 404.
        response.status = request.method == "POST" && !reply.empty() ? 400 : 404;
        response.set_content("not found", "text/plain");
        return;
    }
    const WebSensorFaults f = faults();
    if (faultApplies(f.malformedJson, path))
        reply = reply.substr(0, reply.size() / 2) + "]]";
    if (faultApplies(f.oversizeReplies, path))
        reply.insert(1, "\"padding\":\"" + std::string(5000, 'x') + "\",");
    response.set_content(reply, "application/json");

    // sampleReplies counts every sample reply, repeated time stamps included, and the server is
    // stopped once it reaches the limit; this reply's content is already set.
    if (isSample && f.stopAfterSamples > 0) {
        std::lock_guard<std::mutex> guard(mutex);
        if (++sampleReplies >= f.stopAfterSamples)
            server->stop();
    }
}

} // namespace quvixsim
