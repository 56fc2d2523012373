/*
 * Decides which addresses cameras may get and words the reasons when they may not. The
 * single-value checks turn an AddressReason into text through ReasonText, and an empty text or
 * problem means the value passed. For a range, CheckAssignRequest comes first, PlanAssign then
 * hands out addresses in order, and AddressesToProbe reruns it with extra made-up cameras to find
 * spares. For a plan given line by line, CheckPlanDuplicates and CheckPlanHeld report conflicts by
 * line number. Nothing is kept between calls.
 */
#include "addressplan.h"

#include "networkchange.h"
#include "recordtexts.h"
#include "settingsrules.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace kestrova::cli {

namespace {

std::string MacText(uint64_t key)
{
    unsigned char mac[6];
    MacKeyBytes(key, mac);
    return FormatMacColons(mac);
}

}  // namespace

std::string AddressText(uint32_t address)
{
    return FormatIPv4Value(address);
}

int MaskBits(uint32_t mask)
{
    return MaskPrefixLength(mask);
}

std::string SubnetText(uint32_t address, uint32_t mask)
{
    return AddressText(address & mask) + "/" + std::to_string(MaskBits(mask));
}

std::string ReasonText(AddressReason reason, uint32_t value, uint32_t mask)
{
    const std::string text = AddressText(value);
    switch (reason) {
    case AddressReason::NONE:
        return std::string();
    case AddressReason::THIS_HOST:
        return text + " is no address (it means \"this host\")";
    case AddressReason::LIMITED_BROADCAST:
        return text + " is the broadcast address";
    case AddressReason::ZERO_NETWORK:
        return text + " is in 0.0.0.0/8, which no host may use";
    case AddressReason::LOOPBACK:
        return text + " is a loopback address";
    case AddressReason::MULTICAST:
        return text + " is a multicast address";
    case AddressReason::RESERVED:
        return text + " is in the reserved range 240.0.0.0/4";
    case AddressReason::NETWORK_ADDRESS:
        return text + " is the network address of " + SubnetText(value, mask);
    case AddressReason::SUBNET_BROADCAST:
        return text + " is the broadcast address of " + SubnetText(value, mask);
    case AddressReason::MASK_NOT_CONTIGUOUS:
        return text + " is no net mask: its ones must come first, such as 255.255.255.0";
    case AddressReason::MASK_NO_ROOM:
        return text + " (/" + std::to_string(MaskBits(value)) + ") leaves no room for a camera and its gateway";
    case AddressReason::GATEWAY_IS_OWN_ADDRESS:
        return text + " is the camera's own address";
    case AddressReason::GATEWAY_OUTSIDE_SUBNET:
        return text + " is outside the subnet " + SubnetText(value, mask);
    }
    return std::string();
}

std::string UnusableClass(uint32_t address)
{
    // The mask can be 0 because the wordings for address classes print no subnet.
    return ReasonText(AddressClassReason(address), address, 0);
}

namespace {

// The problem for a reason of the address rules: the sentence ends with a dot.
FieldProblem Problem(SettingField field, AddressReason reason, uint32_t value, uint32_t mask)
{
    std::string text = ReasonText(reason, value, mask);
    // An empty text must stay empty. A lone dot would turn "no reason" into a message.
    return FieldProblem{field, text.empty() ? text : text + "."};
}

}  // namespace

FieldProblem CheckHostAddress(SettingField field, uint32_t address, uint32_t mask)
{
    return Problem(field, HostAddressReason(address, mask), address, mask);
}

FieldProblem CheckUsableMask(uint32_t mask)
{
    AddressReason reason = NetMaskReason(mask);
    if (reason != AddressReason::MASK_NO_ROOM)
        return FieldProblem();  // the shape of a mask is CheckNetMask's
    return Problem(SettingField::NET_MASK, reason, mask, mask);
}

AddressReason GatewayProblem(uint32_t gateway, uint32_t mask, uint32_t ownAddress)
{
    AddressReason reason = GatewayReason(gateway, mask);
    // The own-address test runs only when the gateway passed the other rules, so an earlier reason
    // is kept. Gateway 0 stands for none and must not match a camera whose own address is still 0.
    if (reason == AddressReason::NONE && gateway != 0 && gateway == ownAddress)
        reason = AddressReason::GATEWAY_IS_OWN_ADDRESS;
    return reason;
}

FieldProblem CheckGateway(uint32_t gateway, uint32_t mask, uint32_t ownAddress)
{
    return Problem(SettingField::GATEWAY, GatewayProblem(gateway, mask, ownAddress), gateway, mask);
}

