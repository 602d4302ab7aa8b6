// Texts of sensors that are not open yet: typed addresses and the frequency
// list shown.
#include "sensors/ipv4text.h"
#include "sensors/websensordetails.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

// When exactly four dot-separated decimal parts of 0 to 255 form the host, each part loses its
// leading zeros. Any scheme, port, path and surrounding spaces are kept as typed; every other text
// is returned unchanged.
TEST(TypedSensorAddress, DottedHostPartsAreReadAsTypedDecimals)
{
    struct Case {
        const char* typed;
        const char* rewritten;
    };
    const Case cases[] = {
        {"192.168.001.010", "192.168.1.10"},
        {"192.168.001.010/", "192.168.1.10/"},
        {"http://010.000.002.009:8080/quvix_service/", "http://10.0.2.9:8080/quvix_service/"},
        {" 192.0.2.002/ ", " 192.0.2.2/ "},
        {"192.0.2.2", "192.0.2.2"},
        // Not four decimal parts of 0 to 255: left to the URL parser as typed.
        {"192.168.1.300/", "192.168.1.300/"},
        {"1.2.3/", "1.2.3/"},
        {"sensor.local/", "sensor.local/"},
        {"http://[::1]/", "http://[::1]/"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withDecimalIpv4Host(QString::fromLatin1(c.typed)), QString::fromLatin1(c.rewritten))
            << c.typed;
}

TEST(TypedSensorAddress, ReachesTheHostTypedWhereTheUrlParserReadsOctal)
{
    // The URL parser alone takes "010" for 8.
    EXPECT_EQ(QUrl::fromUserInput("192.168.001.010/").host(), "192.168.1.8");
    // Rewriting first turns "010" into "10", so the parser then builds a host ending in .10.
    const QUrl url = QUrl::fromUserInput(withDecimalIpv4Host("192.168.001.010/"));
    EXPECT_EQ(url.toString(), "http://192.168.1.10/");
}

// A typed address becomes a URL only with an http or https scheme, default or explicit, a port
// from 1 to 65535, and a host that is a valid name or four decimal parts. Spaces are trimmed,
// scheme and host are lower-cased, and a trailing slash is added.
TEST(TypedSensorAddress, OnlyFourDecimalPartsOrAHostNameMakeASensorUrl)
{
    struct Case {
        const char* typed;
        const char* url; // null: refused
    };
    const Case cases[] = {
        {"192.0.2.2", "http://192.0.2.2/"},
        {"01.02.03.04", "http://1.2.3.4/"},
        {" http://192.0.2.2:8080/quvix_service ", "http://192.0.2.2:8080/quvix_service/"},
        {"sensor-7.lab.example", "http://sensor-7.lab.example/"},
        {"Sensor7:8080", "http://sensor7:8080/"},
        {"localhost", "http://localhost/"},
        {"https://192.0.2.2:8443", "https://192.0.2.2:8443/"},
        {"HTTP://192.0.2.2", "http://192.0.2.2/"},
        {"192.0.2.2:1", "http://192.0.2.2:1/"},
        {"192.0.2.2:65535", "http://192.0.2.2:65535/"},
        // Nothing the network library cannot reach: other schemes, port 0.
        {"ftp://192.0.2.2", nullptr},
        {"file://localhost/etc/passwd", nullptr},
        {"ws://sensor-7.lab.example", nullptr},
        {"192.0.2.2:0", nullptr},
        {"http://192.0.2.2:00/", nullptr},
        {"192.0.2.2:65536", nullptr},
        // Short, hexadecimal and single-number forms name another address.
        {"1.2.3", nullptr},
        {"1.2", nullptr},
        {"0x7f.1", nullptr},
        {"0x7f000001", nullptr},
        {"3221225986", nullptr},
        {"256.1.1.1", nullptr},
        {"1.2.3.4.5", nullptr},
        {"192.0.2.2:99999", nullptr},
        {"[::1]", nullptr},
        {"-sensor", nullptr},
        {"a..b", nullptr},
        {"http://", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = typedSensorUrl(QString::fromLatin1(c.typed));
        if (c.url) {
            ASSERT_TRUE(url.has_value()) << c.typed;
            EXPECT_EQ(url->toString(), QString::fromLatin1(c.url)) << c.typed;
        } else {
            // The refused cases are short, hexadecimal or single-number forms, bracketed IPv6,
            // names starting with `-` or holding an empty label, and texts with no host.
            EXPECT_FALSE(url.has_value()) << c.typed << " gave " << url->toString().toStdString();
        }
    }
}

// A default port equals its explicit form, scheme and host case are ignored, and the path does not
// count. An explicit port 443 under http still differs from https.
TEST(TypedSensorAddress, SpellingsOfOneSchemeHostAndPortNameOneSensor)
{
    const struct {
        const char* first;
        const char* second;
        bool same;
    } cases[] = {
        {"http://192.0.2.2/", "http://192.0.2.2:80/", true},
        {"http://192.0.2.2/", "HTTP://192.0.2.2:80", true},
        {"http://sensor.local/", "http://SENSOR.local:80/", true},
        {"https://192.0.2.2/", "https://192.0.2.2:443/", true},
        {"http://192.0.2.2:8080/", "http://192.0.2.2:8080/quvix_service/", true},
        {"http://192.0.2.2/", "http://192.0.2.2:8080/", false},
        {"http://192.0.2.2/", "https://192.0.2.2/", false},
        {"http://192.0.2.2:443/", "https://192.0.2.2/", false},
        {"http://192.0.2.2/", "http://192.0.2.3/", false},
    };
    // Each pair is checked in both orders so that the comparison must give the same answer either
    // way.
    for (const auto& c : cases) {
        EXPECT_EQ(isSameSensorAddress(QUrl(c.first), QUrl(c.second)), c.same) << c.first << " " << c.second;
        EXPECT_EQ(isSameSensorAddress(QUrl(c.second), QUrl(c.first)), c.same) << c.second << " " << c.first;
    }
}

TEST(SensorFrequencyText, ListsMegahertzWithSixSignificantDigits)
{
    // Values are in MHz with six significant digits, so 40.6799999 prints as 40.68 and 2.0 as 2.
    // An empty list keeps both inner spaces.
    EXPECT_EQ(WebSensorDetails::frequencyListText({13.56, 27.12}), "[ 13.56, 27.12 ]");
    EXPECT_EQ(WebSensorDetails::frequencyListText({2.0, 40.6799999}), "[ 2, 40.68 ]");
    EXPECT_EQ(WebSensorDetails::frequencyListText({}), "[  ]");
}

} // namespace
