/*
 * Finds each camera an address that no other device answers for, by planning, probing and planning
 * again. A round's answers join held, the local copy that the next PlanAssign reads, while probed
 * remembers every address already asked about. The loop ends on a short range, a failed or stopped
 * probe, or a round that has nothing new to ask or moves no camera.
 */
#include "assignplan.h"

#include <set>

namespace kestrova::cli {

AssignPlan PlanAroundArpHolders(const AssignRequest& request, std::vector<HeldAddress> held,
                                const std::vector<uint64_t>& cameras, const AssignProbe& probe)
{
    AssignPlan plan;
    std::set<uint32_t> probed;
    for (;;) {
        std::string error;
        if (!PlanAssign(request, held, cameras, &plan.addresses, &error)) {
            plan.end = ASSIGN_RANGE_SHORT;
            plan.error = error + (plan.answered.empty() ? "" : " (and those that answer ARP)");
            plan.addresses.clear();
            return plan;
        }
        if (!probe)
            return plan;
        // The first round probes a few spares along with the plan, so that
        // an address found held is usually replaced without another round.
        std::vector<uint32_t> candidates =
            probed.empty() ? AddressesToProbe(request, held, cameras, plan.addresses) : plan.addresses;
        std::vector<uint32_t> fresh;
        for (uint32_t address : candidates) {
            // No address is probed twice, so each further round needs a new address and the loop
            // cannot go on forever.
            if (probed.insert(address).second)
                fresh.push_back(address);
        }
        if (fresh.empty())
            return plan;
        ArpHolders holders;
        ArpProbeStatus status = probe(fresh, &holders);
        if (status == ARP_PROBE_LINK_FAILED || status == ARP_PROBE_STOPPED) {
            plan.end = status == ARP_PROBE_STOPPED ? ASSIGN_STOPPED : ASSIGN_LINK_FAILED;
            return plan;
        }
        if (status == ARP_PROBE_UNSUPPORTED)
            return plan;
        plan.bProbed = true;
        // Every address that answered, planned or spare, is held from now on.
        bool bMoved = false;
        for (size_t i = 0; i < candidates.size(); ++i) {
            // The first cameras.size() candidates are taken as the planned addresses in camera
            // order, the rest as spares. With 2 cameras and 4 candidates, indexes 2 and 3 get key
            // 0, and an answer there is held without asking for a new plan.
            uint64_t self = i < cameras.size() ? cameras[i] : 0;
            std::vector<uint64_t> others = OtherHolders(holders, candidates[i], self);
            if (others.empty())
                continue;
            held.push_back(HeldAddress{others.front(), candidates[i]});
            plan.answered[candidates[i]] = others;
            bMoved = bMoved || i < cameras.size();
        }
        if (!bMoved)
            return plan;
    }
}

}  // namespace kestrova::cli
