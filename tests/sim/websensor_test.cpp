// The simulated network sensor: its command line, its settings and samples,
// its discovery answers and the program as scripts start it.

#include "sim/websensor/discoveryresponder.h"
#include "sim/websensor/websensoroptions.h"
#include "sim/websensor/websensorserver.h"
#include "support/testenvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

using namespace quvixsim;

TEST(WebSensorOptions, CommandLine)
{
    WebSensorOptions o;
    std::string error;
    bool help = false;
    ASSERT_TRUE(parseWebSensorOptions({"--address",
                                       "192.0.2.3",
                                       "--port",
                                       "8080",
                                       "--serial",
                                       "QX9",
                                       "--frequencies",
                                       "13.56,27120000",
                                       "--harmonics",
                                       "3",
                                       "--load",
                                       "30,40;75",
                                       "--drift",
                                       "0",
                                       "--pulse",
                                       "200,50",
                                       "--discovery",
                                       "--not-found",
                                       "POST:/quvix_service/config.cgi",
                                       "--refresh",
                                       "20"},
                                      o, error, help))
        << error;
    EXPECT_EQ(o.address, "192.0.2.3");
    EXPECT_EQ(o.port, 8080);
    EXPECT_EQ(o.serial, "QX9");
    // Frequencies may be given in MHz or in Hz: 13.56 becomes 13.56e6 and 27120000 stays 27.12e6.
    EXPECT_EQ(o.frequenciesHz, (std::vector<double>{13.56e6, 27.12e6}));
    // A single harmonics value applies to every frequency, so two frequencies give {3, 3}.
    EXPECT_EQ(o.harmonics, (std::vector<int>{3, 3}));
    // "--load 30,40;75" gives the first frequency resistance 30 and reactance 40, and the second
    // resistance 75 with no reactance; an index past the list reuses the last entry, so index 5
    // reads 75 as well.
    EXPECT_EQ(o.loadFor(0).reactance, 40.0);
    EXPECT_EQ(o.loadFor(1).resistance, 75.0);
    EXPECT_EQ(o.loadFor(5).resistance, 75.0);
    EXPECT_EQ(o.loadFor(1).reactance, 0.0);
    EXPECT_EQ(o.loadFor(0).driftFraction, 0.0);
    EXPECT_EQ(o.pulse.periodMicroseconds, 200.0);
    EXPECT_TRUE(o.discovery);
    EXPECT_EQ(o.refreshMs, 20);
    // The "METHOD:/path" form of --not-found is stored as "METHOD /path".
    EXPECT_EQ(o.faults.notFound.count("POST /quvix_service/config.cgi"), 1u);

    // Each must fail to parse: a non-numeric port, an unknown option, seven frequencies, 17
    // harmonics, a 21-character serial, and an option without its value; the first word labels a
    // failure.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--port", "x"},
                                                {"--bogus"},
                                                {"--frequencies", "1,2,3,4,5,6,7"},
                                                {"--harmonics", "17"},
                                                {"--serial", "123456789012345678901"},
                                                {"--refresh"}}) {
        WebSensorOptions ignored;
        EXPECT_FALSE(parseWebSensorOptions(bad, ignored, error, help)) << bad[0];
    }
}

TEST(WebSensorState, PostsChangeWhatGetsAnswer)
{
    WebSensorOptions o;
    o.frequenciesHz = {13.56e6, 27.12e6};
    o.harmonics = {5, 3};
    WebSensorState state(o);
    const std::string body = "{\r\n\"refresh_rate\":\"250\",\r\n\"selected_harmonics\":[2,9],\r\n"
                             "\"signal_lock\":\"I\"\r\n}\r\n";
    // The body keeps its CRLF line ends and gets a trailing NUL, and must still be accepted.
    ASSERT_TRUE(state.applyConfig(body + std::string(1, '\0')));
    // The answer comes back compact, without the CRLFs; the selected harmonic 9 is given back as
    // 3, the second frequency's harmonic count, while 2 stays.
    EXPECT_EQ(state.configJson(), R"({"refresh_rate":"250","selected_harmonics":[2,3],"signal_lock":"I"})");
    // A form-encoded body rather than JSON is rejected.
    EXPECT_FALSE(state.applyConfig("refresh_rate=5"));
    ASSERT_TRUE(state.applyFpga("{\"Trigger_Level\":\"4096\",\"Trigger_Holdoff\":\"3\"}", true));
    EXPECT_EQ(state.trigger().triggerLevel, 4096);
    // With applyFpga's second argument true, the trigger reports itself as pulse triggered.
    EXPECT_TRUE(state.trigger().pulseTriggered);
    ASSERT_TRUE(state.applyData3("{\r\n\"monitor_pulse\":\"1\",\r\n\"reset_accumulated_energy\":\"1\"\r\n}"));
    // The reset request in the Data3 post is counted once.
    EXPECT_EQ(state.pulseMonitor().energyResets, 1);
}

