// The deliverable through its C interface, against the simulated network
// sensor inside the private network namespace: handles, getters, setters,
// and the worker's sends, pacing, queue and delivery.

#include "sim/websensor/websensorserver.h"
#include "support/testenvironment.h"
#include "web_dll/quvixwebapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using quvixsim::LoggedRequest;
using quvixsim::WebSensorFaults;
using quvixsim::WebSensorOptions;
using quvixsim::WebSensorServer;

// Upper bound for every wait on simulator traffic, samples and futures; it only limits how long a
// hang lasts, so a slow host passes and a stuck worker still fails.
constexpr int generousMs = 10000;
// The endpoint the worker polls for samples; tests count GETs of it to know that one more worker
// pass has reached its data fetch.
const std::string dataPath = "/quvix_service/data3Short.cgi";

// Lists the dynamic symbols the built library defines and compares them with the exact set below,
// so an extra export fails as surely as a missing one.
TEST(ExportTable, ExactlyTheThirtySevenFunctions)
{
    const std::string library = testenv::binaryDir().toStdString() + "/libQuvix_web_dll.so";
    // -D --defined-only keeps symbols the library defines in its dynamic table and leaves out
    // those it imports; the path is single-quoted for the shell.
    FILE* nm = popen(("nm -D --defined-only '" + library + "'").c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> exported;
    char line[512];
    // Each nm line reads address, type, name; a line that does not split into three fields is
    // skipped.
    while (std::fgets(line, sizeof line, nm)) {
        char address[64], kind[8], name[400];
        // The widths 63, 7 and 399 are each buffer's size less one for the terminating NUL.
        if (std::sscanf(line, "%63s %7s %399s", address, kind, name) == 3)
            exported.insert(name);
    }
    // pclose gives nm's exit status; a failed nm, such as one with no library to read, stops the
    // test here rather than comparing an empty set.
    ASSERT_EQ(pclose(nm), 0);
    const std::set<std::string> expected{"quvixWebOpen",
                                         "quvixClose",
                                         "quvixWebCancelOpen",
                                         "quvixIsConnected",
                                         "quvixGetSerial",
                                         "quvixGetDeviceName",
                                         "quvixGetFirmwareRevision",
                                         "quvixGetFPGARevision",
                                         "quvixGetModel",
                                         "quvixGetVariantInfo",
                                         "quvixGetCapabilities",
                                         "quvixGetFirmwareMajor",
                                         "quvixGetFirmwareMinor",
                                         "quvixGetFrequencyCount",
                                         "quvixGetFrequencyDetails",
                                         "quvixGetDelayResolution",
                                         "quvixHasLowSignalMode",
                                         "quvixGetDataHR",
                                         "quvixGetData",
                                         "quvixSetReportRate",
                                         "quvixLockOnChannel2",
                                         "quvixDisableParameters",
                                         "quvixEnableParameters",
                                         "quvixParameterReload",
                                         "quvixConfigureFPGA",
                                         "quvixUseExternalTrigger",
                                         "quvixSetTriggerValue",
                                         "quvixSetTriggerDelay",
                                         "quvixSetTriggerHoldoff",
                                         "quvixSetNumberOfAccumulations",
                                         "quvixEnablePulseMode",
                                         "quvixSetPMMConfig",
                                         "quvixResetEnergy",
                                         "quvixGetParameterDetails",
                                         "quvixGetNumberOfParameters",
                                         "quvixSetNormalMode",
                                         "quvixSetLowSignalMode"};
    // Checks the literal list itself: a name typed twice collapses in the set and shows here as
    // fewer than 37.
    EXPECT_EQ(expected.size(), 37u);
    EXPECT_EQ(exported, expected);
}

// Each test sets `options`, then calls startSimulator, then opens handles through open(); `opened`
// holds the handles still open so TearDown can close them, even after an ASSERT ended the test
// early.
class WebApi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUVIX_REQUIRE_NETLAB();
        options.address = "192.0.2.2";
        // Port 0 leaves the choice of port to the simulator; url() reads the one it took back
        // through sim->port().
        options.port = 0;
        options.serial = "QX31337";
        options.firmwareRevision = "v5.23";
        options.loads[0].driftFraction = 0.0;
    }

    void TearDown() override
    {
        // Closes whatever the test left open, so later tests find their handles starting from 0
        // again.
        for (int handle : opened)
            quvixClose(handle);
    }

    void startSimulator()
    {
        // Tests that loop call this more than once; assigning a new server destroys the previous
        // one.
        sim = std::make_unique<WebSensorServer>(options);
        ASSERT_TRUE(sim->start());
    }

    // Distinct base URLs that all reach the one simulator.
    std::string url(int i = 0) const
    {
        // The user part "s<i>@" changes the URL string while host and port stay the same, so the
        // library sees separate devices (an identical URL is refused with -10) that the one
        // simulator answers.
        return "http://s" + std::to_string(i) + "@192.0.2.2:" + std::to_string(sim->port()) + "/";
    }

    int open(int i = 0)
    {
        // Only non-negative results are handles; error codes are not recorded, so TearDown never
        // closes them.
        const int handle = quvixWebOpen(url(i).c_str());
        if (handle >= 0)
            opened.push_back(handle);
        return handle;
    }

    void close(int handle)
    {
        quvixClose(handle);
        // Removes the handle from `opened` so TearDown does not close it a second time after a
        // later open has reused the number.
        opened.erase(std::remove(opened.begin(), opened.end(), handle), opened.end());
    }

    size_t countRequests(const std::string& method, const std::string& path) const
    {
        // Counts over a snapshot of the simulator's request log, copied at the time of the call.
        const std::vector<LoggedRequest> log = sim->requests();
        return std::count_if(log.begin(), log.end(),
                             [&](const LoggedRequest& r) { return r.method == method && r.path == path; });
    }

    // Waits for the worker's traffic as the simulator receives it.
    bool waitForRequest(const std::string& method, const std::string& path, size_t times = 1)
    {
        // The deadline is checked before each wait and a wait may itself last generousMs, so a
        // failing call can take up to about twice generousMs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(generousMs);
        while (countRequests(method, path) < times) {
            // `seen` is taken before waiting so that any new request, matching or not, ends the
            // wait and the loop recounts.
            const size_t seen = sim->requests().size();
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // The result is ignored: the loop recounts and checks the deadline either way.
            sim->waitForRequests(seen + 1, generousMs);
        }
        return true;
    }

    // Waits for a request whose body holds `bodyPart`.
    bool waitForRequestWith(const std::string& method, const std::string& path, const std::string& bodyPart)
    {
        // Re-reads the whole log on each call, so a matching request logged between two waits is
        // still found.
        const auto logged = [&] {
            const std::vector<LoggedRequest> log = sim->requests();
            return std::any_of(log.begin(), log.end(), [&](const LoggedRequest& r) {
                return r.method == method && r.path == path && r.body.find(bodyPart) != std::string::npos;
            });
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(generousMs);
        while (!logged()) {
            const size_t seen = sim->requests().size();
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            sim->waitForRequests(seen + 1, generousMs);
        }
        return true;
    }

    // Mirrors the output arguments of quvixGetDataHR; `values` starts filled with -1.0 so a test
    // can see which entries the library wrote.
    struct Sample {
        int result = 0;
        int count = 0;
        int delta = 0;
        double peak = 0.0;
        int delay = 0;
        int remaining = 0;
        std::vector<double> values = std::vector<double>(490, -1.0);
    };

    Sample read(int handle, int capacity = 490)
    {
        Sample s;
        // `count` goes in as the buffer's capacity and comes back as what the library reports: the
        // values written, or the room needed when the sample does not fit.
        s.count = capacity;
        s.result =
            quvixGetDataHR(handle, s.values.data(), &s.count, &s.delta, &s.peak, &s.delay, &s.remaining);
        return s;
    }

    WebSensorOptions options;
    std::unique_ptr<WebSensorServer> sim;
    std::vector<int> opened;
};

