// The stand-in USB driver library against the contract the program relies on.

#include "sim/quvix3/quvix3.h"
#include "sim/quvix3/quvix3simcontrol.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Capacity of every data buffer, passed both as the array length and as the in-value of count; the
// overcount fault case expects the library to report exactly one more than this.
constexpr int capacity = 490;

// One data read with the program's in-values.
struct Read {
    // Zero-filled, so a call that writes nothing leaves zeros rather than leftovers from an
    // earlier read.
    std::array<double, capacity> values{};
    // In-value is the buffer capacity; after a read it holds the number of values written, which
    // the tests compare with the length of the selected layout.
    int count = capacity;
    // Time stamp difference in 24 MHz sample-clock ticks, so 24000 ticks is one millisecond.
    int tsDelta = 0;
    double peak = 50.0;
    int delay = 0;
    // Starts at 100 so hasSample can tell whether the library overwrote it; the noremaining fault
    // leaves it at 100.
    int remaining = 100;
    int result = 0;

    // A read counts as a sample only when the call succeeded, delivered values and wrote
    // remaining; a successful call with nothing ready fails this test.
    bool hasSample() const { return result > 0 && count > 0 && remaining != 100; }
};

// Builds fresh in-values on every call, so the out-values of one read never become the in-values
// of the next.
Read readOnce(int handle)
{
    Read read;
    read.result = quvixGetDataHR(handle, read.values.data(), &read.count, &read.tsDelta, &read.peak,
                                 &read.delay, &read.remaining);
    return read;
}

// Reads until a sample arrives (the library waits at most a short while per call).
Read readSample(int handle)
{
    // Bounded at 1000 calls; if nothing arrives, the default Read with result 0 is returned, which
    // hasSample rejects.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        Read read = readOnce(handle);
        // A failed call or a real sample ends the loop, while a successful call without data is
        // retried.
        if (read.result <= 0 || read.hasSample())
            return read;
    }
    return {};
}

// Each frequency line gives hertz, harmonic count, load resistance and reactance, with an optional
// fifth number as the voltage. QA2 sets only a serial and one frequency, so its other values, such
// as low-signal support, are defaults.
const char* const twoSensors = R"(
[sensor]
serial = QA1
model = 4
firmwareMajor = 6
firmwareMinor = 2
firmwareRevision = Kadro v6.2
fpgaRevision = FPGA 3.0
capabilities = Pulse=Y;Vi=Y;MultipleFrequency=Y
variant = Kadro MF
allowedHarmonics = 12
delayResolution = 2.5e-8
lowSignal = no
frequency = 13560000 3 25 -10
frequency = 2000000 2 75 40 50
pulsePeriod = 1000
pulseOnTime = 300

[sensor]
serial = QA2
frequency = 40680000 1
)";

class Quvix3Sim : public ::testing::Test
{
protected:
    // Every test starts from the two-sensor text, and SetUp fails unless both sensors are
    // accepted.
    void SetUp() override { ASSERT_EQ(quvix3SimConfigure(twoSensors), 2); }

    // Each quvixOpen(0) hands out the next unopened attached sensor, so first gets QA1. Returns
    // true only for two positive, distinct handles.
    int openBoth()
    {
        first = quvixOpen(0);
        second = quvixOpen(0);
        return first > 0 && second > 0 && first != second;
    }

    int first = 0;
    int second = 0;
};

TEST_F(Quvix3Sim, OpenHandsOutEachAttachedSensorOnceThenReturnsZero)
{
    ASSERT_TRUE(openBoth());
    // Both attached sensors are already taken, so a third open returns 0.
    EXPECT_EQ(quvixOpen(0), 0);
    char serial[112] = {0};
    ASSERT_GT(quvixGetSerial(first, serial), 0);
    EXPECT_STREQ(serial, "QA1");

    // Closing frees QA1 for reopening, but it comes back under a handle larger than both earlier
    // ones.
    quvixClose(first);
    const int again = quvixOpen(0);
    EXPECT_GT(again, second) << "handles are never reused";
    EXPECT_EQ(quvixGetSerial(first, serial), 0) << "a closed handle is dead";
}

