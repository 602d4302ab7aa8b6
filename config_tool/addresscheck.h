#pragma once

#include <QString>

#include <cstdint>

// Whether a sensor given these static addresses can be reached over the
// network, and why not: a sensor that stores an address no device can have,
// a net mask that is no net mask, or the network or broadcast address of
// its own subnet answers nobody until it is configured over USB again. The
// addresses are numbered as parseIpv4 numbers them. Pure functions; any
// thread.
class AddressCheck
{
public:
    enum class Field { None, Ip, NetMask, Gateway, Dns };

    struct Refusal {
        Field field = Field::None; // the address to change; None when all can work
        QString reason;
    };

    // The first address that cannot work, in the order the page shows them
    // (IP, net mask, then the IP within its subnet, gateway, DNS). A gateway
    // of 0.0.0.0 stands for none and is taken.
    static Refusal refusal(uint32_t ip, uint32_t netMask, uint32_t gateway, uint32_t dns);

private:
    static QString netMaskProblem(uint32_t netMask);
    static QString subnetProblem(uint32_t address, uint32_t netMask, const char* role);
};