TEST(WebSensorState, TimestampsStepByTheRefreshRate)
{
    WebSensorOptions o;
    o.refreshMs = 10;
    WebSensorState state(o);
    using Format = WebSensorState::SampleFormat;
    const std::int64_t first = state.sample(Format::Data3Short, false, false).timestamp;
    std::int64_t last = first;
    // Wait for the next sample on the sensor's own clock, not on a timer.
    while (last == first)
        last = state.sample(Format::Data3Short, false, false).timestamp;
    // Timestamps advance in whole multiples of the 10 ms refresh rate.
    EXPECT_EQ((last - first) % 10, 0);
    EXPECT_GT(first, 0);
    EXPECT_EQ(state.sample(Format::Data, true, false).timestamp, first) << "repeat fault";
    // With the long-array flag, Data3 carries twenty voltage phases, stepping by 30 from 0 to 570.
    const std::string longArrays = state.sample(Format::Data3, false, true).json;
    EXPECT_NE(longArrays.find("\"phase_V\":[0,30,"), std::string::npos);
    EXPECT_NE(longArrays.find(",540,570]"), std::string::npos) << "twenty voltage phases";
}

class LabNetwork : public ::testing::Test
{
protected:
    // Every test of this fixture first applies QUVIX_REQUIRE_NETLAB.
    void SetUp() override { QUVIX_REQUIRE_NETLAB(); }
};

