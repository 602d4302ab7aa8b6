// The binding when neither sensor library can be found: the program's folder
// (this test's) holds none, and the search path does not reach them.

#include "debuglog.h"
#include "sensors/quvixsensor.h"
#include "sensors/sensorlibraries.h"

#include <gtest/gtest.h>

namespace {

// Counts the entries whose bound pointer, the pair's second member, is non-null.
template <typename Table> int boundCount(const Table& table)
{
    int bound = 0;
    for (const auto& binding : table.bindings())
        bound += binding.second ? 1 : 0;
    return bound;
}

TEST(SensorBindingAbsent, LoadersFailWithTheirLogLinesAndLeaveEveryPointerNull)
{
    DebugLog::lines().clear();
    {
        // The log object lives only across the two load attempts, and the lines were cleared just
        // before, so the checks below see only what the loaders wrote.
        DebugLog log;
        EXPECT_FALSE(loadUsbSensorLibrary());
        EXPECT_FALSE(loadWebSensorLibrary());
    }
    const QStringList& lines = DebugLog::lines();
    EXPECT_TRUE(lines.contains("Failed to load DLL")) << lines.join('\n').toStdString();
    // The web loader first announces its file name and logs its failure after that announcement,
    // never a success.
    const int announce = lines.indexOf("web ddll.dll");
    ASSERT_GE(announce, 0);
    EXPECT_GT(lines.indexOf("LOading web failing"), announce);
    EXPECT_FALSE(lines.contains("LOading web Success"));

    // Both tables still list 38 entries after failing, but every pointer in them stays null.
    EXPECT_EQ(usbSensorApi().bindings().size(), 38u);
    EXPECT_EQ(webSensorApi().bindings().size(), 38u);
    EXPECT_EQ(boundCount(usbSensorApi()), 0);
    EXPECT_EQ(boundCount(webSensorApi()), 0);
}

TEST(SensorBindingAbsent, CallsThroughMissingEntriesFailSafely)
{
    const WebSensorApi& web = webSensorApi();
    // An unbound entry returns the given fallback without calling anything: `cannotConnect` (-8)
    // for open and `badHandle` (-4) for the serial query, which also leaves the buffer unwritten.
    EXPECT_EQ(callOr(web.quvixWebOpen, WebSensorApi::cannotConnect, "http://192.0.2.2/"), -8);
    char serial[112] = {0};
    EXPECT_EQ(callOr(web.quvixGetSerial, WebSensorApi::badHandle, 0, serial), -4);
    EXPECT_EQ(serial[0], '\0');
    // With the entry unbound, nothing is called.
    callIfBound(web.quvixClose, 0);
    EXPECT_EQ(callOr(usbSensorApi().quvixOpen, 0, 0), 0);
}

TEST(SensorBindingAbsent, SensorObjectWithoutTheLibraryStaysHarmless)
{
    // Built with handle 1 and no loaded library, the sensor has no frequencies and 0 delay steps.
    // Its low-signal switches return -1, its allowed harmonics fall back to 31, and a data read
    // reports no samples.
    QuvixSensor sensor(1, QString(), QStringLiteral("NOLIB"));
    EXPECT_TRUE(sensor.frequencies().isEmpty());
    EXPECT_EQ(sensor.delayStepsPerMicrosecond(), 0.0);
    EXPECT_EQ(sensor.setLowSignalMode(), -1) << "the low-signal switch reports failure";
    EXPECT_EQ(sensor.setNormalMode(), -1);
    EXPECT_EQ(sensor.allowedHarmonics(), 31);
    double values[490];
    int count = 490, tsDelta = 0, delay = 0, remaining = 100;
    double peak = 50.0;
    EXPECT_LE(sensor.getDataHR(values, &count, &tsDelta, &peak, &delay, &remaining), 0);
}

} // namespace