TEST_F(Quvix3Sim, NothingAttachedOpensNothing)
{
    // attached = no keeps a sensor in the configuration, which still counts as 1, but nothing can
    // open it; empty text configures zero sensors.
    ASSERT_EQ(quvix3SimConfigure("[sensor]\nserial = GONE\nattached = no\n"), 1);
    EXPECT_EQ(quvixOpen(0), 0);
    ASSERT_EQ(quvix3SimConfigure(""), 0);
    EXPECT_EQ(quvixOpen(0), 0);
}

TEST_F(Quvix3Sim, IdentityComesFromTheConfiguration)
{
    ASSERT_TRUE(openBoth());
    EXPECT_EQ(quvixGetModel(first), 4);
    EXPECT_EQ(quvixGetFirmwareMajor(first), 6);
    EXPECT_EQ(quvixGetFirmwareMinor(first), 2);
    char text[100] = {0};
    quvixGetFirmwareRevision(first, text);
    EXPECT_STREQ(text, "Kadro v6.2");
    quvixGetFPGARevision(first, text);
    EXPECT_STREQ(text, "FPGA 3.0");
    quvixGetCapabilities(first, text);
    EXPECT_STREQ(text, "Pulse=Y;Vi=Y;MultipleFrequency=Y");
    char variant[60] = {0};
    quvixGetVariantInfo(first, variant);
    EXPECT_STREQ(variant, "Kadro MF");
    EXPECT_DOUBLE_EQ(quvixGetDelayResolution(first), 2.5e-8);
    EXPECT_EQ(quvixHasLowSignalMode(first), 0);
    // QA1 is configured with lowSignal = no, so switching it on fails with a negative result; QA2
    // uses the default and succeeds.
    EXPECT_LT(quvixSetLowSignalMode(first), 0);
    EXPECT_EQ(quvixHasLowSignalMode(second), 1);
    EXPECT_GE(quvixSetLowSignalMode(second), 0);

    // Indices follow the frequency lines, so index 1 is the 2 MHz line. Index 2 is past the end:
    // the call returns 0 and zeroes the harmonic count.
    ASSERT_EQ(quvixGetFrequencyCount(first), 2);
    double hz = 0.0;
    int harmonics = 0;
    quvixGetFrequencyDetails(first, 1, &hz, &harmonics);
    EXPECT_DOUBLE_EQ(hz, 2000000.0);
    EXPECT_EQ(harmonics, 2);
    EXPECT_EQ(quvixGetFrequencyDetails(first, 2, &hz, &harmonics), 0);
    EXPECT_EQ(harmonics, 0);
}

TEST_F(Quvix3Sim, AllowedHarmonicsFillsTwoBytesWithoutTerminator)
{
    ASSERT_TRUE(openBoth());
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // Only the characters '1' and '2' are written, with no terminator, so the last two placeholder
    // bytes survive.
    quvixAllowedHarmonics(first, buffer);
    EXPECT_EQ(std::string(buffer, 4), "12xx");
}

TEST_F(Quvix3Sim, SamplesArePacedByTheReportRateAndCounted)
{
    ASSERT_TRUE(openBoth());
    // A report rate of 7 spaces samples 7 ms apart on the sample clock, so each delta after the
    // first must be 7 x 24000 ticks.
    quvixSetReportRate(second, 7);
    const long long before = quvix3SimSamplesDelivered("QA2");
    std::vector<int> deltas;
    for (int i = 0; i < 10; ++i) {
        const Read read = readSample(second);
        ASSERT_TRUE(read.hasSample());
        deltas.push_back(read.tsDelta);
    }
    // Time stamps are the sample clock (24 MHz ticks), not the reader's timing.
    for (std::size_t i = 1; i < deltas.size(); ++i)
        EXPECT_EQ(deltas[i], 7 * 24000) << "sample " << i;
    // Only samples actually read from QA2 are counted; QA1 was never read and stays at 0, and an
    // unknown serial gives -1.
    EXPECT_EQ(quvix3SimSamplesDelivered("QA2") - before, 10);
    EXPECT_EQ(quvix3SimSamplesDelivered("QA1"), 0);
    EXPECT_EQ(quvix3SimSamplesDelivered("NOPE"), -1);
}