TEST_F(LabNetwork, DiscoveryRequestGetsSerialFromSensorAddress)
{
    // A port of its own (per process), so other discovery in the namespace
    // neither reaches this responder nor hears its answers.
    const int testPort = 18000 + static_cast<int>(getpid() % 1000);
    DiscoveryResponder responder("QX0815", "192.0.2.3", {}, testPort);
    ASSERT_TRUE(responder.start()) << responder.error();
    EXPECT_EQ(responder.listenAddress(), "192.0.2.255");

    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sock, 0);
    const int on = 1;
    setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    inet_pton(AF_INET, "192.0.2.1", &own.sin_addr);
    // Bound to port 0 so the system picks one; getsockname then reads that port back for the
    // datagrams to carry.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&own), sizeof own), 0);
    socklen_t ownLength = sizeof own;
    getsockname(sock, reinterpret_cast<sockaddr*>(&own), &ownLength);
    const std::uint16_t port = ntohs(own.sin_port);

    // Both datagrams carry the client's address and port and differ only in their second byte;
    // only the second is a request the responder should answer.
    const unsigned char notForUs[8] = {
        'R', 'P', 192, 0, 2, 1, static_cast<unsigned char>(port >> 8), static_cast<unsigned char>(port)};
    const unsigned char request[8] = {
        'R', 'Q', 192, 0, 2, 1, static_cast<unsigned char>(port >> 8), static_cast<unsigned char>(port)};
    sockaddr_in broadcast{};
    broadcast.sin_family = AF_INET;
    broadcast.sin_port = htons(testPort);
    inet_pton(AF_INET, "192.0.2.255", &broadcast.sin_addr);
    // The "RP" datagram goes first, so by the time the request's reply arrives the responder has
    // already passed over it.
    ASSERT_EQ(sendto(sock, notForUs, 8, 0, reinterpret_cast<sockaddr*>(&broadcast), sizeof broadcast), 8);
    ASSERT_EQ(sendto(sock, request, 8, 0, reinterpret_cast<sockaddr*>(&broadcast), sizeof broadcast), 8);

    pollfd wait{sock, POLLIN, 0};
    // Waits up to five seconds for the single socket to become readable.
    ASSERT_EQ(poll(&wait, 1, 5000), 1);
    unsigned char reply[64] = {};
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t got =
        recvfrom(sock, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    close(sock);
    // The reply buffer starts zeroed, so the serial after the six-byte prefix reads as a
    // terminated string even if the datagram carries no NUL.
    ASSERT_GE(got, 12);
    EXPECT_EQ(std::memcmp(reply, "RPXVUQ", 6), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(reply + 6), "QX0815");
    char sender[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
    // The answer must come from the sensor's own address, not from the broadcast address.
    EXPECT_STREQ(sender, "192.0.2.3");
    // The responder counts a reply after sendto returns, which may be after
    // we read it; the "RP" datagram came first, so one count is final.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (responder.repliesSent() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(responder.repliesSent(), 1u) << "the RP datagram got no answer";
}

TEST_F(LabNetwork, ServerAnswersLogsAndStopsAfterSamples)
{
    WebSensorOptions o;
    o.address = "192.0.2.2";
    o.port = 0;
    o.refreshMs = 10;
    // This path answers 404 although the server knows it.
    o.faults.notFound = {"/quvix_service/info.cgi"};
    // The server stops on its own after serving two samples.
    o.faults.stopAfterSamples = 2;
    WebSensorServer server(o);
    ASSERT_TRUE(server.start());
    httplib::Client client("192.0.2.2", server.port());
    EXPECT_EQ(client.Get("/quvix_service/info.cgi")->status, 404);
    EXPECT_EQ(client.Get("/quvix_service/nothing.cgi")->status, 404);
    // The explicit length 22 (21 characters of JSON plus the NUL) keeps the trailing NUL that the
    // literal would otherwise end at.
    const auto posted =
        client.Post("/quvix_service/config.cgi", std::string("{\"refresh_rate\":\"30\"}\0", 22),
                    "application/x-www-form-urlencoded");
    ASSERT_TRUE(posted);
    // The answer shows the whole config after the change: the new refresh rate together with the
    // server's default harmonics and lock.
    EXPECT_EQ(posted->body, R"({"refresh_rate":"30","selected_harmonics":[5],"signal_lock":"auto"})");
    ASSERT_TRUE(client.Get("/quvix_service/data3Short.cgi"));
    ASSERT_TRUE(client.Get("/quvix_service/data.cgi"));
    // Returns once the server has stopped, which the two sample reads above bring about.
    server.wait();
    EXPECT_FALSE(client.Get("/quvix_service/data.cgi")) << "stopped after two samples";
    const std::vector<LoggedRequest> log = server.requests();
    // Five requests are logged: the two 404s, the post and the two sample reads; the attempt after
    // stopping is not among them.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[2].body.size(), 22u);
    EXPECT_EQ(log[2].body.back(), '\0');
    EXPECT_GE(server.servedSamples(), 1);
}

// The threads of this process.
int threadCount()
{
    // On Linux, /proc/self/task holds one directory per thread of the process.
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// A lab runs a hundred simulators: an idle one keeps its listening thread
// only. Each client held open gets a thread of its own, up to the 110 that
// the network library's connections need; a client beyond them is served
// by the thread another one leaves.
TEST_F(LabNetwork, ServerStartsAThreadPerClientUpToItsLimit)
{
    WebSensorOptions o;
    o.address = "192.0.2.2";
    o.port = 0;
    // Every client stays held open however long a busy machine takes to
    // connect all of them: a connection the server closed for being idle
    // would hand its thread to the next one.
    o.keepAliveSeconds = 3600;
    const int before = threadCount();
    WebSensorServer server(o);
    ASSERT_TRUE(server.start());
    // The thread sanitizer's own thread starts with the first one.
    const int idle = threadCount();
    // At most two new threads: the listening thread, and the sanitizer's thread when the build
    // uses one.
    EXPECT_LE(idle - before, 2) << "threads of an idle simulator";

    constexpr int limit = 110;
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int i = 0; i < limit; ++i) {
        clients.push_back(std::make_unique<httplib::Client>("192.0.2.2", server.port()));
        clients.back()->set_keep_alive(true);
        // A request over each keep-alive client opens a connection and keeps it, so its server
        // thread stays busy.
        ASSERT_TRUE(clients.back()->Get("/quvix_service/info.cgi")) << "client " << i;
    }
    // Exactly one thread is added per held-open client.
    EXPECT_EQ(threadCount() - idle, limit);

    httplib::Client beyond("192.0.2.2", server.port());
    bool answered = false;
    // The extra client asks from its own thread, because its request can be served only once a
    // thread is freed; stopping the first client frees one.
    std::thread asking([&] { answered = static_cast<bool>(beyond.Get("/quvix_service/info.cgi")); });
    clients.front()->stop();
    asking.join();
    EXPECT_TRUE(answered);
    // The freed thread serves the extra client, so the count stays at the limit.
    EXPECT_EQ(threadCount() - idle, limit) << "no thread beyond the limit";
}

TEST_F(LabNetwork, ProgramStartsFromTheCommandLineAndAnswersIdentity)
{
    QProcess sim;
    // With "--port 0" the simulator picks a port and reports it in its first line of standard
    // output, which the expression below parses.
    sim.start(testenv::binaryDir() + "/quvix-sensor-sim",
              {"--address", "192.0.2.2", "--port", "0", "--serial", "QX2024", "--discovery",
               // heard only when asked directly, not by other tests' broadcasts
               "--discovery-address", "192.0.2.2"});
    ASSERT_TRUE(sim.waitForStarted(5000));
    ASSERT_TRUE(sim.waitForReadyRead(10000)) << sim.readAllStandardError().toStdString();
    const QString line = QString::fromLatin1(sim.readLine()).trimmed();
    const QRegularExpressionMatch m =
        QRegularExpression("^listening http://192\\.0\\.2\\.2:(\\d+)/$").match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();

    httplib::Client client("192.0.2.2", m.captured(1).toInt());
    const auto info = client.Get("/quvix_service/info.cgi");
    ASSERT_TRUE(info);
    EXPECT_NE(info->body.find(R"("serial_number":"QX2024")"), std::string::npos) << info->body;
    EXPECT_NE(info->body.find(R"("delay_clock":"34764706")"), std::string::npos);

    // The test expects the simulator to exit normally with code 0 when terminated, rather than to
    // be killed by the signal.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
}

} // namespace
