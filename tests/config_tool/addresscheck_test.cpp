// Static addresses that would leave a sensor unreachable are refused, each
// with the field to change and its reason; addresses that can work pass.

#include "addresscheck.h"
#include "sensors/ipv4text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Field = AddressCheck::Field;

// One row of the table: four dotted texts in the order the check takes them (IP, net mask,
// gateway, DNS), the field expected to be blamed, and the expected reason's opening words.
struct AddressCase {
    const char* ip;
    const char* netMask;
    const char* gateway;
    const char* dns;
    Field field;
    const char* reason; // the start of the reason given; none where all pass
};

// Holds no state: it only ties the AddressCase parameter to the test below, which runs once for
// each row given to the suite.
class AddressCheckTest : public ::testing::TestWithParam<AddressCase>
{
};

} // namespace

TEST_P(AddressCheckTest, RefusesAnAddressTheSensorCannotWorkWith)
{
    // Each run gets one row, so a failing row is reported on its own without stopping the others.
    const AddressCase& c = GetParam();
    // Every text in the table must be one parseIpv4 accepts, because each result is dereferenced
    // directly before the check is called.
    const AddressCheck::Refusal refusal = AddressCheck::refusal(*parseIpv4(c.ip), *parseIpv4(c.netMask),
                                                                *parseIpv4(c.gateway), *parseIpv4(c.dns));
    // A refusal names the single field to change; Field::None means all four addresses passed.
    EXPECT_EQ(refusal.field, c.field);
    EXPECT_EQ(refusal.reason.left(int(std::strlen(c.reason))).toStdString(), c.reason)
        << refusal.reason.toStdString();
    // A pass carries no reason and every refusal carries one, so an empty reason and Field::None
    // must go together.
    EXPECT_EQ(refusal.reason.isEmpty(), c.field == Field::None);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressCheckTest,
    ::testing::Values(
        AddressCase{"192.0.2.77", "255.255.255.0", "192.0.2.1", "192.0.2.1", Field::None, ""},
        AddressCase{"10.1.2.3", "255.0.0.0", "0.0.0.0", "8.8.8.8", Field::None, ""},
        AddressCase{"192.0.2.77", "255.255.255.252", "192.0.2.78", "192.0.2.1", Field::None, ""},
        AddressCase{"192.0.2.77", "255.255.255.254", "192.0.2.76", "192.0.2.1", Field::None, ""},
        AddressCase{"192.0.2.77", "1.2.3.4", "192.0.2.1", "192.0.2.1", Field::NetMask,
                    "1.2.3.4 is not a net mask: its ones must all come before its zeros"},
        AddressCase{"192.0.2.77", "255.0.255.0", "192.0.2.1", "192.0.2.1", Field::NetMask,
                    "255.0.255.0 is not a net mask"},
        AddressCase{"192.0.2.77", "0.0.0.0", "192.0.2.1", "192.0.2.1", Field::NetMask,
                    "0.0.0.0 cannot be the net mask"},
        AddressCase{"192.0.2.77", "255.255.255.255", "192.0.2.1", "192.0.2.1", Field::NetMask,
                    "255.255.255.255 cannot be the net mask"},
        AddressCase{"0.0.0.0", "255.255.255.0", "192.0.2.1", "192.0.2.1", Field::Ip,
                    "0.0.0.0 and 255.255.255.255 cannot be a static IP"},
        AddressCase{"127.0.0.1", "255.0.0.0", "0.0.0.0", "192.0.2.1", Field::Ip,
                    "127.0.0.1 cannot be the sensor's IP: it is a loopback address"},
        AddressCase{"224.0.0.1", "255.255.255.0", "192.0.2.1", "192.0.2.1", Field::Ip,
                    "224.0.0.1 cannot be the sensor's IP: it is a multicast address"},
        AddressCase{"240.0.0.5", "255.255.255.0", "0.0.0.0", "192.0.2.1", Field::Ip,
                    "240.0.0.5 cannot be the sensor's IP: it is a reserved address"},
        AddressCase{"0.1.2.3", "255.255.255.0", "0.0.0.0", "192.0.2.1", Field::Ip,
                    "0.1.2.3 cannot be the sensor's IP: it lies in 0.0.0.0/8"},
        AddressCase{"192.0.2.0", "255.255.255.0", "192.0.2.1", "192.0.2.1", Field::Ip,
                    "192.0.2.0 cannot be the sensor's IP: it is the network address of the subnet "
                    "192.0.2.0/24."},
        AddressCase{"192.0.2.255", "255.255.255.0", "192.0.2.1", "192.0.2.1", Field::Ip,
                    "192.0.2.255 cannot be the sensor's IP: it is the broadcast address of the subnet "
                    "192.0.2.0/24."},
        AddressCase{"192.0.2.77", "255.255.255.0", "255.255.255.255", "192.0.2.1", Field::Gateway,
                    "255.255.255.255 cannot be the gateway: it is the broadcast address of every network."},
        AddressCase{"192.0.2.77", "255.255.255.0", "192.0.2.255", "192.0.2.1", Field::Gateway,
                    "192.0.2.255 cannot be the gateway: it is the broadcast address of the subnet"},
        AddressCase{"192.0.2.77", "255.255.255.0", "127.0.0.1", "192.0.2.1", Field::Gateway,
                    "127.0.0.1 cannot be the gateway: it is a loopback address"},
        AddressCase{"192.0.2.77", "255.255.255.0", "192.0.2.1", "0.0.0.0", Field::Dns,
                    "0.0.0.0 cannot be the DNS server: it names no device."},
        AddressCase{
            "192.0.2.77", "255.255.255.0", "192.0.2.1", "255.255.255.255", Field::Dns,
            "255.255.255.255 cannot be the DNS server: it is the broadcast address of every network."},
        AddressCase{"192.0.2.77", "255.255.255.0", "192.0.2.1", "224.0.0.251", Field::Dns,
                    "224.0.0.251 cannot be the DNS server: it is a multicast address"}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::to_string(info.index); });
