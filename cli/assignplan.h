// assign's plan around the devices that answer ARP: plan, probe the planned
// addresses (the first time with a few spares), plan again around those
// that answered, until a plan holds no address anyone else answers for.
// The probe is handed in, so the loop runs over any link or none.
#pragma once

#include "addressplan.h"
#include "arpprobe.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kestrova::cli {

// How the loop ended.
enum AssignPlanEnd {
    ASSIGN_PLANNED,      // an address for every camera, none of them answering ARP for another device
    ASSIGN_RANGE_SHORT,  // the range ran out; error says for how many cameras
    ASSIGN_LINK_FAILED,  // a probe's link failed
    ASSIGN_STOPPED,      // the stop request came during a probe
};

struct AssignPlan {
    AssignPlanEnd end = ASSIGN_PLANNED;
    std::vector<uint32_t> addresses;  // one per camera, in the order given (ASSIGN_PLANNED)
    // Every address that answered ARP for another device, planned or
    // spare, with the MACs that answered (ascending).
    std::map<uint32_t, std::vector<uint64_t>> answered;
    bool bProbed = false;  // at least one round of probes was heard out
    std::string error;     // ASSIGN_RANGE_SHORT: the reason, naming the addresses that answer ARP when any did
};

// One round of probes: who answers for these addresses (ProbeAddresses over
// the command's link, in the program).
typedef std::function<ArpProbeStatus(const std::vector<uint32_t>&, ArpHolders*)> AssignProbe;

// Plans the cameras (MAC keys, in that order) with PlanAssign, then, while
// a probe is given, probes the plan's addresses that no round probed yet
// (the first round also AddressesToProbe's spares) and plans again with
// every address that answered held by its first holder. An address counts
// as answering only for a device other than the camera planned on it. It
// ends when a round moves no camera, nothing is left to probe, or the link
// cannot carry ARP (the plan as it stands; bProbed says whether any round
// was heard). No probe: the first plan.
AssignPlan PlanAroundArpHolders(const AssignRequest& request, std::vector<HeldAddress> held,
                                const std::vector<uint64_t>& cameras, const AssignProbe& probe);

}  // namespace kestrova::cli
