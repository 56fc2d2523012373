// Who holds an address: address resolution probes for many addresses at
// once over the command's link, sent a few times, every answer collected.
// An address that answers is held by the MAC that answered, whatever the
// camera list says; an address nobody answers for may be given out.
#pragma once

#include "link.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kestrova::cli {

struct ArpProbeSettings {
    int nTries = 3;         // probes per address
    int nGapMs = 150;       // between rounds of probes
    int nLastWaitMs = 400;  // after the last round, for late answers
    // The clock the waits are measured by; empty: the steady clock.
    std::function<std::chrono::steady_clock::time_point()> now;
};

// Per address that answered: the MACs (as MAC keys, ascending) that did.
typedef std::map<uint32_t, std::vector<uint64_t>> ArpHolders;

enum ArpProbeStatus {
    ARP_PROBE_DONE,
    ARP_PROBE_UNSUPPORTED,  // the link cannot carry address resolution frames
    ARP_PROBE_LINK_FAILED,  // a send or receive failed: link.LastError() says why
    ARP_PROBE_STOPPED,      // the stop request came first; what answered so far is kept
};

// Probes every address with the adapter's MAC as sender and 0.0.0.0 as
// sender address: all addresses in each round, then the next round. Any
// address resolution frame whose sender address is one of them, from a MAC
// other than the adapter's, names a holder. The link's address resolution
// handler is restored to none before returning.
ArpProbeStatus ProbeAddresses(ILink& link, const unsigned char ownMac[6], const std::vector<uint32_t>& addresses,
                              const ArpProbeSettings& settings, const std::function<bool()>& stopped,
                              ArpHolders* pHolders);

// The holders of one address other than the MAC that may hold it itself
// (the camera that is to get it); empty when there is none.
std::vector<uint64_t> OtherHolders(const ArpHolders& holders, uint32_t address, uint64_t selfKey);
// "02:4B:00:00:00:0A, 02:4B:00:00:00:0B"
std::string MacKeysText(const std::vector<uint64_t>& keys);

}  // namespace kestrova::cli