// Handles are the lowest free index: 0 and 1 in turn, then 0 again after it was closed.
TEST_F(WebApi, HandlesStartAtZeroAndAreReused)
{
    startSimulator();
    ASSERT_EQ(open(0), 0);
    ASSERT_EQ(open(1), 1);
    // A second open of a URL that is already open is refused with -10, and no handle is taken.
    EXPECT_EQ(quvixWebOpen(url(1).c_str()), -10) << "that URL is open";
    close(0);
    EXPECT_EQ(open(2), 0);
    close(1);
    EXPECT_EQ(open(1), 1) << "the URL is free again after close";
}

TEST_F(WebApi, OpenFailuresLeaveNothingBehind)
{
    startSimulator();
    const std::string unreachable = "http://192.0.2.3:" + std::to_string(sim->port()) + "/";
    EXPECT_EQ(quvixWebOpen(unreachable.c_str()), -8);
    // A URL with a 300-character path is also refused with -8.
    EXPECT_EQ(quvixWebOpen(("http://192.0.2.2/" + std::string(300, 'x') + "/").c_str()), -8);
    EXPECT_EQ(quvixWebOpen(nullptr), -8);
    // The next open still gets handle 0, which shows that none of the three failures kept a slot.
    EXPECT_EQ(open(0), 0) << "failed opens took no slot";
}

TEST_F(WebApi, ConcurrentOpensOfOneUrlGiveOneHandle)
{
    // Each reply is held back 100 ms, so each open is still waiting on the sensor when the other
    // one starts.
    options.faults.replyDelayMs = 100; // the opens overlap
    startSimulator();
    // Both threads wait on the shared future, so set_value releases them together.
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    auto opener = [&] {
        start.wait();
        return quvixWebOpen(url(7).c_str());
    };
    std::future<int> first = std::async(std::launch::async, opener);
    std::future<int> second = std::async(std::launch::async, opener);
    go.set_value();
    const int a = first.get();
    const int b = second.get();
    // Only the winning handle is recorded; the loser's -10 is not a handle to close.
    opened.push_back(std::max(a, b));
    // Exactly one of the two overlapping opens is refused as a duplicate.
    EXPECT_EQ(std::min(a, b), -10);
    EXPECT_GE(std::max(a, b), 0);
}

TEST_F(WebApi, HundredAndFirstConnectionFindsNoSlot)
{
    // A 1000 ms report period keeps a hundred polling workers from flooding the single simulator.
    options.refreshMs = 1000; // a hundred workers, polling gently
    startSimulator();
    // The hundred opens take handles 0 to 99 in order.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(open(i), i);
    // With all hundred slots in use the next open returns -9.
    EXPECT_EQ(quvixWebOpen(url(100).c_str()), -9);
    close(42);
    // The slot freed by closing 42 is the one the next open gets.
    EXPECT_EQ(open(100), 42);
}

