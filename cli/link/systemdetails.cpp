/*
 * Completes adapters that already have a device name with what the IP helper reports.
 * AddSystemDetails fetches the system's list into a local buffer; ApplyAdapterAddresses matches
 * entries to adapters by GUID, asks for the administrative status of each match and lets
 * LinkStateOfStatus merge it with the operational one. No failure is reported: without the
 * function or the list, the adapters stay as they came in.
 */
#include "adapteraddresses.h"
#include "systemdetails.h"
#include "systemdll.h"

#include <cstdint>
#include <cstring>

namespace {

// The IP helper is not among the DLLs Windows always takes from System32, so
// it is loaded from there at run time rather than imported.
typedef ULONG(WINAPI* GET_ADAPTERS_ADDRESSES)(ULONG nFamily, ULONG nFlags, PVOID pReserved,
                                              PIP_ADAPTER_ADDRESSES pAddresses, PULONG pnSize);
typedef DWORD(WINAPI* GET_IF_ENTRY2)(PMIB_IF_ROW2 pRow);

// The adapter's GUID as the device name carries it ("\Device\NPF_{GUID}").
std::string GuidOf(const std::string& device)
{
    size_t nOpen = device.find('{');
    // The search starts at the opening brace, so a closing one before it is not taken.
    size_t nClose = device.find('}', nOpen == std::string::npos ? 0 : nOpen);
    if (nOpen == std::string::npos || nClose == std::string::npos)
        return std::string();
    // Both braces are kept, as the list's names have them: in "\Device\NPF_{AB}" they stand at 12
    // and 15, giving the four characters "{AB}".
    return device.substr(nOpen, nClose - nOpen + 1);
}

// The interface's row tells whether it is switched on; the adapter list
// itself does not.
AdminStatus SystemAdminStatus(const IP_ADAPTER_ADDRESSES& entry)
{
    // Looked up on the first call only; a null result is kept too.
    static const GET_IF_ENTRY2 pfnGetIfEntry2 = LoadSystemFunction<GET_IF_ENTRY2>("iphlpapi.dll", "GetIfEntry2");
    if (pfnGetIfEntry2 == nullptr)
        return ADMIN_UNKNOWN;
    MIB_IF_ROW2 row;
    std::memset(&row, 0, sizeof(row));
    // The LUID selects the row; the other fields go in as zero.
    row.InterfaceLuid = entry.Luid;
    if (pfnGetIfEntry2(&row) != NO_ERROR)
        return ADMIN_UNKNOWN;
    return row.AdminStatus == NET_IF_ADMIN_STATUS_UP ? ADMIN_UP : ADMIN_DOWN;
}

}  // namespace

LinkState LinkStateOfStatus(AdminStatus admin, IF_OPER_STATUS operStatus)
{
    // Tested first, so that switched off wins over whatever the operational status says.
    if (admin == ADMIN_DOWN)
        return LINK_DOWN;
    switch (operStatus) {
    case IfOperStatusUp: return LINK_UP;
    case IfOperStatusDown:
    case IfOperStatusLowerLayerDown:
    case IfOperStatusNotPresent:
        // Down without knowing whether it is switched on: the likelier reason.
        return LINK_NO_CARRIER;
    default: return LINK_UNKNOWN;
    }
}

void ApplyAdapterAddresses(const IP_ADAPTER_ADDRESSES* pList, const AdminStatusQuery& adminStatus,
                           std::vector<AdapterInfo>* pAdapters)
{
    for (AdapterInfo& adapter : *pAdapters) {
        std::string guid = GuidOf(adapter.device);
        // An adapter without a GUID skips the loop and keeps its values.
        for (const IP_ADAPTER_ADDRESSES* p = pList; p != nullptr && !guid.empty(); p = p->Next) {
            if (p->AdapterName == nullptr || _stricmp(p->AdapterName, guid.c_str()) != 0)
                continue;
            if (p->PhysicalAddressLength == 6) {
                std::memcpy(adapter.mac, p->PhysicalAddress, 6);
                adapter.hasMac = true;
            }
            // An empty query counts as unknown, leaving the operational status to decide.
            adapter.state = LinkStateOfStatus(adminStatus ? adminStatus(*p) : ADMIN_UNKNOWN, p->OperStatus);
            // Addresses are replaced, not added to, so a second call makes no duplicates.
            adapter.addresses.clear();
            for (const IP_ADAPTER_UNICAST_ADDRESS* u = p->FirstUnicastAddress; u != nullptr; u = u->Next) {
                if (u->Address.lpSockaddr == nullptr || u->Address.lpSockaddr->sa_family != AF_INET ||
                    u->Address.iSockaddrLength < static_cast<INT>(sizeof(sockaddr_in)))
                    continue;
                const sockaddr_in* pAddress = reinterpret_cast<const sockaddr_in*>(u->Address.lpSockaddr);
                AdapterAddress address;
                std::memcpy(address.address, &pAddress->sin_addr, 4);
                unsigned int nPrefix = u->OnLinkPrefixLength <= 32 ? u->OnLinkPrefixLength : 32;
                // Prefix 0 is handled apart because shifting 32 bits by 32 is undefined. Prefix 20
                // shifts by 12 to 0xFFFFF000, stored from the high byte down as 255.255.240.0.
                uint32_t mask = nPrefix == 0 ? 0 : 0xFFFFFFFFu << (32 - nPrefix);
                for (int i = 0; i < 4; ++i)
                    address.mask[i] = static_cast<unsigned char>(mask >> (24 - 8 * i));
                adapter.addresses.push_back(address);
            }
            break;
        }
    }
}

void AddSystemDetails(std::vector<AdapterInfo>* pAdapters)
{
    static const GET_ADAPTERS_ADDRESSES pfnGetAdaptersAddresses =
        LoadSystemFunction<GET_ADAPTERS_ADDRESSES>("iphlpapi.dll", "GetAdaptersAddresses");
    if (pfnGetAdaptersAddresses == nullptr)
        return;
    ULONG nSize = 32 * 1024;
    std::vector<unsigned char> buffer(nSize);
    ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG result = pfnGetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                           reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &nSize);
    // On overflow the call has put the size it needs in nSize. There is one retry; if that fails
    // too, the adapters are left alone.
    if (result == ERROR_BUFFER_OVERFLOW) {
        buffer.resize(nSize);
        result = pfnGetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                         reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &nSize);
    }
    if (result != NO_ERROR)
        return;
    // The entries point into the buffer, so they must be applied before it goes out of scope.
    ApplyAdapterAddresses(reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()), SystemAdminStatus,
                          pAdapters);
}