FieldProblem CheckNameServer(uint32_t address, bool bAllowNone)
{
    if (address == 0 && bAllowNone)
        return FieldProblem();
    return Problem(SettingField::NAME_SERVER, AddressClassReason(address), address, 0);
}

std::string CheckAssignRequest(const AssignRequest& r)
{
    // The mask is checked first because the gateway and the range are judged under it. Only the
    // first failure is reported.
    std::string error = Worded(CheckUsableMask(r.mask), Words::OPTIONS);
    if (error.empty())
        error = Worded(CheckHostAddress(SettingField::GATEWAY, r.gateway, r.mask), Words::OPTIONS);
    if (!error.empty())
        return error;
    if (r.first > r.last)
        return "--range: the first address comes after the last";
    uint32_t subnet = r.gateway & r.mask;
    std::string range = AddressText(r.first) + "-" + AddressText(r.last);
    if ((r.first & r.mask) != (r.last & r.mask))
        return "--range: " + range + " leaves the subnet " + SubnetText(r.first, r.mask) + " (it reaches into " +
               SubnetText(r.last, r.mask) + "); a camera's address and its gateway must share one subnet";
    if ((r.first & r.mask) != subnet)
        return "--gateway: " + AddressText(r.gateway) + " is outside the range's subnet " +
               SubnetText(r.first, r.mask) + "; the cameras could not reach it";
    return std::string();
}

std::string TakeRange(const std::string& text, uint32_t* pFirst, uint32_t* pLast)
{
    // Splits at the first dash. A further dash stays in the second part and is left for
    // TakeAddress to judge.
    size_t nDash = text.find('-');
    if (nDash == std::string::npos)
        return "--range must be FIRST-LAST, such as 192.168.1.100-192.168.1.160";
    unsigned char first[4] = {0, 0, 0, 0}, last[4] = {0, 0, 0, 0};
    FieldProblem problem = TakeAddress(SettingField::IP_ADDRESS, text.substr(0, nDash), first);
    if (problem.empty())
        problem = TakeAddress(SettingField::IP_ADDRESS, text.substr(nDash + 1), last);
    // The outputs are written only after both halves were taken, so an error leaves the caller's
    // values alone.
    if (!problem.empty())
        return "--range: " + problem.reason;
    *pFirst = AddressValue(first);
    *pLast = AddressValue(last);
    return std::string();
}

bool RangeInSubnet(uint32_t first, uint32_t last, uint32_t address, uint32_t mask)
{
    // Looks at the two ends only, so it relies on first <= last and a contiguous mask to speak for
    // the addresses between them.
    return (first & mask) == (address & mask) && (last & mask) == (address & mask);
}

bool PlanAssign(const AssignRequest& r, const std::vector<HeldAddress>& held, const std::vector<uint64_t>& cameras,
                std::vector<uint32_t>* pAddresses, std::string* pError)
{
    pAddresses->clear();
    // Each address with the cameras holding it (two cameras may collide).
    std::unordered_multimap<uint32_t, uint64_t> holders;
    for (const HeldAddress& h : held)
        holders.emplace(h.address, h.macKey);
    std::unordered_set<uint32_t> own(r.ownAddresses.begin(), r.ownAddresses.end());
    const uint32_t network = SubnetNetwork(r.gateway, r.mask);
    uint64_t next = r.first;
    // One cursor serves all cameras and never moves back, so no address is given twice, but one
    // passed over for an earlier camera is not offered again. If B holds .100 and the range starts
    // there, A skips it and gets .101, then B gets .102 rather than its own .100.
    for (uint64_t camera : cameras) {
        auto free = [&](uint32_t a) {
            if ((a & r.mask) != network || a == r.gateway || own.count(a) != 0 ||
                HostAddressReason(a, r.mask) != AddressReason::NONE)
                return false;
            // Every holder must be this camera. An address that two cameras share is therefore
            // free for neither of them.
            auto range = holders.equal_range(a);
            for (auto it = range.first; it != range.second; ++it) {
                if (it->second != camera)
                    return false;
            }
            return true;
        };
        while (next <= r.last && !free(static_cast<uint32_t>(next)))
            ++next;
        if (next > r.last) {
            *pError = "the range " + AddressText(r.first) + "-" + AddressText(r.last) + " has too few free addresses for " +
                      std::to_string(cameras.size()) + " camera(s) (skipped: the subnet's network and broadcast "
                      "address, the gateway, the adapter's own and those other cameras hold)";
            // A failed plan is emptied, so a caller never sees addresses for only some of the
            // cameras.
            pAddresses->clear();
            return false;
        }
        // Entry i of the result is the address for cameras[i]; the step past it keeps it from the
        // next camera.
        pAddresses->push_back(static_cast<uint32_t>(next++));
    }
    return true;
}

