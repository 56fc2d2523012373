// The adapters as the command line sees them: link state and every IPv4
// address from the system's interface list, the texts `adapters` prints in
// each format, and the subnet check over all of an adapter's addresses.
#include "adapterinfo.h"
#include "interfacelist.h"
#include "recordoutput.h"

#include "fakesegment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <cstring>
#include <list>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sstream>

namespace {

// An interface list as getifaddrs gives it, built by hand: each entry's
// addresses live as long as the list.
class CInterfaceList {
public:
    // Makes the link-layer entry of an interface, with no netmask. A length of 0 stands for an
    // interface without a hardware address; sll_addr has room for 8 bytes, so nMacLength must not
    // exceed that.
    void AddLink(const char* pszName, unsigned int flags, const unsigned char* pMac, int nMacLength = 6)
    {
        sockaddr_ll link;
        std::memset(&link, 0, sizeof(link));
        link.sll_family = AF_PACKET;
        link.sll_halen = static_cast<unsigned char>(nMacLength);
        std::memcpy(link.sll_addr, pMac, static_cast<size_t>(nMacLength));
        m_links.push_back(link);
        Add(pszName, flags, reinterpret_cast<sockaddr*>(&m_links.back()), nullptr);
    }
    // Address and mask are two neighbours in one list, and pAddress stays valid when the mask is
    // added. The flags are up and running whatever the interface's link entry says, so a state
    // read from the wrong entry would show.
    void AddIpv4(const char* pszName, const char* pszAddress, const char* pszMask)
    {
        m_addresses.push_back(Inet(pszAddress));
        sockaddr* pAddress = reinterpret_cast<sockaddr*>(&m_addresses.back());
        m_addresses.push_back(Inet(pszMask));
        Add(pszName, IFF_UP | IFF_RUNNING, pAddress, reinterpret_cast<sockaddr*>(&m_addresses.back()));
    }
    // Chains the entries only when asked, so call it after the last Add. The list stays the owner,
    // and an empty one gives null, as for a system without interfaces.
    const ifaddrs* Head()
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            auto next = std::next(it);
            it->ifa_next = next == m_entries.end() ? nullptr : &*next;
        }
        return m_entries.empty() ? nullptr : &m_entries.front();
    }

private:
    static sockaddr_in Inet(const char* pszText)
    {
        sockaddr_in address;
        std::memset(&address, 0, sizeof(address));
        address.sin_family = AF_INET;
        // inet_pton stores network byte order, which is how getifaddrs delivers addresses.
        inet_pton(AF_INET, pszText, &address.sin_addr);
        return address;
    }
    void Add(const char* pszName, unsigned int flags, sockaddr* pAddress, sockaddr* pMask)
    {
        m_names.push_back(pszName);
        ifaddrs entry;
        std::memset(&entry, 0, sizeof(entry));
        // ifa_name is a plain char*, so it needs a pointer to the string's own writable
        // characters.
        entry.ifa_name = &m_names.back()[0];
        entry.ifa_flags = flags;
        entry.ifa_addr = pAddress;
        entry.ifa_netmask = pMask;
        m_entries.push_back(entry);
    }
    // The entries point into the other three lists. std::list does not move its elements as it
    // grows; a vector would, and would leave those pointers dangling.
    std::list<std::string> m_names;
    std::list<sockaddr_ll> m_links;
    std::list<sockaddr_in> m_addresses;
    std::list<ifaddrs> m_entries;
};

// The addresses differ in the last byte only, so a comparison tells which entry an adapter's
// address came from.
const unsigned char MAC_A[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0a};
const unsigned char MAC_B[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0b};
const unsigned char MAC_C[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0c};

TEST(AdapterList, StateOfTheInterfaceFlags)
{
    EXPECT_EQ(LinkStateOfFlags(0), LINK_DOWN);
    EXPECT_EQ(LinkStateOfFlags(IFF_RUNNING), LINK_DOWN);  // switched off wins
    EXPECT_EQ(LinkStateOfFlags(IFF_UP), LINK_NO_CARRIER);
    // A flag that says nothing about the link, here IFF_BROADCAST, must not change the state.
    EXPECT_EQ(LinkStateOfFlags(IFF_UP | IFF_RUNNING | IFF_BROADCAST), LINK_UP);
    EXPECT_STREQ(LinkStateText(LINK_UP), "up");
    EXPECT_STREQ(LinkStateText(LINK_NO_CARRIER), "no carrier");
    EXPECT_STREQ(LinkStateText(LINK_DOWN), "down");
    EXPECT_STREQ(LinkStateText(LINK_UNKNOWN), "unknown");
}

