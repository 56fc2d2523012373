#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include "systemdetails.h"
#include "systemdll.h"

#include <cstdint>
#include <cstring>

namespace {

// The IP helper is not among the DLLs Windows always takes from System32, so
// it is loaded from there at run time rather than imported.
typedef ULONG(WINAPI* GET_ADAPTERS_ADDRESSES)(ULONG nFamily, ULONG nFlags, PVOID pReserved,
                                              PIP_ADAPTER_ADDRESSES pAddresses, PULONG pnSize);

// The adapter's GUID as the device name carries it ("\Device\NPF_{GUID}").
std::string GuidOf(const std::string& device)
{
    size_t nOpen = device.find('{');
    size_t nClose = device.find('}', nOpen == std::string::npos ? 0 : nOpen);
    if (nOpen == std::string::npos || nClose == std::string::npos)
        return std::string();
    return device.substr(nOpen, nClose - nOpen + 1);
}

}  // namespace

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
    if (result == ERROR_BUFFER_OVERFLOW) {
        buffer.resize(nSize);
        result = pfnGetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &nSize);
    }
    if (result != NO_ERROR)
        return;
    for (AdapterInfo& adapter : *pAdapters) {
        std::string guid = GuidOf(adapter.device);
        for (auto* p = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); p != nullptr && !guid.empty();
             p = p->Next) {
            if (p->AdapterName == nullptr || _stricmp(p->AdapterName, guid.c_str()) != 0)
                continue;
            if (p->PhysicalAddressLength == 6) {
                std::memcpy(adapter.mac, p->PhysicalAddress, 6);
                adapter.hasMac = true;
            }
            for (auto* u = p->FirstUnicastAddress; u != nullptr; u = u->Next) {
                if (u->Address.lpSockaddr == nullptr || u->Address.lpSockaddr->sa_family != AF_INET)
                    continue;
                const sockaddr_in* pAddress = reinterpret_cast<const sockaddr_in*>(u->Address.lpSockaddr);
                std::memcpy(adapter.ipv4, &pAddress->sin_addr, 4);
                unsigned int nPrefix = u->OnLinkPrefixLength <= 32 ? u->OnLinkPrefixLength : 32;
                uint32_t mask = nPrefix == 0 ? 0 : 0xFFFFFFFFu << (32 - nPrefix);
                for (int i = 0; i < 4; ++i)
                    adapter.ipv4Mask[i] = static_cast<unsigned char>(mask >> (24 - 8 * i));
                adapter.hasIpv4 = true;
                break;
            }
        }
    }
}

