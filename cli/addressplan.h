// Which addresses a camera may be given: the rules that keep a plan from
// handing out the network or broadcast address, the gateway, the installer's
// own address or an address another camera already holds. Plain values in,
// plain messages out: no link, no clock, so every rule is tested on its own.
#pragma once

#include "hostaddress.h"
#include "networkchange.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::cli {

// Addresses as numbers, first byte highest (AddressValue).
std::string AddressText(uint32_t address);
// The prefix length of a contiguous mask.
int MaskBits(uint32_t mask);
// "192.168.10.0/24"
std::string SubnetText(uint32_t address, uint32_t mask);

// The command line's words for a reason of the address rules (hostaddress.h):
// "10.0.0.255 is the broadcast address of 10.0.0.0/24"; empty for none.
std::string ReasonText(AddressReason reason, uint32_t value, uint32_t mask);

// The rules of hostaddress.h in the command line's words, each the field
// and why on failure and empty when the value may be used.
// Why no camera can use this address whatever its mask (0.0.0.0/8, loopback,
// multicast, reserved and the limited broadcast); empty when it can.
std::string UnusableClass(uint32_t address);
// The address as a camera's own: its class, and not the network or the
// broadcast address of the mask (a /31 has neither).
FieldProblem CheckHostAddress(SettingField field, uint32_t address, uint32_t mask);
// Masks that leave no room for a camera beside its gateway: /0 and /32.
FieldProblem CheckUsableMask(uint32_t mask);
// A gateway: 0.0.0.0 stands for none; anything else must be a usable host
// address that is not the camera's own.
FieldProblem CheckGateway(uint32_t gateway, uint32_t mask, uint32_t ownAddress);
// The same as data: why the gateway cannot be used, NONE when it can.
AddressReason GatewayProblem(uint32_t gateway, uint32_t mask, uint32_t ownAddress);
// A name server: a usable unicast address (0.0.0.0 only where bAllowNone).
FieldProblem CheckNameServer(uint32_t address, bool bAllowNone);

// An address a camera on the segment holds now.
struct HeldAddress {
    uint64_t macKey = 0;
    uint32_t address = 0;
};

struct AssignRequest {
    uint32_t first = 0, last = 0;
    uint32_t mask = 0, gateway = 0;
    std::vector<uint32_t> ownAddresses;  // the adapter's
};

// The range, mask and gateway on their own: the mask usable, the gateway a
// host of its subnet, the whole range inside that subnet. The message says
// which rule failed; empty when the request can be planned.
std::string CheckAssignRequest(const AssignRequest& request);

// --range FIRST-LAST as two addresses; the message says what is wrong
// (no dash, or which address is none), empty when taken. The order and the
// subnet are CheckAssignRequest's.
std::string TakeRange(const std::string& text, uint32_t* pFirst, uint32_t* pLast);

// Whether the whole range lies in the subnet of the address under the mask
// (the adapter's: a range outside it is allowed, but worth a warning).
bool RangeInSubnet(uint32_t first, uint32_t last, uint32_t address, uint32_t mask);

// Gives each camera (MAC keys, in that order) the next address of the range
// that is a host address of the gateway's subnet, not the gateway, not one of
// the adapter's, and not held by another camera; a camera may keep an
// address it holds itself. False with the message when the range runs out.
bool PlanAssign(const AssignRequest& request, const std::vector<HeldAddress>& held,
                const std::vector<uint64_t>& cameras, std::vector<uint32_t>* pAddresses, std::string* pError);

// The addresses to ask over ARP along with a plan (the addresses PlanAssign
// gave the cameras): the plan's, then the next few free addresses of the
// range after it, so that an address that turns out held is usually
// replaced without another round of probes. Four spares for up to fifteen
// cameras, one more for every further sixteen, at most 64; the plan alone
// when the range has no room for them.
std::vector<uint32_t> AddressesToProbe(const AssignRequest& request, const std::vector<HeldAddress>& held,
                                       const std::vector<uint64_t>& cameras, const std::vector<uint32_t>& planned);
// Whether the plan passed over this address to get where it is: it is not
// beyond the plan's highest address (a spare beyond it never stood in the
// plan's way).
bool PassedOver(const std::vector<uint32_t>& planned, uint32_t address);

// MAC addresses given as a list (any spelling: colons or dashes, either
// case), each camera once in the order first named. False with the message
// naming the item that is no MAC address.
bool UniqueMacs(const std::vector<std::string>& texts, std::vector<uint64_t>* pKeys, std::string* pError);

// One line of a plan that gives a camera an address.
struct PlannedAddress {
    int nLine = 0;
    uint64_t macKey = 0;
    uint32_t address = 0;
};
struct AddressConflict {
    int nLine = 0;
    std::string reason;
};

// Two lines giving one address (the later line names the earlier) and lines
// giving one of the adapter's own addresses.
std::vector<AddressConflict> CheckPlanDuplicates(const std::vector<PlannedAddress>& planned,
                                                 const std::vector<uint32_t>& ownAddresses);
// Lines giving an address that a camera the plan does not name holds.
std::vector<AddressConflict> CheckPlanHeld(const std::vector<PlannedAddress>& planned,
                                           const std::vector<HeldAddress>& held);

}  // namespace kestrova::cli