TEST_F(WebApi, BadHandlesAndCallsNetworkSensorsDoNotOffer)
{
    startSimulator();
    const int handle = open();
    ASSERT_EQ(handle, 0);
    char text[100] = {};
    double value = 0.0;
    int number = 0;
    // Every call is wrapped to return double so that int and double results can be compared with
    // -4.0 in one loop.
    const std::vector<std::function<double(int)>> calls{
        [&](int h) { return quvixIsConnected(h); },
        [&](int h) { return quvixGetSerial(h, text); },
        [&](int h) { return quvixGetModel(h); },
        [&](int h) { return quvixGetFrequencyDetails(h, 0, &value, &number); },
        [&](int h) { return quvixGetDelayResolution(h); },
        [&](int h) { return quvixHasLowSignalMode(h); },
        [&](int h) { return quvixGetDataHR(h, &value, &number, &number, &value, &number, &number); },
        [&](int h) { return quvixSetReportRate(h, 100); },
        [&](int h) { return quvixConfigureFPGA(h, 0, 1, 10.0, 0, 0); },
        [&](int h) { return quvixResetEnergy(h); },
        [&](int h) { return quvixGetNumberOfParameters(h); },
    };
    // -1, 100 and INT_MAX lie outside the table; 1 and 99 lie inside it but are not open. Each
    // call gives -4 for all of them.
    for (int bad : {-1, 1, 99, 100, INT_MAX}) {
        for (size_t c = 0; c < calls.size(); ++c)
            EXPECT_EQ(calls[c](bad), -4.0) << "handle " << bad << " call " << c;
    }
    // Closing bad handles must leave the open handle working, which the calls after it check.
    quvixClose(-1);
    quvixClose(100);
    // On this sensor no low-signal mode is reported (0), and the parameter table calls return -6.
    EXPECT_EQ(quvixHasLowSignalMode(handle), 0);
    EXPECT_EQ(quvixGetParameterDetails(handle, 0, text, &number), -6);
    EXPECT_EQ(quvixGetNumberOfParameters(handle), -6);
    EXPECT_EQ(quvixSetNormalMode(handle), -6);
    EXPECT_EQ(quvixSetLowSignalMode(handle), -6);
    close(handle);
    // Once closed, a handle counts as bad and calls return -4.
    EXPECT_EQ(quvixSetReportRate(handle, 100), -4) << "closed";
}

TEST_F(WebApi, IdentityGetters)
{
    options.frequenciesHz = {13.56e6, 27.12e6};
    options.harmonics = {5, 2};
    options.model = "Tavi";
    options.firmwareRevision = "v5.22";
    startSimulator();
    const int h = open();
    ASSERT_GE(h, 0);
    char text[100] = {};
    // The serial's length is returned; the zeroed buffer makes the string comparable.
    EXPECT_EQ(quvixGetSerial(h, text), 7);
    EXPECT_STREQ(text, "QX31337");
    // Filling with 'x' shows whether a NUL is written after the seven characters.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(quvixGetDeviceName(h, text), 7);
    EXPECT_EQ(text[7], 'x') << "no terminating NUL is written";
    std::memset(text, 0, sizeof text);
    EXPECT_EQ(quvixGetFirmwareRevision(h, text), 5);
    EXPECT_STREQ(text, "v5.22");
    EXPECT_EQ(quvixGetFirmwareMajor(h), 5);
    // The minor number is read from after the dot, so "v5.22" gives 22 and not 2.
    EXPECT_EQ(quvixGetFirmwareMinor(h), 22);
    EXPECT_EQ(quvixGetModel(h), 1);
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(quvixGetVariantInfo(h, text), 1);
    // Eight bytes are written: the model's name padded with NULs; byte 8 keeps its 'x'.
    EXPECT_EQ(std::string(text, 8), std::string("Tavi\0\0\0\0", 8));
    EXPECT_EQ(text[8], 'x');
    EXPECT_EQ(quvixGetCapabilities(h, text), 1);
    EXPECT_STREQ(text, "Pulse=Y\nMultipleFrequency=N\nVi=N\n");
    EXPECT_EQ(quvixGetFrequencyCount(h), 2);
    double frequency = -1.0;
    int harmonics = -1;
    EXPECT_EQ(quvixGetFrequencyDetails(h, 1, &frequency, &harmonics), 1);
    EXPECT_DOUBLE_EQ(frequency, 27.12e6);
    EXPECT_EQ(harmonics, 2);
    // An index outside the two frequencies still returns 1, with both outputs set to zero.
    for (int outside : {-1, 2}) {
        EXPECT_EQ(quvixGetFrequencyDetails(h, outside, &frequency, &harmonics), 1);
        EXPECT_EQ(frequency, 0.0);
        EXPECT_EQ(harmonics, 0);
    }
    // Null output pointers are accepted and the call still returns 1.
    EXPECT_EQ(quvixGetFrequencyDetails(h, 0, nullptr, nullptr), 1);
    EXPECT_DOUBLE_EQ(quvixGetDelayResolution(h), 1.0 / 34764706.0);
}

TEST_F(WebApi, DelayResolutionFallsBackByFirmware)
{
    // With no delay clock reported by the simulator, the resolution comes from the firmware
    // revision, one value for each case below.
    options.delayClockHz = 0;
    const struct {
        const char* revision;
        double seconds;
    } cases[] = {{"v5.23", 1.0 / 34764706}, {"v4.30", 1.0 / 37588235}, {"v3.9", 1.0 / 37818181}};
    for (const auto& c : cases) {
        options.firmwareRevision = c.revision;
        // Each pass starts a fresh simulator with that revision; the close at the end is needed
        // because the next open uses the same URL and would otherwise get -10.
        startSimulator();
        const int h = open();
        ASSERT_GE(h, 0);
        EXPECT_DOUBLE_EQ(quvixGetDelayResolution(h), c.seconds) << c.revision;
        close(h);
    }
}

