/*
 * Builds adapters from a getifaddrs list in two passes joined by interface name: link-layer
 * entries create the adapters, then IPv4 entries attach their addresses. The passes cannot be
 * swapped or merged freely, since an address whose interface has no adapter yet is dropped. Names
 * and bytes are copied out, so the caller may free the list once the result is returned.
 */
#include "interfacelist.h"

#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

namespace {

// The pointer goes into the vector itself, so it holds only until the next push_back.
AdapterInfo* FindByName(std::vector<AdapterInfo>& adapters, const char* pszName)
{
    for (AdapterInfo& adapter : adapters) {
        if (adapter.name == pszName)
            return &adapter;
    }
    return nullptr;
}

}  // namespace

LinkState LinkStateOfFlags(unsigned int flags)
{
    if ((flags & IFF_UP) == 0)
        return LINK_DOWN;
    return (flags & IFF_RUNNING) != 0 ? LINK_UP : LINK_NO_CARRIER;
}

std::vector<AdapterInfo> AdaptersOfInterfaces(const ifaddrs* pList)
{
    std::vector<AdapterInfo> adapters;
    // Ethernet interfaces first (their link-layer entries), then their IPv4 addresses.
    for (const ifaddrs* p = pList; p != nullptr; p = p->ifa_next) {
        if (p->ifa_name == nullptr || p->ifa_addr == nullptr || (p->ifa_flags & IFF_LOOPBACK) != 0 ||
            p->ifa_addr->sa_family != AF_PACKET)
            continue;
        const sockaddr_ll* pLink = reinterpret_cast<const sockaddr_ll*>(p->ifa_addr);
        // The length test keeps the six-byte copy below within the address; for a repeated name
        // the first entry stands.
        if (pLink->sll_halen != 6 || FindByName(adapters, p->ifa_name) != nullptr)
            continue;
        AdapterInfo adapter;
        adapter.name = p->ifa_name;
        adapter.device = p->ifa_name;
        std::memcpy(adapter.mac, pLink->sll_addr, 6);
        adapter.hasMac = true;
        adapter.state = LinkStateOfFlags(p->ifa_flags);
        adapters.push_back(adapter);
    }
    for (const ifaddrs* p = pList; p != nullptr; p = p->ifa_next) {
        if (p->ifa_name == nullptr || p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET)
            continue;
        AdapterInfo* pAdapter = FindByName(adapters, p->ifa_name);
        if (pAdapter == nullptr)
            continue;
        AdapterAddress address;
        std::memcpy(address.address, &reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr, 4);
        if (p->ifa_netmask != nullptr)
            std::memcpy(address.mask, &reinterpret_cast<const sockaddr_in*>(p->ifa_netmask)->sin_addr, 4);
        pAdapter->addresses.push_back(address);
    }
    return adapters;
}
