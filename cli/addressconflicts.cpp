/*
 * Works out which other MACs hold each camera's address and words the result as one text cell per
 * camera. ListConflicts is the way in: it can first have ProbeAddresses ask the network about the
 * addresses CameraAddresses gathers, then hands the answers to FindAddressConflicts and turns each
 * result into text with ConflictText. The results stay parallel to the camera list, so entry i
 * belongs to camera i even when it is empty. An address of 0 means no address and is left out
 * throughout.
 */
#include "addressconflicts.h"

#include "addressplan.h"
#include "camerasession.h"
#include "networkchange.h"
#include "recordtexts.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

// The engine's names this file uses.
using kestrova::cli::CameraMacKey;
using kestrova::cli::ArpHolders;
using kestrova::cli::ArpProbeStatus;
using kestrova::cli::ARP_PROBE_DONE;
using kestrova::cli::ARP_PROBE_UNSUPPORTED;
using kestrova::cli::ARP_PROBE_LINK_FAILED;
using kestrova::cli::ARP_PROBE_STOPPED;
using kestrova::cli::ProbeAddresses;

std::vector<std::vector<uint64_t>> FindAddressConflicts(const std::vector<CameraRecord>& cameras,
                                                        const ArpHolders* pHolders)
{
    // Nearly every camera is alone at its address: the cameras' (address,
    // MAC) pairs, sorted, show in one pass the few addresses that more than
    // one MAC holds; only the cameras at those (or at an address the probe
    // heard answered) have their others gathered.
    std::vector<std::pair<uint32_t, uint64_t>> pairs;
    pairs.reserve(cameras.size());
    for (const CameraRecord& camera : cameras) {
        uint32_t address = AddressValue(camera.ip);
        if (address != 0)
            pairs.emplace_back(address, CameraMacKey(camera.mac));
    }
    // Pairs sort by address first, then MAC, so comparing neighbours is enough. MACs A, A, B at
    // one address differ only between the second A and B, and that step puts both into the set; a
    // camera listed twice with one MAC adds nothing.
    std::sort(pairs.begin(), pairs.end());
    std::map<uint32_t, std::set<uint64_t>> shared;
    for (size_t i = 1; i < pairs.size(); ++i) {
        if (pairs[i].first == pairs[i - 1].first && pairs[i].second != pairs[i - 1].second) {
            std::set<uint64_t>& macs = shared[pairs[i].first];
            macs.insert(pairs[i - 1].second);
            macs.insert(pairs[i].second);
        }
    }
    // Sized up front, so the early return and the skipped cameras below leave an empty list in the
    // right place.
    std::vector<std::vector<uint64_t>> conflicts(cameras.size());
    if (shared.empty() && (pHolders == nullptr || pHolders->empty()))
        return conflicts;
    for (size_t i = 0; i < cameras.size(); ++i) {
        uint32_t address = AddressValue(cameras[i].ip);
        if (address == 0)
            continue;
        auto sharedAt = shared.find(address);
        const std::vector<uint64_t>* pHeard = nullptr;
        if (pHolders != nullptr) {
            auto it = pHolders->find(address);
            if (it != pHolders->end())
                pHeard = &it->second;
        }
        if (sharedAt == shared.end() && pHeard == nullptr)
            continue;  // alone at its address, and no one else answered for it
        uint64_t self = CameraMacKey(cameras[i].mac);
        std::set<uint64_t> others;
        if (sharedAt != shared.end())
            others = sharedAt->second;
        if (pHeard != nullptr)
            others.insert(pHeard->begin(), pHeard->end());
        // The gathered set holds the camera's own MAC when the address is shared, and also when
        // the camera itself answered the probe. Without this it would be its own conflict.
        others.erase(self);
        conflicts[i].assign(others.begin(), others.end());
    }
    return conflicts;
}

std::vector<uint32_t> CameraAddresses(const std::vector<CameraRecord>& cameras)
{
    // The set drops repeats, so an address that several cameras share is probed once.
    std::set<uint32_t> addresses;
    for (const CameraRecord& camera : cameras) {
        uint32_t address = AddressValue(camera.ip);
        if (address != 0)
            addresses.insert(address);
    }
    return std::vector<uint32_t>(addresses.begin(), addresses.end());
}

std::string ConflictText(const std::vector<uint64_t>& others)
{
    std::string text;
    for (uint64_t key : others) {
        unsigned char mac[6];
        MacKeyBytes(key, mac);
        if (!text.empty())
            text += ' ';
        text += FormatMacColons(mac);
    }
    return text;
}

bool ListConflicts(CommandContext& context, const std::vector<CameraRecord>& cameras, bool bProbe,
                   std::vector<std::string>* pTexts, int* pCount)
{
    // Both early returns below come before pTexts and pCount are touched, so after false they
    // still hold what the caller put there.
    ArpHolders holders;
    bool bProbed = false;
    if (bProbe && !cameras.empty()) {
        ArpProbeStatus status = ProbeAddresses(*context.link, context.adapter.mac, CameraAddresses(cameras),
                                               context.env.arpProbe, [&context]() { return context.Stopped(); },
                                               &holders);
        if (status == ARP_PROBE_LINK_FAILED) {
            context.LinkFailed();
            return false;
        }
        if (status == ARP_PROBE_STOPPED)
            return false;
        if (status == ARP_PROBE_UNSUPPORTED)
            context.report.Warning(context.adapter.name +
                                   " cannot send ARP; only cameras sharing an address are shown as conflicts");
        bProbed = status == ARP_PROBE_DONE;
    }
    // Answers count only after a complete probe. Otherwise nullptr leaves the comparison to the
    // cameras' own addresses.
    std::vector<std::vector<uint64_t>> conflicts = FindAddressConflicts(cameras, bProbed ? &holders : nullptr);
    pTexts->clear();
    pTexts->reserve(conflicts.size());
    *pCount = 0;
    // Counts cameras, not addresses: two cameras sharing one address add 2.
    for (const std::vector<uint64_t>& others : conflicts) {
        pTexts->push_back(ConflictText(others));
        *pCount += others.empty() ? 0 : 1;
    }
    return true;
}