TEST_F(WebApi, SettingsReachTheSensor)
{
    options.frequenciesHz = {13.56e6, 27.12e6};
    options.harmonics = {5, 3};
    startSimulator();
    const int h = open();
    ASSERT_GE(h, 0);
    EXPECT_EQ(quvixDisableParameters(h), 1);
    EXPECT_EQ(quvixEnableParameters(h, 0, 3), 1);
    // Enabling outside the table returns 0 and leaves the selection as it was, as the check after
    // the reload shows.
    EXPECT_EQ(quvixEnableParameters(h, 6, 9), 0) << "outside the table: nothing changes";
    EXPECT_EQ(quvixEnableParameters(h, -1, 9), 0);
    EXPECT_EQ(quvixLockOnChannel2(h, 2), 1);
    EXPECT_EQ(quvixParameterReload(h), 1);
    // Waits for a second GET of config.cgi, so the new selection has been sent and read back
    // before the simulator's state is checked.
    ASSERT_TRUE(waitForRequest("GET", "/quvix_service/config.cgi", 2));
    // Disable cleared every selection, then three harmonics of the first frequency were enabled:
    // {3, 0}.
    EXPECT_EQ(sim->state().selectedHarmonics(), (std::vector<int>{3, 0}));
    // Passing 2 to quvixLockOnChannel2 reaches the sensor as "auto".
    EXPECT_EQ(sim->state().signalLock(), "auto");

    EXPECT_EQ(quvixConfigureFPGA(h, 0, 2, 50.0, 0, 0), 1);
    ASSERT_TRUE(waitForRequest("GET", "/quvix_service/fpga.cgi", 2));
    EXPECT_EQ(sim->state().trigger().triggerLevel, 4096);
    EXPECT_EQ(sim->state().trigger().accumulations, 2);
    // Two GETs of fpga.cgi but only one POST: the configuration was sent once and read back.
    EXPECT_EQ(countRequests("POST", "/quvix_service/fpga.cgi"), 1u);

    // External trigger with a nonzero holdoff, which the sensor records as pulse-triggered.
    EXPECT_EQ(quvixConfigureFPGA(h, 1, 1, 33.3, 5, 2), 1);
    ASSERT_TRUE(waitForRequest("GET", "/quvix_service/fpga.cgi", 3));
    EXPECT_EQ(sim->state().trigger().triggerLevel, 2727);
    EXPECT_TRUE(sim->state().trigger().pulseTriggered) << "a holdoff sends to the pulse address";

    EXPECT_EQ(quvixEnablePulseMode(h, 1), 1);
    EXPECT_EQ(quvixSetPMMConfig(h, 12.9, 4), 1);
    // The worker may send the pulse mode alone before the threshold follows in its next pass.
    ASSERT_TRUE(waitForRequestWith("POST", "/quvix_service/data3.cgi", "pulse_threshold_percent"));
    EXPECT_EQ(sim->state().pulseMonitor().monitorPulse, 1);
    // 12.9 reaches the sensor as 12: the fraction is dropped.
    EXPECT_EQ(sim->state().pulseMonitor().thresholdPercent, 12);
    EXPECT_EQ(sim->state().pulseMonitor().trim, 4);
}

TEST_F(WebApi, SelectionChangedWhileAConfigSendRunsIsKept)
{
    options.frequenciesHz = {13.56e6, 27.12e6};
    options.harmonics = {5, 3};
    startSimulator();
    const int h = open();
    ASSERT_GE(h, 0);
    WebSensorFaults slow;
    // The slow replies keep the send's read-back in flight while the selection below is changed.
    slow.replyDelayMs = 300; // the config read-back is still on its way when the caller changes the selection
    sim->setFaults(slow);
    EXPECT_EQ(quvixSetReportRate(h, 200), 1);
    ASSERT_TRUE(waitForRequest("POST", "/quvix_service/config.cgi"));
    EXPECT_EQ(quvixDisableParameters(h), 1);
    EXPECT_EQ(quvixEnableParameters(h, 0, 2), 1);
    EXPECT_EQ(quvixEnableParameters(h, 1, 1), 1);
    ASSERT_TRUE(waitForRequest("GET", "/quvix_service/config.cgi", 2));
    // The data fetch follows the read-back in the same pass, so by then it was parsed.
    ASSERT_TRUE(waitForRequest("GET", dataPath, countRequests("GET", dataPath) + 1));
    sim->setFaults(WebSensorFaults());
    EXPECT_EQ(quvixParameterReload(h), 1);
    ASSERT_TRUE(waitForRequest("GET", "/quvix_service/config.cgi", 3));
    // The later selection, two harmonics of the first frequency and one of the second, is the one
    // sent on reload; the slow read-back did not overwrite it with the older state.
    EXPECT_EQ(sim->state().selectedHarmonics(), (std::vector<int>{2, 1}));
    EXPECT_EQ(sim->state().refreshMs(), 200);
}

