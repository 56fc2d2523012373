// Which IPv4 settings a camera can hold: an address that is a host's, a
// mask that leaves room for one, a gateway that is another host. The window
// and the command line ask these rules and word the answer themselves, so
// both refuse exactly the same values. Answers are data (which field, which
// reason, the values concerned), never a sentence.
#pragma once

#include "settingfield.h"

#include <cstdint>

// An address as one number, first byte highest, and back.
uint32_t AddressValue(const unsigned char* pAddress);
void AddressBytes(uint32_t value, unsigned char* pAddress);

// The number of leading ones of a mask ("/24").
int MaskPrefixLength(uint32_t mask);
// The subnet's lowest and highest address under the mask.
uint32_t SubnetNetwork(uint32_t address, uint32_t mask);
uint32_t SubnetBroadcast(uint32_t address, uint32_t mask);


enum class AddressReason {
    NONE,
    THIS_HOST,               // 0.0.0.0
    ZERO_NETWORK,            // elsewhere in 0.0.0.0/8
    LOOPBACK,                // 127.0.0.0/8
    MULTICAST,               // 224.0.0.0/4
    RESERVED,                // 240.0.0.0/4 below the broadcast address
    LIMITED_BROADCAST,       // 255.255.255.255
    NETWORK_ADDRESS,         // the mask's network address (not for /31, /32)
    SUBNET_BROADCAST,        // the mask's broadcast address (not for /31, /32)
    MASK_NOT_CONTIGUOUS,     // ones and zeros mixed
    MASK_NO_ROOM,            // /0 or /32: no camera beside its gateway
    GATEWAY_IS_OWN_ADDRESS,  // the gateway is the camera itself
    GATEWAY_OUTSIDE_SUBNET,  // allowed (some sites route that way), worth saying
};

// One answer: the field it is about, the reason, the value judged and the
// mask it was judged under.
struct AddressVerdict {
    SettingField field = SettingField::NONE;
    AddressReason reason = AddressReason::NONE;
    uint32_t value = 0;
    uint32_t mask = 0;
    // The camera's address, for a gateway outside its subnet.
    uint32_t address = 0;

    // True when the settings must not be sent.
    bool Refused() const { return reason != AddressReason::NONE && reason != AddressReason::GATEWAY_OUTSIDE_SUBNET; }
};

// Why no host may use this address whatever its mask; NONE when one may.
AddressReason AddressClassReason(uint32_t address);
// The address as a host's under the mask: its class, and not the network or
// broadcast address of the mask (a /31 and a /32 have neither).
AddressReason HostAddressReason(uint32_t address, uint32_t mask);
// A mask: contiguous ones, and neither /0 nor /32.
AddressReason NetMaskReason(uint32_t mask);
// A gateway on its own: 0.0.0.0 is none; anything else must be of a host's
// class (and, where a mask is known, no network or broadcast address of it).
AddressReason GatewayReason(uint32_t gateway, uint32_t mask);

// The addresses one camera is given, judged together, in this order: the
// mask, the address under it, the gateway (none when 0.0.0.0; else a host of
// the mask that is not the camera's own address). The first refusal is the
// answer; without one, a gateway outside the address's subnet is noted.
AddressVerdict CheckHostSettings(uint32_t address, uint32_t mask, uint32_t gateway);