TEST(AdapterList, EveryAddressOfEachEthernetInterfaceWithItsState)
{
    // Six link entries make three adapters: lo goes for its loopback flag, tun0 for its empty
    // hardware address, and the second eth0 because that name is already there.
    CInterfaceList list;
    const unsigned char loopback[6] = {0, 0, 0, 0, 0, 0};
    list.AddLink("lo", IFF_UP | IFF_RUNNING | IFF_LOOPBACK, loopback);
    list.AddLink("eth0", IFF_UP | IFF_RUNNING, MAC_A);
    list.AddLink("eth1", 0, MAC_B);
    list.AddLink("tun0", IFF_UP | IFF_RUNNING, MAC_C, 0);  // no Ethernet address
    list.AddLink("eth2", IFF_UP, MAC_C);
    list.AddLink("eth0", IFF_UP | IFF_RUNNING, MAC_B);  // listed once
    list.AddIpv4("lo", "127.0.0.1", "255.0.0.0");
    list.AddIpv4("eth0", "10.9.0.1", "255.255.255.0");
    list.AddIpv4("tun0", "10.8.0.1", "255.255.255.255");
    // The second address of eth0 comes after one of another interface, so addresses have to be
    // matched by name and not by position.
    list.AddIpv4("eth0", "192.168.50.7", "255.255.0.0");
    list.AddIpv4("eth2", "172.16.0.9", "255.240.0.0");
    std::vector<AdapterInfo> adapters = AdaptersOfInterfaces(list.Head());
    // Adapters keep the order of their link entries. The addresses of lo and tun0 must not bring
    // those two back.
    ASSERT_EQ(adapters.size(), 3u);
    EXPECT_EQ(adapters[0].name, "eth0");
    EXPECT_EQ(adapters[0].device, "eth0");
    // The first eth0 entry counts: the later one, with MAC_B, must not overwrite its address.
    EXPECT_EQ(std::memcmp(adapters[0].mac, MAC_A, 6), 0);
    EXPECT_EQ(adapters[0].state, LINK_UP);
    EXPECT_EQ(AdapterAddressesText(adapters[0]), "10.9.0.1/24 192.168.50.7/16");
    EXPECT_EQ(adapters[1].name, "eth1");
    EXPECT_EQ(adapters[1].state, LINK_DOWN);
    EXPECT_TRUE(adapters[1].addresses.empty());
    EXPECT_EQ(adapters[2].name, "eth2");
    // The address entry of eth2 says running but its link entry does not, and the link entry
    // decides.
    EXPECT_EQ(adapters[2].state, LINK_NO_CARRIER);
    EXPECT_EQ(AdapterAddressesText(adapters[2]), "172.16.0.9/12");
    EXPECT_TRUE(AdaptersOfInterfaces(nullptr).empty());
}

// Both parts are kept as four bytes in network order, unlike the number that Value returns.
AdapterAddress Address(const char* pszAddress, const char* pszMask)
{
    AdapterAddress address;
    inet_pton(AF_INET, pszAddress, address.address);
    inet_pton(AF_INET, pszMask, address.mask);
    return address;
}

uint32_t Value(const char* pszAddress)
{
    in_addr address;
    inet_pton(AF_INET, pszAddress, &address);
    return ntohl(address.s_addr);
}

TEST(AdapterList, AddressTexts)
{
    EXPECT_EQ(AdapterAddressText(Address("10.9.0.1", "255.255.255.0")), "10.9.0.1/24");
    EXPECT_EQ(AdapterAddressText(Address("10.9.0.1", "255.255.255.255")), "10.9.0.1/32");
    EXPECT_EQ(AdapterAddressText(Address("10.9.0.1", "0.0.0.0")), "10.9.0.1/0");
    // The ones in this mask are not in one run, so no prefix length describes it and the mask is
    // written out.
    EXPECT_EQ(AdapterAddressText(Address("10.9.0.1", "255.0.255.0")), "10.9.0.1/255.0.255.0");
}

struct SubnetCase {
    const char* pszFirst;
    const char* pszLast;
    bool bInside;
};

class AdapterSubnets : public ::testing::TestWithParam<SubnetCase> {};

// An adapter with two addresses: a range inside either subnet is inside,
// one that leaves both (or straddles them) is not.
TEST_P(AdapterSubnets, RangeInsideAnyAddressSubnet)
{
    AdapterInfo adapter;
    adapter.addresses.push_back(Address("192.168.1.5", "255.255.255.0"));
    adapter.addresses.push_back(Address("10.9.0.1", "255.255.0.0"));
    const SubnetCase& c = GetParam();
    EXPECT_EQ(RangeInAdapterSubnet(adapter, Value(c.pszFirst), Value(c.pszLast)), c.bInside)
        << c.pszFirst << "-" << c.pszLast;
    std::vector<uint32_t> values = AdapterAddressValues(adapter);
    ASSERT_EQ(values.size(), 2u);
    // The values come in the order of the addresses and in host order, as Value gives them.
    EXPECT_EQ(values[1], Value("10.9.0.1"));
}

// The second range fits only because the mask is 255.255.0.0. The third starts in the first subnet
// and ends past it. In the fourth each end lies in a subnet, but not in the same one, which is not
// enough. The fifth differs in the second byte and is outside both.
INSTANTIATE_TEST_SUITE_P(Subnets, AdapterSubnets,
                         ::testing::Values(SubnetCase{"192.168.1.10", "192.168.1.20", true},
                                           SubnetCase{"10.9.200.10", "10.9.255.254", true},
                                           SubnetCase{"192.168.1.250", "192.168.2.4", false},
                                           SubnetCase{"192.168.1.10", "10.9.0.20", false},
                                           SubnetCase{"10.10.0.10", "10.10.0.20", false}));

