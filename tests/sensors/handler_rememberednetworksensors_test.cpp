/*
 * Tests the static helpers of RememberedNetworkSensors against entries kept in QSettings under its
 * group. The fixture wipes that group before and after each test, so every test starts with no
 * remembered sensors. The tests cover three things: listing the remembered serials, matching a
 * reply's host to a remembered URL through noteReplyFrom, and converting between address text and
 * URLs. noteReplyFrom takes the replying host, the reply's serial, an unavailable list it extends
 * and a list of connected serials, and returns the matched URL text or an empty string.
 */
#include "sensors/rememberednetworksensors.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace {

class RememberedNetworkSensorsTest : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // Removes the whole group rather than single keys, so entries from `store` and from `remember`
    // are both gone.
    static void clear()
    {
        QSettings settings;
        settings.remove(RememberedNetworkSensors::group);
    }
    // Writes a raw key under the group without going through `remember`, so a test can plant
    // entries that are not sensors.
    static void store(const QString& key, const QString& value)
    {
        QSettings settings;
        settings.setValue(RememberedNetworkSensors::group + "/" + key, value);
    }
};

// The "lastaddr" key shares the group but is not listed as a serial. A reply from its address
// under an unknown serial matches nothing, and SN-1, the only real entry, is marked unavailable.
TEST_F(RememberedNetworkSensorsTest, LastAddressKeyIsNoSensor)
{
    store("lastaddr", "http://192.0.2.2/");
    store("SN-1", "http://192.0.2.3/");
    EXPECT_EQ(RememberedNetworkSensors::serials(), QStringList{"SN-1"});

    QStringList unavailable;
    EXPECT_EQ(RememberedNetworkSensors::noteReplyFrom(QHostAddress("192.0.2.2"), "SN-9", unavailable, {}),
              QString());
    EXPECT_EQ(unavailable, QStringList{"SN-1"});
}

TEST_F(RememberedNetworkSensorsTest, ReplyFromARememberedAddressMarksTheOthersUnavailable)
{
    RememberedNetworkSensors::remember("SN-1", "http://192.0.2.2/");
    RememberedNetworkSensors::remember("SN-2", "http://192.0.2.3/");
    RememberedNetworkSensors::remember("SN-3", "http://192.0.2.9/");
    EXPECT_EQ(RememberedNetworkSensors::urlTextOf("SN-2"), "http://192.0.2.3/");

    // SN-3 is already on the list and is not added twice. SN-2 is appended after it, and SN-1, the
    // replying sensor, is left off.
    QStringList unavailable{"SN-3"};
    EXPECT_EQ(RememberedNetworkSensors::noteReplyFrom(QHostAddress("192.0.2.2"), "SN-1", unavailable, {}),
              "http://192.0.2.2/");
    EXPECT_EQ(unavailable, (QStringList{"SN-3", "SN-2"}));
}

TEST_F(RememberedNetworkSensorsTest, ConnectedSensorStaysOffTheUnavailableList)
{
    RememberedNetworkSensors::remember("SN-1", "http://192.0.2.2/");
    RememberedNetworkSensors::remember("SN-2", "http://192.0.2.3/");

    QStringList unavailable;
    // SN-1 does not reply, but it is named as connected, so it is not marked unavailable.
    EXPECT_EQ(RememberedNetworkSensors::noteReplyFrom(QHostAddress("192.0.2.3"), "SN-2", unavailable,
                                                      {"SN-1", "SN-2"}),
              "http://192.0.2.3/");
    EXPECT_TRUE(unavailable.isEmpty());
}

// A reply names its host, never a port: a sensor remembered at a port is
// found by its host and opened at that port; where several share the host,
// the one remembered under the replying serial.
TEST_F(RememberedNetworkSensorsTest, ReplyIsMatchedByHostAndGivesTheRememberedPort)
{
    RememberedNetworkSensors::remember("SN-80", "http://192.0.2.2/");
    RememberedNetworkSensors::remember("SN-8080", "http://192.0.2.3:8080/");
    RememberedNetworkSensors::remember("SN-8081", "http://192.0.2.3:8081/");
    const struct {
        const char* host;
        const char* serial;
        const char* urlText;
    } cases[] = {
        {"192.0.2.2", "SN-80", "http://192.0.2.2/"},
        {"192.0.2.3", "SN-8080", "http://192.0.2.3:8080/"},
        {"192.0.2.3", "SN-8081", "http://192.0.2.3:8081/"},
        {"192.0.2.2", "OTHER", "http://192.0.2.2/"},
        {"192.0.2.9", "SN-8080", ""},
    };
    for (const auto& c : cases) {
        QStringList unavailable;
        EXPECT_EQ(RememberedNetworkSensors::noteReplyFrom(QHostAddress(c.host), c.serial, unavailable, {}),
                  c.urlText)
            << c.host << " " << c.serial;
    }
}

TEST(NetworkAddressText, RoundTripsBetweenAddressAndUrl)
{
    const QString text = RememberedNetworkSensors::addressText(QHostAddress("192.0.2.2"));
    EXPECT_EQ(text, "192.0.2.2/");
    const QUrl url = RememberedNetworkSensors::urlOf(text);
    EXPECT_EQ(url.toString(), "http://192.0.2.2/");
    EXPECT_EQ(RememberedNetworkSensors::addressTextOfUrl(url.toString()), text);
    EXPECT_EQ(RememberedNetworkSensors::hostOfUrl(url.toString()), QHostAddress("192.0.2.2"));
    EXPECT_EQ(RememberedNetworkSensors::hostOfUrl("http://192.0.2.3:8080/"), QHostAddress("192.0.2.3"));
}

} // namespace
