#include "addressconflicts.h"

#include "addressplan.h"
#include "camerasession.h"
#include "networkchange.h"
#include "recordtexts.h"
#include "safetext.h"

#include <algorithm>
#include <set>
#include <unordered_map>

// The engine's names this file uses.
using kestrova::cli::CameraMacKey;

std::vector<std::vector<uint64_t>> FindAddressConflicts(const std::vector<CameraRecord>& cameras,
                                                        const ArpHolders* pHolders)
{
    std::unordered_map<uint32_t, std::set<uint64_t>> byAddress;
    for (const CameraRecord& camera : cameras)
        byAddress[AddressValue(camera.ip)].insert(CameraMacKey(camera.mac));
    std::vector<std::vector<uint64_t>> conflicts(cameras.size());
    for (size_t i = 0; i < cameras.size(); ++i) {
        uint32_t address = AddressValue(cameras[i].ip);
        if (address == 0)
            continue;
        uint64_t self = CameraMacKey(cameras[i].mac);
        std::set<uint64_t> others = byAddress[address];
        if (pHolders != nullptr) {
            auto it = pHolders->find(address);
            if (it != pHolders->end())
                others.insert(it->second.begin(), it->second.end());
        }
        others.erase(self);
        conflicts[i].assign(others.begin(), others.end());
    }
    return conflicts;
}

std::vector<uint32_t> CameraAddresses(const std::vector<CameraRecord>& cameras)
{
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
            context.err << "warning: " << SafeText(context.adapter.name) << " cannot send ARP; only cameras sharing an "
                        << "address are shown as conflicts\n";
        bProbed = status == ARP_PROBE_DONE;
    }
    std::vector<std::vector<uint64_t>> conflicts = FindAddressConflicts(cameras, bProbed ? &holders : nullptr);
    pTexts->clear();
    *pCount = 0;
    for (const std::vector<uint64_t>& others : conflicts) {
        pTexts->push_back(ConflictText(others));
        *pCount += others.empty() ? 0 : 1;
    }
    return true;
}