TEST_F(Quvix3Sim, SampleFollowsSelectionAndTheLoadExactly)
{
    ASSERT_TRUE(openBoth());
    quvixSetReportRate(first, 2);
    // Disable clears the whole selection, each enable selects a harmonic count for one frequency
    // index, and reload commits the selection, returning 1.
    quvixDisableParameters(first);
    quvixEnableParameters(first, 0, 3);
    quvixEnableParameters(first, 1, 2);
    ASSERT_EQ(quvixParameterReload(first), 1);
    // Pulse monitor mode makes the two trailing values the configured pulse period and on-time.
    quvixSetPulseMonitorMode(first);

    const Read read = readSample(first);
    ASSERT_TRUE(read.hasSample());
    // Each frequency group holds frequency and power followed by 4 values per harmonic, and 2
    // trailing values close the record: 14 + 10 + 2 = 26 for this selection.
    ASSERT_EQ(read.count, (2 + 4 * 3) + (2 + 4 * 2) + 2);
    const std::complex<double> loads[] = {{25.0, -10.0}, {75.0, 40.0}};
    const double* group = read.values.data();
    for (int f = 0; f < 2; ++f) {
        const int harmonics = f == 0 ? 3 : 2;
        EXPECT_DOUBLE_EQ(group[0], f == 0 ? 13560000.0 : 2000000.0);
        for (int h = 0; h < harmonics; ++h) {
            const double v = group[2 + 4 * h], i = group[4 + 4 * h], phi = group[5 + 4 * h];
            // Voltage over current is the load magnitude, and the phase is minus its angle in
            // degrees; for 25 - 10j that is about 26.93 ohms and a phase of about +21.8.
            EXPECT_NEAR(v / i, std::abs(loads[f]), 1e-9 * std::abs(loads[f]));
            EXPECT_NEAR(-phi, std::arg(loads[f]) * 180.0 / M_PI, 1e-9);
        }
        const double v = group[2], i = group[4], phi = group[5];
        // The group's second value is the power of the first harmonic, v x i x cos(phi).
        EXPECT_NEAR(group[1], v * i * std::cos(phi * M_PI / 180.0), 1e-9 * std::abs(group[1]));
        group += 2 + 4 * harmonics;
    }
    EXPECT_DOUBLE_EQ(group[0], 1000.0) << "pulse period in pulse monitor mode";
    EXPECT_DOUBLE_EQ(group[1], 300.0);

    // Replaces the load of QA1's frequency 0 with 50 + 0j, so the next sample's v/i becomes 50.
    ASSERT_EQ(quvix3SimSetLoad("QA1", 0, 50.0, 0.0), 1);
    const Read changed = readSample(first);
    EXPECT_NEAR(changed.values[2] / changed.values[4], 50.0, 1e-9);
}

TEST_F(Quvix3Sim, ReloadRefusesMoreHarmonicsThanMeasuredAndKeepsTheSelection)
{
    ASSERT_TRUE(openBoth());
    quvixDisableParameters(first);
    quvixEnableParameters(first, 1, 2);
    ASSERT_EQ(quvixParameterReload(first), 1);
    quvixDisableParameters(first);
    // QA1 configures only 3 harmonics at 13.56 MHz, so asking for 4 makes reload return 0 and
    // leaves the previous selection (0 and 2) in force.
    quvixEnableParameters(first, 0, 4);
    EXPECT_EQ(quvixParameterReload(first), 0);
    EXPECT_EQ(quvix3SimDeviceSetting("QA1", "selectedHarmonics0"), 0.0);
    EXPECT_EQ(quvix3SimDeviceSetting("QA1", "selectedHarmonics1"), 2.0);
    // QA1 has frequency indices 0 and 1 only, so enabling index 2 fails with 0.
    EXPECT_EQ(quvixEnableParameters(first, 2, 1), 0);
}

