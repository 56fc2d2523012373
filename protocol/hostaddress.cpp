/*
 * Judges IPv4 settings with bit arithmetic on 32-bit values, first byte highest, and keeps no
 * state. The small helpers split an address by its mask, the reason functions each judge a single
 * value, and CheckHostSettings runs them in turn on mask, address and gateway, stopping at the
 * first refusal. The mask comes first because the network and broadcast tests after it depend on a
 * usable mask.
 */
#include "hostaddress.h"

uint32_t AddressValue(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void AddressBytes(uint32_t value, unsigned char* p)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

int MaskPrefixLength(uint32_t mask)
{
    int n = 0;
    for (uint32_t bit = 0x80000000u; bit != 0 && (mask & bit) != 0; bit >>= 1)
        ++n;
    return n;
}

uint32_t SubnetNetwork(uint32_t address, uint32_t mask)
{
    return address & mask;
}

uint32_t SubnetBroadcast(uint32_t address, uint32_t mask)
{
    return (address & mask) | ~mask;
}

namespace {

// A /31 is a point-to-point pair (both addresses usable); a /32 is one host.
bool HasNetworkAndBroadcast(uint32_t mask)
{
    return MaskPrefixLength(mask) <= 30;
}

bool IsContiguous(uint32_t mask)
{
    // The inverted mask plus one is a power of two (or zero, for /32).
    uint32_t inverted = ~mask;
    return (inverted & (inverted + 1)) == 0;
}

AddressVerdict Verdict(SettingField field, AddressReason reason, uint32_t value, uint32_t mask)
{
    AddressVerdict v;
    v.field = field;
    v.reason = reason;
    v.value = value;
    v.mask = mask;
    return v;
}

}  // namespace

AddressReason AddressClassReason(uint32_t address)
{
    if (address == 0)
        return AddressReason::THIS_HOST;
    if (address == 0xFFFFFFFFu)
        return AddressReason::LIMITED_BROADCAST;
    if ((address >> 24) == 0)
        return AddressReason::ZERO_NETWORK;
    if ((address >> 24) == 127)
        return AddressReason::LOOPBACK;
    if ((address >> 28) == 0xE)
        return AddressReason::MULTICAST;
    if ((address >> 28) == 0xF)
        return AddressReason::RESERVED;
    return AddressReason::NONE;
}

AddressReason HostAddressReason(uint32_t address, uint32_t mask)
{
    AddressReason reason = AddressClassReason(address);
    if (reason != AddressReason::NONE || !IsContiguous(mask) || !HasNetworkAndBroadcast(mask))
        return reason;
    if (address == SubnetNetwork(address, mask))
        return AddressReason::NETWORK_ADDRESS;
    if (address == SubnetBroadcast(address, mask))
        return AddressReason::SUBNET_BROADCAST;
    return AddressReason::NONE;
}

AddressReason NetMaskReason(uint32_t mask)
{
    if (!IsContiguous(mask))
        return AddressReason::MASK_NOT_CONTIGUOUS;
    int bits = MaskPrefixLength(mask);
    if (bits == 0 || bits == 32)
        return AddressReason::MASK_NO_ROOM;
    return AddressReason::NONE;
}

AddressReason GatewayReason(uint32_t gateway, uint32_t mask)
{
    if (gateway == 0)
        return AddressReason::NONE;
    return HostAddressReason(gateway, mask);
}

AddressVerdict CheckHostSettings(uint32_t address, uint32_t mask, uint32_t gateway)
{
    AddressReason reason = NetMaskReason(mask);
    if (reason != AddressReason::NONE)
        return Verdict(SettingField::NET_MASK, reason, mask, mask);
    reason = HostAddressReason(address, mask);
    if (reason != AddressReason::NONE)
        return Verdict(SettingField::IP_ADDRESS, reason, address, mask);
    // Without this return a gateway of 0 could reach the subnet test below and be reported as
    // outside the subnet.
    if (gateway == 0)
        return AddressVerdict();
    reason = GatewayReason(gateway, mask);
    if (reason == AddressReason::NONE && gateway == address)
        reason = AddressReason::GATEWAY_IS_OWN_ADDRESS;
    if (reason != AddressReason::NONE)
        return Verdict(SettingField::GATEWAY, reason, gateway, mask);
    if (SubnetNetwork(gateway, mask) != SubnetNetwork(address, mask)) {
        AddressVerdict v = Verdict(SettingField::GATEWAY, AddressReason::GATEWAY_OUTSIDE_SUBNET, gateway, mask);
        v.address = address;
        return v;
    }
    return AddressVerdict();
}
