/*
 * Asks over ARP who holds a set of addresses and collects the MACs that answer, per address and in
 * ascending order. ProbeAddresses installs an ARP handler, sends a probe for every address in each
 * round, and waits in ReceiveUntil between rounds while the handler fills the caller's holders.
 * OtherHolders and MacKeysText then pick out and word the answers.
 */
#include "arpprobe.h"

#include "addressplan.h"
#include "arpframes.h"
#include "camerasession.h"
#include "recordtexts.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unordered_set>

namespace kestrova::cli {

namespace {

// Receives until the deadline: the protocol's frames that arrive meanwhile
// are stale for the probing command, which has already found its cameras.
bool ReceiveUntil(ILink& link, const ClockSource& clock, Clock::time_point deadline,
                  const std::function<bool()>& stopped)
{
    const FrameHandler ignore = [](int, const unsigned char*) {};
    for (;;) {
        // A stop returns true just as the deadline does; false is kept for a failed link. The
        // caller must therefore ask again whether it was stopped.
        if (stopped && stopped())
            return true;
        auto now = NowBy(clock);
        if (now >= deadline)
            return true;
        int nLeftMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        // The cast cuts fractions off, so 0.4 ms left would become a wait of 0; it is raised to 1.
        if (!link.Receive(nLeftMs < 1 ? 1 : nLeftMs, ignore))
            return false;
    }
}

}  // namespace

ArpProbeStatus ProbeAddresses(ILink& link, const unsigned char ownMac[6], const std::vector<uint32_t>& addresses,
                              const ArpProbeSettings& settings, const std::function<bool()>& stopped,
                              ArpHolders* pHolders)
{
    // Cleared before anything can fail. A stop or link failure later may leave answers from part
    // of the probe in it.
    pHolders->clear();
    if (addresses.empty())
        return ARP_PROBE_DONE;
    std::unordered_set<uint32_t> wanted(addresses.begin(), addresses.end());
    unsigned char own[6];
    std::memcpy(own, ownMac, 6);
    const FrameHandler onArp = [&](int nLength, const unsigned char* pFrame) {
        ArpMessage message;
        if (!ParseArp(nLength, pFrame, &message) || std::memcmp(message.senderMac, own, 6) == 0)
            return;
        // A sender address of 0 claims nothing: it is how another device's own ARP probe looks.
        if (message.senderIp == 0 || wanted.count(message.senderIp) == 0)
            return;
        std::vector<uint64_t>& macs = (*pHolders)[message.senderIp];
        uint64_t key = CameraMacKey(message.senderMac);
        // Keeps the list sorted and free of repeats, so a device answering in each round is listed
        // once.
        auto it = std::lower_bound(macs.begin(), macs.end(), key);
        if (it == macs.end() || *it != key)
            macs.insert(it, key);
    };
    if (!link.SetArpHandler(onArp))
        return ARP_PROBE_UNSUPPORTED;
    // The handler refers to this function's locals, so it must be gone before they are. Declared
    // after them, this is destroyed first, on every return path below.
    struct Restore {
        ILink& link;
        ~Restore() { link.SetArpHandler(FrameHandler()); }
    } restore{link};

    int nTries = settings.nTries < 1 ? 1 : settings.nTries;
    for (int nTry = 0; nTry < nTries; ++nTry) {
        for (uint32_t address : addresses) {
            if (stopped && stopped())
                return ARP_PROBE_STOPPED;
            std::vector<unsigned char> frame = BuildArpProbe(own, address);
            if (!link.Send(frame.data(), static_cast<int>(frame.size())))
                return ARP_PROBE_LINK_FAILED;
        }
        // With three tries the waits are nGapMs, nGapMs, then nLastWaitMs for late answers.
        int nWaitMs = nTry + 1 < nTries ? settings.nGapMs : settings.nLastWaitMs;
        if (!ReceiveUntil(link, settings.now,
                          NowBy(settings.now) + std::chrono::milliseconds(nWaitMs), stopped))
            return ARP_PROBE_LINK_FAILED;
        if (stopped && stopped())
            return ARP_PROBE_STOPPED;
    }
    return ARP_PROBE_DONE;
}

std::vector<uint64_t> OtherHolders(const ArpHolders& holders, uint32_t address, uint64_t selfKey)
{
    std::vector<uint64_t> others;
    auto it = holders.find(address);
    if (it == holders.end())
        return others;
    // Keeps the stored ascending order; only the camera's own key is left out.
    for (uint64_t key : it->second) {
        if (key != selfKey)
            others.push_back(key);
    }
    return others;
}

std::string MacKeysText(const std::vector<uint64_t>& keys)
{
    std::string text;
    for (uint64_t key : keys) {
        unsigned char mac[6];
        MacKeyBytes(key, mac);
        if (!text.empty())
            text += ", ";
        text += FormatMacColons(mac);
    }
    return text;
}

}  // namespace kestrova::cli
