// Reading unconnected network sensors' details off the GUI thread, against
// the network sensor library and simulated sensors in the private namespace.
#include "sensors/sensorlibraries.h"
#include "sensors/websensordetailsreader.h"
#include "sim/websensor/websensorserver.h"
#include "support/testenvironment.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

std::unique_ptr<quvixsim::WebSensorServer> startedSensor(const char* serial, int replyDelayMs)
{
    quvixsim::WebSensorOptions options;
    options.address = "192.0.2.2";
    options.port = 0;
    options.serial = serial;
    auto server = std::make_unique<quvixsim::WebSensorServer>(options);
    quvixsim::WebSensorFaults faults;
    faults.replyDelayMs = replyDelayMs;
    server->setFaults(faults);
    return server->start() ? std::move(server) : nullptr;
}

QUrl urlOf(const quvixsim::WebSensorServer& server)
{
    return QUrl(QStringLiteral("http://192.0.2.2:%1/").arg(server.port()));
}

// A slow sensor's read does not hold up a quick one's, and every result
// comes on this thread.
TEST(WebSensorDetailsReaderTest, ASlowSensorDoesNotHoldUpTheNextOnesDetails)
{
    QUVIX_REQUIRE_NETLAB();
    ASSERT_TRUE(loadWebSensorLibrary());
    const auto slow = startedSensor("SLOW-1", 1000);
    const auto quick = startedSensor("QUICK-1", 0);
    ASSERT_TRUE(slow && quick);
    WebSensorDetailsReader reader;
    QStringList serials;
    bool onThisThread = true;
    QObject::connect(&reader, &WebSensorDetailsReader::detailsRead,
                     [&](const QUrl&, const WebSensorDetails& d) {
                         serials.append(d.serialNumber);
                         onThisThread = onThisThread && QThread::currentThread() == reader.thread();
                     });

    reader.read(urlOf(*slow));
    ASSERT_TRUE(slow->waitForRequests(1, 20000));
    reader.read(urlOf(*quick));
    reader.read(urlOf(*slow)); // under way already: one read of it
    EXPECT_TRUE(QTest::qWaitFor([&] { return serials.size() >= 2; }, 60000));
    EXPECT_EQ(serials.join(QLatin1Char(',')), "QUICK-1,SLOW-1");
    EXPECT_TRUE(onThisThread);
    reader.stop();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(serials.size(), 2);
}

} // namespace
