// Two simulated network sensors and two simulated USB sensors recording CW
// scans side by side for 30 s through the sensor handler: no sample may be
// lost or doubled on its way into a scan, and every impedance is the load.
#include "acq_sensorloop.h"
#include "scans/cwscan.h"
#include "scans/parameternames.h"
#include "sensors/rememberednetworksensors.h"
#include "sensors/sensorhandler.h"
#include "servedsamples.h"
#include "sim/websensor/discoveryresponder.h"
#include "sim/websensor/websensorserver.h"
#include "support/testenvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

// The length of each timed scan. The completion wait below, 90 s, leaves room above it for listing
// and starting.
constexpr double scanSeconds = 30.0;

// The impedance each sensor's samples must equal, as real and imaginary parts, within a relative
// 1e-9.
struct Load {
    double resistance;
    double reactance;
};

// Pairs a web sensor server with a discovery responder for the same address and serial. Both must
// be started before the handler can list the sensor.
struct NetworkSim {
    NetworkSim(const std::string& address, const std::string& serial, Load load, const QString& logPath)
        : server(options(address, serial, load, logPath))
        , responder(serial, address)
    {
    }

    // One load and the log file; the log records the samples served, and servedSamples reads it
    // later to check the scan's time axis.
    static quvixsim::WebSensorOptions options(const std::string& address, const std::string& serial,
                                              Load load, const QString& logPath)
    {
        quvixsim::WebSensorOptions options;
        options.address = address;
        options.port = 80;
        options.serial = serial;
        options.refreshMs = 20;
        options.harmonics = {2};
        quvixsim::RfLoadSettings settings;
        settings.resistance = load.resistance;
        settings.reactance = load.reactance;
        options.loads = {settings};
        options.logFile = logPath.toStdString();
        return options;
    }

    quvixsim::WebSensorServer server;
    quvixsim::DiscoveryResponder responder;
};

// One sensor under test. `usb` selects how the sample count is checked: by the driver's delivered
// count or by the network log.
struct Recording {
    QString serial;
    Load load;
    bool usb;
    QuvixSensor* sensor = nullptr;
    BaseScan* scan = nullptr;
    std::unique_ptr<LoopRecorder> recorder = std::make_unique<LoopRecorder>();
};

TEST(SensorHandlerSoak, FourSensorsRecordEverySampleFor30Seconds)
{
    QUVIX_REQUIRE_NETLAB();
    UsbSimControl control;
    ASSERT_TRUE(control.isComplete());
    // configure returns how many sensors it set up. The last two numbers of each frequency line
    // match the loads that the USB recordings below expect.
    ASSERT_EQ(control.configure("[sensor]\nserial = SOAK-U1\nfrequency = 13560000 2 30 -15\n"
                                "[sensor]\nserial = SOAK-U2\nfrequency = 2000000 3 75 20\n"),
              2);
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    const QString log2 = logs.filePath("net2.log");
    const QString log3 = logs.filePath("net3.log");
    NetworkSim net2("192.0.2.2", "SOAK-N2", {40.0, 10.0}, log2);
    NetworkSim net3("192.0.2.3", "SOAK-N3", {60.0, -25.0}, log3);
    // The server and the responder must both start, or the sensor is never listed.
    ASSERT_TRUE(net2.server.start() && net2.responder.start());
    ASSERT_TRUE(net3.server.start() && net3.responder.start());
    // Remembered so that the handler opens both network sensors at these URLs.
    RememberedNetworkSensors::remember("SOAK-N2", "http://192.0.2.2/");
    RememberedNetworkSensors::remember("SOAK-N3", "http://192.0.2.3/");

    std::vector<Recording> recordings;
    // The loads repeat the ones configured for each simulator; a mismatch fails the impedance
    // checks.
    recordings.push_back({"SOAK-U1", {30.0, -15.0}, true});
    recordings.push_back({"SOAK-U2", {75.0, 20.0}, true});
    recordings.push_back({"SOAK-N2", {40.0, 10.0}, false});
    recordings.push_back({"SOAK-N3", {60.0, -25.0}, false});

    SensorHandler* handler = SensorHandler::getInstance();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const Recording& r : recordings) {
                if (!handler->findSensor(r.serial))
                    return false;
            }
            return true;
        },
        // Long enough for a second discovery round when the first open fails
        // on a busy machine.
        60000));

    // USB recorders get a callback that reads the driver's delivered count, so each loop event
    // notes how many samples had been handed out at that moment.
    for (Recording& r : recordings) {
        r.sensor = handler->findSensor(r.serial);
        const QByteArray serial = r.serial.toLatin1();
        if (r.usb)
            r.recorder->attach(r.sensor,
                               [&control, serial] { return control.samplesDelivered(serial.constData()); });
        else
            r.recorder->attach(r.sensor);
        auto* scan = new CWScan(r.sensor, QStringLiteral("soak"), 20);
        scan->timed = true;
        scan->duration = scanSeconds;
        r.scan = scan;
        r.sensor->queueScan(scan);
    }
    // Every scan must report Complete once; a timed scan ends by itself after scanSeconds.
    for (Recording& r : recordings)
        ASSERT_TRUE(r.recorder->waitForCount(LoopEvent::Complete, 1, 90000)) << r.serial.toStdString();

    for (const Recording& r : recordings) {
        SCOPED_TRACE(r.serial.toStdString());
        const SeriesCopy real = r.scan->copySeries(ImpedanceReal, 0, 0, 0);
        const SeriesCopy imaginary = r.scan->copySeries(ImpedanceImag, 0, 0, 0);
        const long long held = r.scan->sampleCount(0);
        EXPECT_GT(held, 100);
        // The real series must hold exactly the counted samples, which also keeps the indexing
        // below in range for both series.
        ASSERT_EQ(static_cast<long long>(real.values.size()), held);
        if (r.usb) {
            // Samples handed out between Started and Complete must all be held, none lost or
            // doubled. For example, 200 delivered at Started and 1700 at Complete means the scan
            // must hold 1500.
            const long long handedOut = r.recorder->eventsOf(LoopEvent::Complete).front().delivered -
                                        r.recorder->eventsOf(LoopEvent::Started).front().delivered;
            EXPECT_EQ(held, handedOut);
        } else {
            // There are only two network sensors, so any serial but SOAK-N2 reads log3.
            const QString& logPath = r.serial == "SOAK-N2" ? log2 : log3;
            // The scan's own settings, sent as it starts, drop none of the
            // samples the library holds.
            EXPECT_TRUE(matchesAContiguousRun(real.time, servedSamples(logPath)));
        }
        // The tolerance scales with the load: for SOAK-N2's resistance of 40 it is 4e-8.
        for (size_t i = 0; i < real.values.size(); ++i) {
            ASSERT_NEAR(real.values[i], r.load.resistance, 1e-9 * std::abs(r.load.resistance))
                << "sample " << i;
            ASSERT_NEAR(imaginary.values[i], r.load.reactance, 1e-9 * std::abs(r.load.reactance))
                << "sample " << i;
        }
    }

    // End every loop before the simulators go away.
    control.setAttached("SOAK-U1", 0);
    control.setAttached("SOAK-U2", 0);
    // Stopping the servers ends the network sensors' loops, just as detaching ends the USB ones.
    net2.server.stop();
    net3.server.stop();
    // The handler's list empties only as each loop ends, which happens here before the simulators
    // are destroyed at the end of the scope.
    EXPECT_TRUE(QTest::qWaitFor([&] { return handler->sensors().isEmpty(); }, 30000));
}

} // namespace