TEST_F(WebApi, DeliversSamplesWithTimeDeltaAndPeak)
{
    options.refreshMs = 100;
    options.harmonics = {5};
    startSimulator();
    const int h = open();
    ASSERT_GE(h, 0);
    EXPECT_EQ(quvixIsConnected(h), 1);
    const Sample first = read(h);
    ASSERT_EQ(first.result, 1);
    // The first sample has no earlier one to step from, so its delta is 0.
    EXPECT_EQ(first.delta, 0) << "nothing before it";
    EXPECT_DOUBLE_EQ(first.peak, 50.0);
    // 24 values for one frequency with five harmonics; the same count is expected wherever five
    // harmonics are set.
    EXPECT_EQ(first.count, 2 + 4 * 5 + 2);
    EXPECT_DOUBLE_EQ(first.values[0], 13.56e6);
    // `remaining` never reports more than 99 queued samples.
    EXPECT_LE(first.remaining, 99);
    for (int i = 0; i < 3; ++i) {
        const Sample next = read(h);
        ASSERT_EQ(next.result, 1);
        EXPECT_GT(next.delta, 0);
        EXPECT_EQ(next.delta % 2400000, 0) << "100 ms steps of a 24 MHz clock";
    }
    int count = 490;
    int delta = -1;
    int last = -1;
    std::vector<double> values(490);
    // quvixGetData reports its delta as a multiple of 100 for 100 ms steps and accepts null peak
    // and delay pointers; `last` is 0 or 1.
    ASSERT_EQ(quvixGetData(h, values.data(), &count, &delta, nullptr, nullptr, &last), 1);
    EXPECT_EQ(delta % 100, 0);
    EXPECT_GT(delta, 0);
    EXPECT_TRUE(last == 0 || last == 1);

    count = 490;
    // With no values buffer nothing is written and `count` comes back 0, while the call still
    // returns 1.
    ASSERT_EQ(quvixGetDataHR(h, nullptr, &count, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(count, 0) << "no buffer, nothing written";
}

TEST_F(WebApi, RepeatedTimeStampsBoundTheWaitForASample)
{
    options.refreshMs = 20;
    options.faults.repeatTimestamps = true;
    startSimulator();
    const int h = open();
    ASSERT_GE(h, 0);
    Sample first;
    // Reads until one returns a sample, at most 100 tries, since early reads may come back with
    // none.
    for (int attempt = 0; attempt < 100 && first.count == 0; ++attempt) {
        first = read(h);
        ASSERT_EQ(first.result, 1);
    }
    ASSERT_EQ(first.count, 24) << "the first sample is new";

    // Every later reply repeats its time stamp: the reader hears "no sample".
    std::future<Sample> next = std::async(std::launch::async, [&] {
        Sample s;
        // Set to 100 so the check below can see the library left it untouched when nothing was
        // delivered.
        s.remaining = 100;
        s.result = quvixGetDataHR(h, s.values.data(), &s.count, &s.delta, &s.peak, &s.delay, &s.remaining);
        return s;
    });
    const bool returned = next.wait_for(std::chrono::milliseconds(generousMs)) == std::future_status::ready;
    // A future from std::async waits for its task when destroyed, so a reader that never returned
    // would hang the test; closing the handle wakes it first.
    if (!returned)
        close(h); // wakes the reader, so the test can end
    ASSERT_TRUE(returned);
    const Sample none = next.get();
    EXPECT_EQ(none.result, 1);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.remaining, 100) << "left as the caller set it";
    EXPECT_EQ(quvixIsConnected(h), 1) << "the sensor still answers";
}

// The sensor's clock jumps forward (a setting, a fault): the steps handed out
// add up to no more than the host's steady clock saw pass, give or take the
// lag a fetch explains (twice the report period and a quarter of a second).
class WebApiSensorClockJump : public WebApi, public ::testing::WithParamInterface<std::int64_t>
{
};

TEST_P(WebApiSensorClockJump, StepsAddUpToTheHostsTime)
{
    options.refreshMs = 20;
    // Twice the 20 ms period plus 250 ms: 290 ms of lag the steps may run ahead of the host's
    // clock.
    const std::int64_t boundMs = 2 * options.refreshMs + 250;
    // Taken before the simulator starts, so the host's time includes startup and the check errs
    // toward passing.
    const auto begin = std::chrono::steady_clock::now();
    startSimulator();
    const int h = open();
    ASSERT_GE(h, 0);
    // Sums the delta of each delivered sample, in 24 MHz ticks; reads with no sample add nothing.
    std::int64_t ticks = 0;
    int samples = 0;
    while (samples < 5) {
        const Sample s = read(h);
        ASSERT_EQ(s.result, 1);
        samples += s.count > 0 ? 1 : 0;
        ticks += s.count > 0 ? s.delta : 0;
    }
    // Five samples in, the sensor's clock jumps forward by the parameter's milliseconds.
    sim->state().jumpTimestamps(GetParam());
    while (samples < 15) {
        const Sample s = read(h);
        ASSERT_EQ(s.result, 1);
        samples += s.count > 0 ? 1 : 0;
        ticks += s.count > 0 ? s.delta : 0;
    }
    const auto hostMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin)
            .count();
    // Ticks over 24000 give milliseconds: all the steps, the jump included, may exceed the host's
    // elapsed time by at most boundMs.
    EXPECT_LE(ticks / 24000, hostMs + boundMs);
    EXPECT_GT(ticks, 0);
}

// A five-second jump and a ten-minute one.
INSTANTIATE_TEST_SUITE_P(Forward, WebApiSensorClockJump, ::testing::Values(5000, 10 * 60 * 1000),
                         [](const ::testing::TestParamInfo<std::int64_t>& info) {
                             return std::to_string(info.param) + "ms";
                         });

TEST_F(WebApi, DeliveryRespectsTheCallersCapacity)
{
    options.harmonics = {5};
    startSimulator();
    const int h = open();
    ASSERT_GE(h, 0);
    Sample tooSmall;
    // -100 is no result the library returns, so the loop runs at least once.
    tooSmall.result = -100;
    for (int attempt = 0; attempt < 100 && tooSmall.result != 0; ++attempt)
        tooSmall = read(h, 10);
    ASSERT_EQ(tooSmall.result, 0) << "a sample that does not fit is not delivered";
    // On refusal `count` reports the room the sample needs.
    EXPECT_EQ(tooSmall.count, 24) << "the room it needs";
    // Every entry is still -1.0: nothing was written into a buffer that was too small.
    EXPECT_TRUE(
        std::all_of(tooSmall.values.begin(), tooSmall.values.end(), [](double v) { return v == -1.0; }));
    const Sample exact = read(h, 24);
    ASSERT_EQ(exact.result, 1);
    EXPECT_EQ(exact.count, 24);
    // Delta 0 shows that the sample delivered now is the first one, kept after the refusal.
    EXPECT_EQ(exact.delta, 0) << "the very sample that did not fit: the first one";
    // Exactly 24 values were written; the entry just past them is untouched.
    EXPECT_EQ(exact.values[24], -1.0);
}

