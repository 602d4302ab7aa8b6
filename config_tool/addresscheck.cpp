/*
 * Decides whether static IPv4 settings can work, with addresses as 32-bit numbers whose first byte
 * is the top eight bits. refusal() runs its checks in a fixed order and returns the first failure
 * as the field to change and a sentence saying why. specialUse() covers addresses no device may
 * hold. netMaskProblem() rejects masks that are not contiguous, or that are all zeros or all ones.
 * subnetProblem() rejects the network and broadcast address of a subnet.
 */
#include "addresscheck.h"

#include "sensors/ipv4text.h"

namespace {

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

// What makes an address one that no single device on a network can have;
// empty for an address that can.
QString specialUse(uint32_t address)
{
    if (address == 0)
        return "it names no device";
    if (address == kAllOnes)
        return "it is the broadcast address of every network";
    switch (address >> 24) {
    case 0:
        return "it lies in 0.0.0.0/8, which no device can use";
    case 127:
        return "it is a loopback address, which every device keeps for itself";
    default:
        break;
    }
    if (address >> 28 == 0xE)
        return "it is a multicast address, which names a group rather than a device";
    if (address >> 28 == 0xF)
        return "it is a reserved address (240.0.0.0 and above), which no device can use";
    return {};
}

int prefixLength(uint32_t netMask)
{
    int ones = 0;
    while (ones < 32 && (netMask & (0x80000000u >> ones)))
        ++ones;
    return ones;
}

QString cannotBe(uint32_t address, const char* role, const QString& why)
{
    return QString("%1 cannot be %2: %3.").arg(formatIpv4(address), role, why);
}

} // namespace

QString AddressCheck::netMaskProblem(uint32_t netMask)
{
    const int ones = prefixLength(netMask);
    if (ones < 32 && (netMask << ones) != 0)
        return QString("%1 is not a net mask: its ones must all come before its zeros, as in 255.255.255.0.")
            .arg(formatIpv4(netMask));
    if (ones == 0)
        return "0.0.0.0 cannot be the net mask: the sensor would take every address for one of its own "
               "network and reach none through the gateway.";
    if (ones == 32)
        return "255.255.255.255 cannot be the net mask: it leaves no other device on the sensor's network.";
    return {};
}

QString AddressCheck::subnetProblem(uint32_t address, uint32_t netMask, const char* role)
{
    // A subnet of two addresses has neither a network nor a broadcast address.
    if (prefixLength(netMask) >= 31)
        return {};
    const QString subnet = QString("%1/%2").arg(formatIpv4(address & netMask)).arg(prefixLength(netMask));
    if ((address & ~netMask) == 0)
        return cannotBe(address, role, "it is the network address of the subnet " + subnet);
    if ((address & ~netMask) == ~netMask)
        return cannotBe(address, role, "it is the broadcast address of the subnet " + subnet);
    return {};
}

AddressCheck::Refusal AddressCheck::refusal(uint32_t ip, uint32_t netMask, uint32_t gateway, uint32_t dns)
{
    // The sensor reads either of these as a request for DHCP: stored, they
    // would hide the addresses typed and report success.
    if (ip == 0 || ip == kAllOnes)
        return {Field::Ip, "0.0.0.0 and 255.255.255.255 cannot be a static IP: the sensor takes either as a "
                           "request for DHCP. Check \"Use DHCP\" to have the sensor use DHCP."};
    if (const QString why = specialUse(ip); !why.isEmpty())
        return {Field::Ip, cannotBe(ip, "the sensor's IP", why)};
    // The mask is checked before the subnet, because subnetProblem() relies on a contiguous mask.
    if (const QString why = netMaskProblem(netMask); !why.isEmpty())
        return {Field::NetMask, why};
    if (const QString why = subnetProblem(ip, netMask, "the sensor's IP"); !why.isEmpty())
        return {Field::Ip, why};
    if (gateway != 0) {
        if (const QString why = specialUse(gateway); !why.isEmpty())
            return {Field::Gateway, cannotBe(gateway, "the gateway", why)};
        // A gateway outside the sensor's subnet gets only the special-use check. Network and
        // broadcast rules apply only within the subnet they describe.
        const bool onTheSensorsSubnet = (gateway & netMask) == (ip & netMask);
        if (const QString why =
                onTheSensorsSubnet ? subnetProblem(gateway, netMask, "the gateway") : QString();
            !why.isEmpty())
            return {Field::Gateway, why};
    }
    if (const QString why = specialUse(dns); !why.isEmpty())
        return {Field::Dns, cannotBe(dns, "the DNS server", why)};
    return {};
}