std::vector<uint32_t> AddressesToProbe(const AssignRequest& request, const std::vector<HeldAddress>& held,
                                       const std::vector<uint64_t>& cameras, const std::vector<uint32_t>& planned)
{
    // The spares are planned as cameras of their own after the real ones;
    // keys above 48 bits are no camera's, so no held address is theirs.
    std::vector<uint64_t> withSpares = cameras;
    // 40 cameras give 40 / 16 + 4 = 6 spares; the cap of 64 is reached at 960.
    size_t nSpares = std::min<size_t>(64, cameras.size() / 16 + 4);
    for (size_t i = 0; i < nSpares; ++i)
        withSpares.push_back((uint64_t(1) << 48) + i);
    std::vector<uint32_t> spared;
    std::string ignored;
    // Spares come last, so they cannot change what the real cameras get from the same request and
    // held list. It is all or nothing: if four spares are wanted and only two fit, none is added.
    // The error text is dropped because the plan itself still stands.
    if (PlanAssign(request, held, withSpares, &spared, &ignored))
        return spared;
    return planned;
}

bool PassedOver(const std::vector<uint32_t>& planned, uint32_t address)
{
    // The empty test must come first, since max_element would return end() and reading that is
    // undefined. With .101 and .103 planned, .102 and .103 count as passed over and .104 does not.
    return !planned.empty() && address <= *std::max_element(planned.begin(), planned.end());
}

bool UniqueMacs(const std::vector<std::string>& texts, std::vector<uint64_t>* pKeys, std::string* pError)
{
    // After a failure this still holds the keys read before the bad item, so it is a full list
    // only when true is returned.
    pKeys->clear();
    std::unordered_set<uint64_t> seen;
    for (const std::string& text : texts) {
        unsigned char mac[6];
        if (!ParseMacText(text, mac)) {
            *pError = "\"" + text + "\" is not a MAC address such as 02:4B:00:00:00:0A";
            return false;
        }
        if (!NotCameraMacReason(mac).empty()) {
            *pError = NotCameraMacReason(mac);
            return false;
        }
        // Packs the bytes first byte highest: 02:4B:00:00:00:0A becomes 0x024B0000000A. Different
        // spellings of one MAC give the same key, so the set below recognises them as repeats.
        uint64_t key = 0;
        for (unsigned char b : mac)
            key = (key << 8) | b;
        if (seen.insert(key).second)
            pKeys->push_back(key);
    }
    return true;
}

std::vector<AddressConflict> CheckPlanDuplicates(const std::vector<PlannedAddress>& planned,
                                                 const std::vector<uint32_t>& ownAddresses)
{
    std::vector<AddressConflict> conflicts;
    std::unordered_map<uint32_t, int> firstLine;
    for (const PlannedAddress& p : planned) {
        // Tested before duplicates and then skipped, so two lines giving the adapter's address
        // each report that and not each other.
        if (std::find(ownAddresses.begin(), ownAddresses.end(), p.address) != ownAddresses.end()) {
            conflicts.push_back({p.nLine, AddressText(p.address) + " is the adapter's own address"});
            continue;
        }
        auto inserted = firstLine.emplace(p.address, p.nLine);
        if (!inserted.second)
            conflicts.push_back({p.nLine, AddressText(p.address) + " is also given on line " +
                                              std::to_string(inserted.first->second) +
                                              "; two cameras cannot share an address"});
    }
    return conflicts;
}

std::vector<AddressConflict> CheckPlanHeld(const std::vector<PlannedAddress>& planned,
                                           const std::vector<HeldAddress>& held)
{
    std::unordered_set<uint64_t> inPlan;
    for (const PlannedAddress& p : planned)
        inPlan.insert(p.macKey);
    std::unordered_map<uint32_t, uint64_t> outsider;  // address -> a camera the plan does not name
    for (const HeldAddress& h : held) {
        // Cameras in the plan get an address from their own line, so what they hold now does not
        // block others. Two planned cameras may swap addresses without a conflict. If two unnamed
        // cameras share an address, the first in the held list is the one reported.
        if (inPlan.count(h.macKey) == 0)
            outsider.emplace(h.address, h.macKey);
    }
    std::vector<AddressConflict> conflicts;
    for (const PlannedAddress& p : planned) {
        auto it = outsider.find(p.address);
        if (it != outsider.end())
            conflicts.push_back({p.nLine, AddressText(p.address) + " is held by camera " + MacText(it->second) +
                                              ", which the plan does not name"});
    }
    return conflicts;
}

}  // namespace kestrova::cli