TEST_F(WebApi, RemainingStaysBelowTheNoSampleMark)
{
    // 10 ms is the fastest report rate, so samples pile up quickly.
    options.refreshMs = 10;
    startSimulator();
    const int h = open();
    ASSERT_GE(h, 0);
    // 130 samples served with none read; `remaining` is still reported as 99.
    ASSERT_TRUE(sim->waitForSamples(130, 30000));
    const Sample s = read(h);
    ASSERT_EQ(s.result, 1);
    EXPECT_EQ(s.remaining, 99);
}

TEST_F(WebApi, HarmonicSelectionChangesLayoutAndFlushesOldSamples)
{
    options.frequenciesHz = {13.56e6, 27.12e6};
    options.harmonics = {5, 2};
    options.refreshMs = 20;
    startSimulator();
    const int h = open();
    ASSERT_GE(h, 0);
    ASSERT_TRUE(sim->waitForSamples(5, generousMs)) << "a few samples queue up unread";
    // Results are not checked here; the read-back below shows the selection reached the sensor.
    quvixDisableParameters(h);
    quvixEnableParameters(h, 0, 3);
    quvixParameterReload(h);
    ASSERT_TRUE(waitForRequest("GET", "/quvix_service/config.cgi", 2));
    // The pass's data fetch starts only after the reply was read and the queue flushed.
    ASSERT_TRUE(waitForRequest("GET", dataPath, countRequests("GET", dataPath) + 1));
    const Sample s = read(h);
    ASSERT_EQ(s.result, 1);
    // Three harmonics of the first frequency give 2 + 3 × 4 + 2 = 16 values; anything queued in
    // the old five-and-two layout would have a different count.
    EXPECT_EQ(s.count, 2 + 12 + 2) << "samples from before the change were dropped";
    EXPECT_DOUBLE_EQ(s.values[0], 13.56e6);
    // Index 14 is the first of the two values after the harmonics; on this sensor it is the pulse
    // period, 0.0.
    EXPECT_DOUBLE_EQ(s.values[14], 0.0) << "pulse period of a CW sensor";
}

// A settings send while samples wait unread: those the sensor measured stay
// queued, unless they would be read as taken under the new settings.
struct QueuedSend {
    // Names the case in test output and log file names.
    const char* name;
    const char* path; // the endpoint the send posts to
    // Makes one settings call on the open handle.
    void (*send)(int handle);
    // Whether the samples queued before the send are expected to be dropped rather than delivered.
    bool dropsQueued;
};

// Lets gtest print the case by name instead of dumping the struct's bytes.
void PrintTo(const QueuedSend& c, std::ostream* out)
{
    *out << c.name;
}

class WebApiQueuedSend : public WebApi, public ::testing::WithParamInterface<QueuedSend>
{
protected:
    // The time stamps the sensor served, in order, and how many of them it
    // served before the first POST.
    std::vector<std::int64_t> served(size_t& beforePost) const
    {
        std::vector<std::int64_t> stamps;
        // Stays npos when the log holds no POST at all.
        beforePost = std::string::npos;
        std::ifstream log(logPath);
        std::string line;
        while (std::getline(log, line)) {
            // A line starting "POST " marks how many stamps had been served by then; only the
            // first such line counts.
            if (line.rfind("POST ", 0) == 0 && beforePost == std::string::npos)
                beforePost = stamps.size();
            else if (line.rfind("SAMPLE ", 0) == 0)
                stamps.push_back(std::stoll(line.substr(7)));
        }
        return stamps;
    }

    // One log file per case in the test temp directory, so cases do not read each other's lines.
    std::string logPath = ::testing::TempDir() + "webapi-queued-send-" + GetParam().name + ".log";
};

// Of the four cases only OtherTrigger, which changes the trigger delay, expects the queued samples
// to be dropped.
const QueuedSend queuedSends[] = {
    {"SignalLock", "/quvix_service/config.cgi", [](int h) { quvixLockOnChannel2(h, 1); }, false},
    {"ReportRate", "/quvix_service/config.cgi", [](int h) { quvixSetReportRate(h, 30); }, false},
    {"SameTrigger", "/quvix_service/fpga.cgi", [](int h) { quvixSetTriggerHoldoff(h, 0); }, false},
    {"OtherTrigger", "/quvix_service/fpga.cgi", [](int h) { quvixSetTriggerDelay(h, 40); }, true},
};

