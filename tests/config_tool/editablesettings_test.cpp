// Edits kept over a sensor read again: each edited setting stays, the
// others follow the sensor, and DHCP with the four addresses moves as one.

#include "editablesettings.h"
#include "sendreport.h"

#include <gtest/gtest.h>

namespace {

EditableSettings staticAddresses(const QString& ip)
{
    EditableSettings settings;
    settings.ipAddress = ip;
    settings.netMask = "255.255.255.0";
    settings.gateway = "192.0.2.1";
    settings.dnsServer = "192.0.2.1";
    settings.frequencyIndex = "2";
    settings.harmonics = "5";
    return settings;
}

EditableSettings withDhcp(EditableSettings settings)
{
    settings.dhcp = true;
    settings.ipAddress = settings.netMask = settings.gateway = settings.dnsServer = QString();
    return settings;
}

} // namespace

TEST(EditableSettings, EditsStayAndTheRestFollowsTheSensor)
{
    const EditableSettings shown = staticAddresses("192.0.2.60");
    EditableSettings edited = shown;
    edited.ipAddress = "192.0.2.99";
    edited.pulseMonitor = true;
    EditableSettings now = shown;
    now.harmonics = "7";
    now.httpWatchdog = true;

    EditableSettings expected = now;
    expected.ipAddress = "192.0.2.99";
    expected.pulseMonitor = true;
    EXPECT_TRUE(EditableSettings::merged(shown, edited, now) == expected);
    EXPECT_TRUE(EditableSettings::merged(shown, shown, now) == now) << "nothing edited";
}

TEST(EditableSettings, DhcpAndTheAddressesMoveAsOne)
{
    const EditableSettings shown = staticAddresses("192.0.2.60");
    EditableSettings edited = shown;
    edited.ipAddress = "192.0.2.99";
    // The sensor took DHCP meanwhile: the typed static address keeps its
    // mask, gateway and DNS rather than ending up with none.
    EXPECT_TRUE(EditableSettings::merged(shown, edited, withDhcp(shown)) == edited);
    // DHCP chosen by the user stays chosen over addresses the sensor holds.
    EXPECT_TRUE(EditableSettings::merged(shown, withDhcp(shown), staticAddresses("192.0.2.70")) ==
                withDhcp(shown));
    EXPECT_FALSE(withDhcp(shown) == shown);
}

// What a sensor holds differently from what was sent is named setting by
// setting, as the pages call them, and said in one sentence.
TEST(EditableSettings, NamesTheSettingsHeldDifferently)
{
    const EditableSettings sent = staticAddresses("192.0.2.99");
    EditableSettings held = staticAddresses("192.0.2.77");
    held.gateway = "192.0.2.254";
    held.frequencyIndex = "3";
    held.pulseMonitor = true;
    EXPECT_EQ(held.differences(sent), (QStringList{"pulse monitor", "IP", "Gateway", "Frequency Index"}));
    EXPECT_EQ(withDhcp(sent).differences(sent), QStringList{"DHCP"}) << "the addresses go with DHCP";
    EXPECT_TRUE(sent.differences(sent).isEmpty());
    EXPECT_EQ(SendReport::heldAfterSend("It", held.differences(sent)),
              "It holds other values than were sent for pulse monitor, IP, Gateway and Frequency Index.");
    EXPECT_EQ(SendReport::heldAfterSend("Sensor QX1", {}), "Sensor QX1 holds all the settings sent.");
}
