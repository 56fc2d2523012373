// What the system's adapter list adds to the driver's adapters on Windows:
// MAC, link state and every IPv4 address, matched by the GUID the device
// name carries, from a list built here as GetAdaptersAddresses gives it.
#include "adapteraddresses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <list>
#include <string>

namespace {

// Builds the linked structure by hand: names, entries and addresses live in std::list members, and
// the raw pointers in the Windows structures point at those elements. A std::list does not move
// its elements as it grows, so the links stay valid while this object lives; a vector would leave
// them dangling. A copy of the object would still point into the original.
class CAdapterList {
public:
    IP_ADAPTER_ADDRESSES* Add(const char* pszGuid, IF_OPER_STATUS operStatus, const unsigned char* pMac)
    {
        m_guids.push_back(pszGuid);
        IP_ADAPTER_ADDRESSES entry;
        std::memset(&entry, 0, sizeof(entry));
        entry.AdapterName = &m_guids.back()[0];
        entry.OperStatus = operStatus;
        // A null pMac leaves PhysicalAddressLength at 0 from the memset, which is how an interface
        // without a MAC looks.
        if (pMac != nullptr) {
            entry.PhysicalAddressLength = 6;
            std::memcpy(entry.PhysicalAddress, pMac, 6);
        }
        entry.Luid.Value = m_entries.size() + 1;
        m_entries.push_back(entry);
        // The new entry ends the chain with its zeroed Next; only a second or later entry has a
        // predecessor to link to it.
        if (m_entries.size() > 1)
            std::prev(std::prev(m_entries.end()))->Next = &m_entries.back();
        return &m_entries.back();
    }
    // One unicast address, IPv4 (a.b.c.d, prefix) or, with nPrefix < 0, an IPv6 one.
    void AddAddress(IP_ADAPTER_ADDRESSES* pEntry, unsigned char a, unsigned char b, unsigned char c, unsigned char d,
                    int nPrefix)
    {
        IP_ADAPTER_UNICAST_ADDRESS unicast;
        std::memset(&unicast, 0, sizeof(unicast));
        if (nPrefix >= 0) {
            sockaddr_in address;
            std::memset(&address, 0, sizeof(address));
            address.sin_family = AF_INET;
            const unsigned char bytes[4] = {a, b, c, d};
            std::memcpy(&address.sin_addr, bytes, 4);
            // Stored first and pointed at afterwards: lpSockaddr needs the list's element, since
            // the local one ends with this block.
            m_inet.push_back(address);
            unicast.Address.lpSockaddr = reinterpret_cast<sockaddr*>(&m_inet.back());
            unicast.Address.iSockaddrLength = sizeof(sockaddr_in);
            // Passed on as given, which lets a test hand in a prefix such as 40 that no IPv4
            // address can have.
            unicast.OnLinkPrefixLength = static_cast<UINT8>(nPrefix);
        } else {
            sockaddr_in6 address;
            std::memset(&address, 0, sizeof(address));
            address.sin6_family = AF_INET6;
            m_inet6.push_back(address);
            unicast.Address.lpSockaddr = reinterpret_cast<sockaddr*>(&m_inet6.back());
            unicast.Address.iSockaddrLength = sizeof(sockaddr_in6);
            unicast.OnLinkPrefixLength = 64;
        }
        m_unicast.push_back(unicast);
        // Walks the links by their address, so the first unicast entry lands in
        // FirstUnicastAddress and later ones in the last Next without a special case. The order is
        // that of the calls.
        IP_ADAPTER_UNICAST_ADDRESS** ppLast = &pEntry->FirstUnicastAddress;
        while (*ppLast != nullptr)
            ppLast = &(*ppLast)->Next;
        *ppLast = &m_unicast.back();
    }
    const IP_ADAPTER_ADDRESSES* Head() const { return m_entries.empty() ? nullptr : &m_entries.front(); }

private:
    std::list<std::string> m_guids;
    std::list<IP_ADAPTER_ADDRESSES> m_entries;
    std::list<IP_ADAPTER_UNICAST_ADDRESS> m_unicast;
    std::list<sockaddr_in> m_inet;
    std::list<sockaddr_in6> m_inet6;
};

AdapterInfo Adapter(const char* pszDevice)
{
    AdapterInfo adapter;
    adapter.name = pszDevice;
    adapter.device = pszDevice;
    return adapter;
}

std::string Text(const AdapterAddress& address)
{
    char sz[64];
    std::snprintf(sz, sizeof(sz), "%d.%d.%d.%d/%d.%d.%d.%d", address.address[0], address.address[1],
                  address.address[2], address.address[3], address.mask[0], address.mask[1], address.mask[2],
                  address.mask[3]);
    return sz;
}

// The administrative status decides first: ADMIN_DOWN gives LINK_DOWN even when the interface
// reports Up. Otherwise the operational status counts: Up is a link, Down, LowerLayerDown and
// NotPresent are no carrier, and Testing and Unknown stay unknown. ADMIN_UNKNOWN does not hold a
// link down.
TEST(SystemDetails, StateOfTheInterfacesStatus)
{
    EXPECT_EQ(LinkStateOfStatus(ADMIN_UP, IfOperStatusUp), LINK_UP);
    EXPECT_EQ(LinkStateOfStatus(ADMIN_UNKNOWN, IfOperStatusUp), LINK_UP);
    EXPECT_EQ(LinkStateOfStatus(ADMIN_DOWN, IfOperStatusUp), LINK_DOWN);
    EXPECT_EQ(LinkStateOfStatus(ADMIN_DOWN, IfOperStatusDown), LINK_DOWN);
    EXPECT_EQ(LinkStateOfStatus(ADMIN_UP, IfOperStatusDown), LINK_NO_CARRIER);
    EXPECT_EQ(LinkStateOfStatus(ADMIN_UP, IfOperStatusLowerLayerDown), LINK_NO_CARRIER);
    EXPECT_EQ(LinkStateOfStatus(ADMIN_UNKNOWN, IfOperStatusNotPresent), LINK_NO_CARRIER);
    EXPECT_EQ(LinkStateOfStatus(ADMIN_UP, IfOperStatusTesting), LINK_UNKNOWN);
    EXPECT_EQ(LinkStateOfStatus(ADMIN_UP, IfOperStatusUnknown), LINK_UNKNOWN);
}

TEST(SystemDetails, EveryIpv4AddressAndTheStateByGuid)
{
    const unsigned char macA[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0a};
    const unsigned char macB[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0b};
    CAdapterList list;
    IP_ADAPTER_ADDRESSES* pOther = list.Add("{99999999-0000-0000-0000-000000000000}", IfOperStatusUp, macB);
    list.AddAddress(pOther, 10, 1, 1, 1, 24);
    // Lower case here and upper case in the device name, with 0002 the other way round: the match
    // must ignore case in both directions.
    IP_ADAPTER_ADDRESSES* pFirst = list.Add("{aaaa0001-0000-0000-0000-000000000000}", IfOperStatusUp, macA);
    list.AddAddress(pFirst, 0, 0, 0, 0, -1);  // IPv6 is passed over
    list.AddAddress(pFirst, 10, 9, 0, 1, 24);
    list.AddAddress(pFirst, 192, 168, 50, 7, 16);
    list.AddAddress(pFirst, 172, 16, 0, 9, 40);  // a prefix beyond 32 is 32
    IP_ADAPTER_ADDRESSES* pDown = list.Add("{AAAA0002-0000-0000-0000-000000000000}", IfOperStatusDown, nullptr);
    list.Add("{AAAA0003-0000-0000-0000-000000000000}", IfOperStatusDown, macB);

    std::vector<AdapterInfo> adapters = {Adapter("\\Device\\NPF_{AAAA0001-0000-0000-0000-000000000000}"),
                                         Adapter("\\Device\\NPF_{aaaa0002-0000-0000-0000-000000000000}"),
                                         Adapter("\\Device\\NPF_{AAAA0003-0000-0000-0000-000000000000}"),
                                         Adapter("\\Device\\NPF_{BBBB0004-0000-0000-0000-000000000000}"),
                                         Adapter("no guid")};
    int nAsked = 0;
    ApplyAdapterAddresses(list.Head(),
                          [&](const IP_ADAPTER_ADDRESSES& entry) {
                              ++nAsked;
                              // Compares addresses, so the query has to be handed the list's own
                              // entry and not a copy of it.
                              return &entry == pDown ? ADMIN_DOWN : ADMIN_UP;
                          },
                          &adapters);
    // Four entries are in the list and five adapters are asked about, but only 0001, 0002 and 0003
    // are in both.
    EXPECT_EQ(nAsked, 3);  // once per matched adapter
    EXPECT_TRUE(adapters[0].hasMac);
    EXPECT_EQ(std::memcmp(adapters[0].mac, macA, 6), 0);
    EXPECT_EQ(adapters[0].state, LINK_UP);
    ASSERT_EQ(adapters[0].addresses.size(), 3u);
    EXPECT_EQ(Text(adapters[0].addresses[0]), "10.9.0.1/255.255.255.0");
    EXPECT_EQ(Text(adapters[0].addresses[1]), "192.168.50.7/255.255.0.0");
    EXPECT_EQ(Text(adapters[0].addresses[2]), "172.16.0.9/255.255.255.255");
    EXPECT_FALSE(adapters[1].hasMac);
    EXPECT_EQ(adapters[1].state, LINK_DOWN);
    EXPECT_TRUE(adapters[1].addresses.empty());
    EXPECT_EQ(adapters[2].state, LINK_NO_CARRIER);
    // A GUID the list lacks and a name without a GUID both keep the values a new AdapterInfo
    // starts with.
    for (size_t i = 3; i < adapters.size(); ++i) {
        EXPECT_EQ(adapters[i].state, LINK_UNKNOWN) << adapters[i].device;
        EXPECT_FALSE(adapters[i].hasMac);
        EXPECT_TRUE(adapters[i].addresses.empty());
    }
    // Without a way to ask the administrative status, down is taken for no carrier.
    std::vector<AdapterInfo> again = {Adapter("\\Device\\NPF_{AAAA0002-0000-0000-0000-000000000000}")};
    // An empty query object stands for that missing way to ask. The same entry gave LINK_DOWN
    // above, where the callback answered ADMIN_DOWN.
    ApplyAdapterAddresses(list.Head(), AdminStatusQuery(), &again);
    EXPECT_EQ(again[0].state, LINK_NO_CARRIER);
}

}  // namespace