TEST(AdapterList, NoAddressNoSubnet)
{
    // Without addresses there is no subnet to be inside, so the check says no, and the address
    // text is empty.
    AdapterInfo adapter;
    EXPECT_FALSE(RangeInAdapterSubnet(adapter, Value("10.0.0.1"), Value("10.0.0.2")));
    EXPECT_EQ(AdapterAddressesText(adapter), "");
}

// One adapter with two addresses, one with neither MAC nor address, and one without a carrier, so
// each format has to show a list, empty cells and a state of two words.
std::vector<AdapterInfo> ThreeAdapters()
{
    std::vector<AdapterInfo> adapters(3);
    adapters[0].name = "eth0";
    std::memcpy(adapters[0].mac, MAC_A, 6);
    adapters[0].hasMac = true;
    adapters[0].state = LINK_UP;
    adapters[0].addresses.push_back(Address("10.9.0.1", "255.255.255.0"));
    adapters[0].addresses.push_back(Address("10.9.1.1", "255.255.255.0"));
    // The quotes and the comma make CSV and JSON escape the name; the table prints it as it is.
    adapters[1].name = "Ethernet \"2\", =spare";
    adapters[1].state = LINK_DOWN;
    adapters[2].name = "wlan0";
    std::memcpy(adapters[2].mac, MAC_C, 6);
    adapters[2].hasMac = true;
    adapters[2].state = LINK_NO_CARRIER;
    adapters[2].addresses.push_back(Address("192.168.7.2", "255.255.0.0"));
    return adapters;
}

std::string Printed(const std::vector<AdapterInfo>& adapters, OutputFormat format, bool bHeader = true)
{
    std::ostringstream out;
    PrintTable(out, AdapterTable(adapters, bHeader), format);
    return out.str();
}

TEST(AdapterList, TableAndCsvCarryStateAndEveryAddress)
{
    std::vector<AdapterInfo> adapters = ThreeAdapters();
    // Each column is as wide as its widest cell plus two spaces: "no carrier" makes the state
    // column 12 wide. The row without an address therefore ends in the 8 spaces that pad "down".
    EXPECT_EQ(Printed(adapters, FORMAT_TABLE),
              "index  name                  mac                state       ipv4\n"
              "0      eth0                  02:00:00:00:00:0A  up          10.9.0.1/24 10.9.1.1/24\n"
              "1      Ethernet \"2\", =spare                     down        \n"
              "2      wlan0                 02:00:00:00:00:0C  no carrier  192.168.7.2/16\n");
    // The name is put in quotes with its own quotes doubled. The missing MAC leaves two commas
    // together, and the missing address leaves a comma at the end of the line.
    EXPECT_EQ(Printed(adapters, FORMAT_CSV),
              "index,name,mac,state,ipv4\n"
              "0,eth0,02:00:00:00:00:0A,up,10.9.0.1/24 10.9.1.1/24\n"
              "1,\"Ethernet \"\"2\"\", =spare\",,down,\n"
              "2,wlan0,02:00:00:00:00:0C,no carrier,192.168.7.2/16\n");
    // Without the header, the first characters are already the first adapter's row.
    EXPECT_EQ(Printed(adapters, FORMAT_CSV, false).substr(0, 7), "0,eth0,");
}

TEST(AdapterList, JsonHasTheStateAsTextAndTheAddressesAsAnArray)
{
    std::vector<AdapterInfo> adapters = ThreeAdapters();
    nlohmann::json array = nlohmann::json::parse(Printed(adapters, FORMAT_JSON));
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array[0]["index"], 0);
    EXPECT_EQ(array[0]["state"], "up");
    // One element for each address, where the table and CSV join them with a space.
    EXPECT_EQ(array[0]["ipv4"], nlohmann::json::array({"10.9.0.1/24", "10.9.1.1/24"}));
    EXPECT_EQ(array[1]["name"], "Ethernet \"2\", =spare");
    // A missing MAC is an empty text and missing addresses are an empty array, so a reader finds
    // the same keys and types for an adapter without them.
    EXPECT_EQ(array[1]["mac"], "");
    EXPECT_EQ(array[1]["state"], "down");
    EXPECT_EQ(array[1]["ipv4"], nlohmann::json::array());
    EXPECT_EQ(array[2]["state"], "no carrier");
    std::istringstream lines(Printed(adapters, FORMAT_JSONL));
    std::string line;
    for (size_t i = 0; std::getline(lines, line); ++i) {
        // Stops at a surplus line before array[i] would go past the end.
        ASSERT_LT(i, array.size());
        // Each line is a complete JSON document of its own and equals the object at the same place
        // in the array.
        EXPECT_EQ(nlohmann::json::parse(line), array[i]);
    }
}

}  // namespace