TEST_P(WebApiQueuedSend, KeepsTheSamplesItLeavesAsTheyWere)
{
    const QueuedSend& c = GetParam();
    options.refreshMs = 20;
    // The simulator writes the stamps it serves and the POSTs it gets to this file, which served()
    // reads back.
    options.logFile = logPath;
    startSimulator();
    const int h = open();
    ASSERT_GE(h, 0);
    ASSERT_TRUE(sim->waitForSamples(5, generousMs)) << "a few samples queue up unread";
    c.send(h);
    // Two GETs of the endpoint: the one at open and the read-back after the send.
    ASSERT_TRUE(waitForRequest("GET", c.path, 2)) << "sent and read back";
    // The pass's data fetch starts only once the send is through.
    ASSERT_TRUE(sim->waitForSamples(sim->servedSamples() + 1, generousMs));
    // Nothing more comes in: what is queued now is all that will be delivered.
    sim->stop();

    size_t beforePost = 0;
    const std::vector<std::int64_t> stamps = served(beforePost);
    // At least the five samples waited for above were served before the send, and at least one
    // after it.
    ASSERT_GE(beforePost, 5u);
    ASSERT_LT(beforePost, stamps.size());
    std::vector<std::int64_t> steps;
    // Reads until the result is no longer 1, which happens once the queue is empty and the stopped
    // sensor has been noticed.
    for (Sample s = read(h); s.result == 1; s = read(h)) {
        if (s.count > 0)
            steps.push_back(s.delta / 24000);
    }
    // Delivered in order from `first`: each step is the one between the
    // served time stamps (milliseconds), none left out. The last sample
    // served may not have reached the library as the sensor went.
    const size_t first = c.dropsQueued ? beforePost : 0;
    // The delivered samples are the served ones from `first`, or one fewer when the last served
    // sample never arrived.
    ASSERT_LE(steps.size(), stamps.size() - first);
    EXPECT_GE(steps.size() + 1, stamps.size() - first) << beforePost << " served before the send";
    // steps[0] is the step into the first delivered sample and is not checked; each later step
    // added to the previous stamp must land on the next served stamp, e.g. stamps 1000, 1020, 1040
    // with steps x, 20, 20.
    std::int64_t stamp = stamps[first];
    for (size_t i = 1; i < steps.size(); ++i) {
        stamp += steps[i];
        ASSERT_EQ(stamp, stamps[first + i]) << "sample " << first + i << " of " << stamps.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Sends, WebApiQueuedSend, ::testing::ValuesIn(queuedSends),
                         [](const ::testing::TestParamInfo<QueuedSend>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(WebApi, SamplesKeepTheSelectedLayoutWhateverTheSensorReadsBack)
{
    options.frequenciesHz = {13.56e6, 27.12e6};
    options.harmonics = {5, 3};
    options.refreshMs = 20;
    // The simulator keeps three harmonics on each frequency whatever selection it is sent.
    options.faults.ignoredSelection = {3, 3};
    startSimulator();
    const int h = open();
    ASSERT_GE(h, 0);
    quvixDisableParameters(h);
    quvixEnableParameters(h, 0, 1);
    quvixParameterReload(h);
    ASSERT_TRUE(waitForRequest("GET", "/quvix_service/config.cgi", 2));
    // Confirms the simulated sensor kept its own selection despite the send.
    ASSERT_EQ(sim->state().selectedHarmonics(), (std::vector<int>{3, 3})) << "the sensor kept its own";
    ASSERT_TRUE(waitForRequest("GET", dataPath, countRequests("GET", dataPath) + 1));
    Sample s;
    // Reads until a sample arrives, at most 100 tries.
    for (int attempt = 0; attempt < 100 && s.count == 0; ++attempt)
        s = read(h);
    ASSERT_EQ(s.result, 1);
    // Only the selected harmonic is delivered: 2 + 4 + 2 values, not the three per frequency the
    // sensor sends.
    ASSERT_EQ(s.count, 2 + 4 + 2) << "one harmonic of the first frequency, as selected";
    EXPECT_DOUBLE_EQ(s.values[0], 13.56e6);
    // Index 6 is the first value after the single harmonic.
    EXPECT_EQ(s.values[6], 0.0) << "pulse period, not a harmonic's voltage";

    // A sensor that sends fewer harmonics than selected delivers nothing.
    WebSensorFaults fewer;
    // Now the sensor reports no harmonics at all, fewer than the one selected.
    fewer.ignoredSelection = {0, 0};
    sim->setFaults(fewer);
    quvixParameterReload(h);
    ASSERT_TRUE(waitForRequest("GET", "/quvix_service/config.cgi", 3));
    // Drains samples that were still queued until a read returns no sample or fails.
    do
        s = read(h);
    while (s.result == 1 && s.count != 0);
    EXPECT_TRUE(s.result == -1 || (s.result == 1 && s.count == 0)) << s.result;
    // Each refused fetch clears the connected flag the program shows.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(generousMs);
    // Waits through further data fetches until the connected flag drops, bounded by the deadline.
    while (quvixIsConnected(h) != 0 && std::chrono::steady_clock::now() < deadline)
        waitForRequest("GET", dataPath, countRequests("GET", dataPath) + 1);
    EXPECT_EQ(quvixIsConnected(h), 0) << "the mismatch shows";
}

TEST_F(WebApi, RedirectsAreNeverFollowed)
{
    options.refreshMs = 20;
    startSimulator();
    WebSensorOptions otherOptions = options;
    otherOptions.serial = "QXOTHER";
    WebSensorServer other(otherOptions);
    ASSERT_TRUE(other.start());
    const int h = open();
    ASSERT_GE(h, 0);

    // To another device: its samples must not be taken for this sensor's.
    WebSensorFaults elsewhere;
    // Sample fetches are redirected to the other server, which has its own serial.
    elsewhere.redirectSamplesTo = other.baseUrl() + "quvix_service/data3Short.cgi";
    sim->setFaults(elsewhere);
    const size_t before = countRequests("GET", dataPath);
    ASSERT_TRUE(waitForRequest("GET", dataPath, before + 5));
    // The other server got no request at all, so the redirect was not followed.
    EXPECT_EQ(other.requests().size(), 0u);
    EXPECT_EQ(quvixIsConnected(h), 0) << "a redirect fails the fetch";

    // To itself: one request per fetch, not a loop.
    WebSensorFaults loop;
    // A redirect to the same URL; following it would loop within one fetch.
    loop.redirectSamplesTo = "http://192.0.2.2:" + std::to_string(sim->port()) + dataPath;
    sim->setFaults(loop);
    sim->clearRequests();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitForRequest("GET", dataPath, 20));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Below 400 requests a second: each fetch made one request and the worker kept its pacing.
    EXPECT_LT(20 / seconds, 400.0) << "requests per second";
}

TEST_F(WebApi, OddRefreshRatesArePacedWithinTheSelectableRange)
{
    // Each odd refresh text is served in turn: the smallest int, zero and text that is no number.
    for (const char* rate : {"-2147483648", "0", "x"}) {
        options.faults.refreshText = rate;
        startSimulator();
        const int h = open();
        ASSERT_GE(h, 0) << rate;
        // Three fetches first, so the worker is polling before the rate is measured.
        ASSERT_TRUE(waitForRequest("GET", dataPath, 3));
        sim->clearRequests();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(waitForRequest("GET", dataPath, 50));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The fastest rate, 10 ms, is fetched twice a period.
        EXPECT_LT(50 / seconds, 400.0) << rate << ": fetches per second";
        // Closed so that the next pass can open the same URL again.
        close(h);
    }
}

TEST_F(WebApi, FailedSendsAreRetriedUntilTheSensorTakesThem)
{
    options.refreshMs = 30;
    startSimulator();
    const int h = open();
    ASSERT_GE(h, 0);
    WebSensorFaults refuse;
    // Each of these endpoints answers not found while the fault is set.
    refuse.notFound = {"POST /quvix_service/config.cgi", "POST /quvix_service/fpga.cgi",
                       "POST /quvix_service/data3.cgi", "/quvix_service/data3Short.cgi"};
    sim->setFaults(refuse);
    quvixSetReportRate(h, 60);
    quvixSetTriggerValue(h, 1000);
    quvixResetEnergy(h);
    // Each send is tried at least three times while refused.
    ASSERT_TRUE(waitForRequest("POST", "/quvix_service/config.cgi", 3));
    ASSERT_TRUE(waitForRequest("POST", "/quvix_service/fpga.cgi", 3));
    ASSERT_TRUE(waitForRequest("POST", "/quvix_service/data3.cgi", 3));
    EXPECT_EQ(quvixIsConnected(h), 0);
    // No reset counts while every POST to data3.cgi was refused.
    EXPECT_EQ(sim->state().pulseMonitor().energyResets, 0);

    // The sensor answers normally again, so the next retries can succeed.
    sim->setFaults({});
    const size_t configGets = countRequests("GET", "/quvix_service/config.cgi");
    ASSERT_TRUE(waitForRequest("GET", "/quvix_service/config.cgi", configGets + 1));
    // The fetch after the sends, then one more, so the first one has been read.
    ASSERT_TRUE(waitForRequest("GET", dataPath, countRequests("GET", dataPath) + 2));
    EXPECT_EQ(sim->state().refreshMs(), 60);
    EXPECT_EQ(sim->state().trigger().triggerLevel, 1000);
    const std::vector<LoggedRequest> log = sim->requests();
    const auto lastData3 = std::find_if(log.rbegin(), log.rend(), [](const LoggedRequest& r) {
        return r.method == "POST" && r.path == "/quvix_service/data3.cgi";
    });
    ASSERT_NE(lastData3, log.rend());
    // The last POST to data3.cgi still asks for the reset, so the request was kept through the
    // failed tries.
    EXPECT_NE(lastData3->body.find("reset_accumulated_energy"), std::string::npos)
        << "the reset request survived the failed sends";
    EXPECT_EQ(sim->state().pulseMonitor().energyResets, 1);
    EXPECT_EQ(quvixIsConnected(h), 1);
}

TEST_F(WebApi, LostSensorEndsReadsOnceTheQueueIsEmpty)
{
    options.refreshMs = 30;
    startSimulator();
    const int h = open();
    ASSERT_GE(h, 0);
    ASSERT_EQ(read(h).result, 1);
    // With the sensor gone, reads first drain what is queued and then return -1.
    sim->stop();
    Sample s;
    do
        s = read(h);
    while (s.result == 1);
    EXPECT_EQ(s.result, -1);
    EXPECT_EQ(quvixIsConnected(h), 0);
}

TEST_F(WebApi, CloseWakesABlockedReader)
{
    // A 60-second period: after the first sample the reader waits a long time for another.
    options.refreshMs = 60000; // one sample, then a long silence
    startSimulator();
    const int h = open();
    ASSERT_GE(h, 0);
    std::promise<void> firstRead;
    std::future<int> blocked = std::async(std::launch::async, [&] {
        Sample first = read(h);
        // Signals that the first read is done, so the main thread closes only while the reader is
        // in its later reads.
        firstRead.set_value();
        if (first.result != 1)
            return -100;
        // Reads that wait in vain return with no sample; the next one waits again.
        Sample next;
        do
            next = read(h);
        while (next.result == 1 && next.count == 0);
        return next.result;
    });
    ASSERT_EQ(firstRead.get_future().wait_for(std::chrono::milliseconds(generousMs)),
              std::future_status::ready);
    // Closing the handle must wake the reader within generousMs.
    close(h);
    ASSERT_EQ(blocked.wait_for(std::chrono::milliseconds(generousMs)), std::future_status::ready);
    // -1: woken inside the wait; -4: the read came after the close.
    const int result = blocked.get();
    // Either result ends the read: -1 when woken inside the wait, -4 when the read began after the
    // close.
    EXPECT_TRUE(result == -1 || result == -4) << result;
}

} // namespace