TEST_F(Quvix3Sim, SettersReachTheDevice)
{
    ASSERT_TRUE(openBoth());
    quvixLockOnChannel2(first, 2);
    quvixSetTriggerValue(first, 77);
    quvixSetPMMConfig(first, 12.5, 3);
    // Arguments map to externalTrigger, accumulations, an unchecked 50.0, triggerDelay and
    // triggerHoldoff.
    quvixConfigureFPGA(first, 1, 8, 50.0, 40, 900);
    const std::pair<const char*, double> expected[] = {
        {"lockOnChannel2", 2},  {"triggerValue", 77}, {"pmmThreshold", 12.5}, {"pmmTrim", 3},
        {"externalTrigger", 1}, {"accumulations", 8}, {"triggerDelay", 40},   {"triggerHoldoff", 900},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(quvix3SimDeviceSetting("QA1", name), value) << name;
    EXPECT_EQ(quvix3SimCallCount("QA1", "quvixConfigureFPGA"), 1);
    // An unknown setting name reads back as NaN rather than as a number.
    EXPECT_TRUE(std::isnan(quvix3SimDeviceSetting("QA1", "noSuchSetting")));

    int mode = 0;
    quvixSetPulseMonitorMode(first);
    EXPECT_EQ(quvixGetPulseMonitorMode(first, &mode), 1);
    EXPECT_EQ(mode, 1);
    // Normal mode succeeds with 1 and sets the mode queried by quvixGetPulseMonitorMode back to 0.
    EXPECT_EQ(quvixSetNormalMode(first), 1);
    quvixGetPulseMonitorMode(first, &mode);
    EXPECT_EQ(mode, 0);
}

TEST_F(Quvix3Sim, TriggeredReadsFollowThePulseAtTheTriggerDelay)
{
    ASSERT_TRUE(openBoth());
    // 2.5e-8 s per step: 4000 steps = 100 us (on), 20000 steps = 500 us (off).
    quvixConfigureFPGA(first, 1, 2, 50.0, 4000, 100);
    // At 100 us the trigger falls inside the 300 us on-time of the 1000 us pulse; at 500 us it
    // falls after the pulse has ended.
    const Read on = readSample(first);
    quvixConfigureFPGA(first, 1, 2, 50.0, 20000, 100);
    const Read off = readSample(first);
    ASSERT_TRUE(on.hasSample() && off.hasSample());
    // The delay out-value echoes the trigger delay in steps.
    EXPECT_EQ(on.delay, 4000);
    EXPECT_EQ(off.delay, 20000);
    // Outside the pulse the voltage falls below a tenth of its on value.
    EXPECT_LT(off.values[2], on.values[2] / 10.0);
    // Paced by accumulations x pulse period: 2 x 1000 us.
    EXPECT_EQ(off.tsDelta, 2 * 24000);
}

TEST_F(Quvix3Sim, PullingTheSensorKillsItsHandleForGood)
{
    ASSERT_TRUE(openBoth());
    ASSERT_TRUE(readSample(first).hasSample());
    // Detaching kills the open handle: reads return 0, setters return 0, and nothing new opens.
    ASSERT_EQ(quvix3SimSetAttached("QA1", 0), 1);
    EXPECT_EQ(readOnce(first).result, 0);
    EXPECT_EQ(quvixSetTriggerDelay(first, 0), 0) << "the connection probe fails too";
    EXPECT_EQ(quvixOpen(0), 0);

    quvix3SimSetAttached("QA1", 1);
    const int returned = quvixOpen(0);
    // After reattaching, the sensor opens under a new, larger handle, while the old one stays
    // dead.
    EXPECT_GT(returned, second);
    EXPECT_EQ(readOnce(first).result, 0) << "the old handle stays dead";
    EXPECT_TRUE(readSample(returned).hasSample());
}

TEST_F(Quvix3Sim, PresenceFileIsTheCable)
{
    char path[] = "/tmp/quvix3-presence-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // With a presence file configured, the sensor counts as attached only while that file exists;
    // mkstemp has just created it.
    ASSERT_EQ(quvix3SimConfigure(
                  (std::string("[sensor]\nserial = QP\nfrequency = 1e6 1\npresence = ") + path).c_str()),
              1);
    const int handle = quvixOpen(0);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(std::remove(path), 0);
    EXPECT_EQ(readOnce(handle).result, 0);
    EXPECT_EQ(quvixOpen(0), 0);
    // Recreating the file reattaches the sensor under a fresh handle.
    std::fclose(std::fopen(path, "w"));
    EXPECT_GT(quvixOpen(0), handle);
    std::remove(path);
}

TEST_F(Quvix3Sim, TwoHandlesReadFromTwoThreads)
{
    ASSERT_TRUE(openBoth());
    quvixSetReportRate(first, 3);
    quvixSetReportRate(second, 4);
    const long long before1 = quvix3SimSamplesDelivered("QA1");
    const long long before2 = quvix3SimSamplesDelivered("QA2");
    // Each thread reads only its own handle. The counters go through std::ref because std::thread
    // copies its arguments otherwise.
    auto reader = [](int handle, int& samples) {
        for (int i = 0; i < 25; ++i)
            samples += readSample(handle).hasSample() ? 1 : 0;
    };
    int samples1 = 0, samples2 = 0;
    std::thread t1(reader, first, std::ref(samples1));
    std::thread t2(reader, second, std::ref(samples2));
    t1.join();
    t2.join();
    EXPECT_EQ(samples1, 25);
    EXPECT_EQ(samples2, 25);
    // Delivery counts are per serial and must match exactly, so no sample is lost or credited to
    // the other sensor.
    EXPECT_EQ(quvix3SimSamplesDelivered("QA1") - before1, 25);
    EXPECT_EQ(quvix3SimSamplesDelivered("QA2") - before2, 25);
}

struct FaultCase {
    // Fault name handed to quvix3SimSetFault for QA2.
    const char* fault;
    // Expected read result; 0 or less ends the case without checking the values.
    int expectedResult;
    int countChange; // against the layout length; INT32_MIN: not checked
    bool remainingIs100;
    bool nanInVoltage;
};

class Quvix3SimFault : public Quvix3Sim, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(Quvix3SimFault, ReadShowsTheFault)
{
    const FaultCase& fault = GetParam();
    ASSERT_TRUE(openBoth());
    quvixSetReportRate(second, 2);
    ASSERT_EQ(quvix3SimSetFault("QA2", fault.fault), 1);
    Read read;
    // Reads until a call fails or delivers values, at most 200 times.
    for (int i = 0; i < 200 && read.result >= 0; ++i) {
        read = readOnce(second);
        if (read.result <= 0 || read.count > 0)
            break;
    }
    EXPECT_EQ(read.result, fault.expectedResult);
    if (fault.expectedResult <= 0)
        return;
    // QA2 has one frequency with one harmonic, so the layout is 2 + 4 + 2 = 8 values. shortcount
    // therefore expects 7, while overcount maps to capacity + 1 = 491.
    const int layout = 2 + 4 * 1 + 2;
    EXPECT_EQ(read.count, fault.countChange == 1 ? capacity + 1 : layout + fault.countChange);
    EXPECT_EQ(read.remaining == 100, fault.remainingIs100);
    EXPECT_EQ(std::isnan(read.values[2]), fault.nanInVoltage);
}

// Each case runs the full fixture, so it starts from the two-sensor configuration.
INSTANTIATE_TEST_SUITE_P(Faults, Quvix3SimFault,
                         ::testing::Values(FaultCase{"none", 1, 0, false, false},
                                           FaultCase{"nan", 1, 0, false, true},
                                           FaultCase{"shortcount", 1, -1, false, false},
                                           FaultCase{"overcount", 1, 1, false, false},
                                           FaultCase{"noremaining", 1, 0, true, false},
                                           FaultCase{"readfail", 0, 0, false, false}));

TEST(Quvix3SimConfig, BadTextIsRefusedAndTheOldConfigurationStays)
{
    ASSERT_EQ(quvix3SimConfigure("[sensor]\nserial = KEEP\nfrequency = 1e6 1\n"), 1);
    // The rejected texts are a key before any section, a frequency without a harmonic count, 17
    // harmonics, an unknown fault name and an unknown key.
    const char* const bad[] = {"serial = before any sensor\n", "[sensor]\nfrequency = 13.56e6\n",
                               "[sensor]\nfrequency = 1e6 17\n", "[sensor]\nfault = smoke\n",
                               "[sensor]\nunknownKey = 1\n"};
    for (const char* text : bad)
        EXPECT_EQ(quvix3SimConfigure(text), -1) << text;
    char serial[64] = {0};
    const int handle = quvixOpen(0);
    quvixGetSerial(handle, serial);
    EXPECT_STREQ(serial, "KEEP");
    // An unknown fault name is refused with 0 at run time too.
    EXPECT_EQ(quvix3SimSetFault("KEEP", "smoke"), 0);
}

// The program that loads the driver runs under the user's locale, which may
// write numbers with a decimal comma; the configuration stays C text.
TEST(Quvix3SimConfig, PointNumbersAreReadUnderADecimalCommaLocale)
{
    // Copied because the returned pointer may be invalidated by the next setlocale call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not generated here (scripts/install-deps.sh makes it)";
    const int configured =
        quvix3SimConfigure("[sensor]\nserial = DE1\nfrequency = 13560000 3 123.4 -98.7 1234.5\n"
                           "delayResolution = 2.5e-8\n");
    // Restored before any assertion, so a failure does not leave the comma locale in place for
    // later tests.
    std::setlocale(LC_NUMERIC, previous.c_str());
    ASSERT_EQ(configured, 1);
    const int handle = quvixOpen(0);
    ASSERT_GT(handle, 0);
    quvixDisableParameters(handle);
    quvixEnableParameters(handle, 0, 1);
    ASSERT_EQ(quvixParameterReload(handle), 1);
    const Read read = readSample(handle);
    ASSERT_TRUE(read.hasSample());
    // Reading 123.4 as 123 under a decimal comma would break both checks; the fifth number,
    // 1234.5, is the voltage.
    EXPECT_NEAR(read.values[2] / read.values[4], std::abs(std::complex<double>(123.4, -98.7)), 1e-9);
    EXPECT_NEAR(read.values[2], 1234.5, 1e-9);
}

// Where the configuration comes from at the library's first call. Each case
// runs in a fresh process, since the library reads it only once.
class Quvix3SimStartup : public ::testing::Test
{
protected:
    // The threadsafe style re-executes the test binary for each death test, so the child makes the
    // library's first call in a fresh process.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Exit code 0 when the first sensor the library presents has this serial.
[[noreturn]] void exitWithFirstSerial(const char* expected)
{
    char serial[64] = {0};
    const int handle = quvixOpen(0);
    // A null expected serial means success only when no sensor opens at all.
    const bool matches =
        expected ? handle > 0 && quvixGetSerial(handle, serial) > 0 && std::string(serial) == expected
                 : handle == 0;
    // The exit code is the only result the parent EXPECT_EXIT sees.
    std::exit(matches ? 0 : 1);
}

TEST_F(Quvix3SimStartup, FileNamedByTheEnvironment)
{
    char path[] = "/tmp/quvix3-config-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = "[sensor]\nserial = FROMFILE\nfrequency = 1e6 1\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
    EXPECT_EXIT(
        {
            setenv("QUVIX3_SIM_CONFIG", path, 1);
            exitWithFirstSerial("FROMFILE");
        },
        ::testing::ExitedWithCode(0), "");
    std::remove(path);
}

TEST_F(Quvix3SimStartup, UnreadableNamedFileAttachesNothing)
{
    // The child must exit with 0 having opened nothing, and stderr must contain "cannot read".
    EXPECT_EXIT(
        {
            setenv("QUVIX3_SIM_CONFIG", "/nonexistent/quvix3.conf", 1);
            exitWithFirstSerial(nullptr);
        },
        ::testing::ExitedWithCode(0), "cannot read");
}

TEST_F(Quvix3SimStartup, WithoutConfigurationOneDefaultSensor)
{
    // Without the variable, exactly one sensor appears: one 13.56 MHz frequency with 5 harmonics
    // and the Pulse capability. A second open returns 0.
    EXPECT_EXIT(
        {
            unsetenv("QUVIX3_SIM_CONFIG");
            const int handle = quvixOpen(0);
            double hz = 0.0;
            int harmonics = 0;
            char capabilities[100] = {0};
            quvixGetFrequencyDetails(handle, 0, &hz, &harmonics);
            quvixGetCapabilities(handle, capabilities);
            const bool ok =
                handle > 0 && quvixGetFrequencyCount(handle) == 1 && hz == 13560000.0 && harmonics == 5 &&
                std::string(capabilities).find("Pulse=Y") != std::string::npos && quvixOpen(0) == 0;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
