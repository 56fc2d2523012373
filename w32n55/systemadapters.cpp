/*
 * Takes a snapshot of the system's network adapters and finds one by the GUID inside a capture
 * device name. Load copies what GetAdaptersAddresses lists into m_entries as narrow strings and
 * plain values, so nothing points into the call's buffer afterwards. Find reduces the device name
 * with the same GuidOf that made the keys in Load. Load has to run before Find can match anything,
 * and another Load invalidates the pointers Find returned.
 */
#include "systemadapters.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include "systemdll.h"

#include <cstring>
#include <vector>

namespace {

// The IP helper is not among the DLLs Windows always takes from System32, so
// it is loaded from there at run time rather than imported.
typedef ULONG(WINAPI* GET_ADAPTERS_ADDRESSES)(ULONG nFamily, ULONG nFlags, PVOID pReserved,
                                              PIP_ADAPTER_ADDRESSES pAddresses, PULONG pnSize);

GET_ADAPTERS_ADDRESSES SystemGetAdaptersAddresses()
{
    static const GET_ADAPTERS_ADDRESSES s_pfn =
        LoadSystemFunction<GET_ADAPTERS_ADDRESSES>("iphlpapi.dll", "GetAdaptersAddresses");
    return s_pfn;
}

std::string Narrow(const wchar_t* pszText)
{
    if (pszText == nullptr || pszText[0] == L'\0')
        return std::string();
    // With length -1 the count includes the terminator: L"Wi-Fi" gives n = 6, and the last resize
    // leaves 5 characters. A count of 0 means the conversion failed.
    int n = WideCharToMultiByte(CP_ACP, 0, pszText, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return std::string();
    std::string text(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, pszText, -1, &text[0], n, nullptr, nullptr);
    text.resize(static_cast<size_t>(n - 1));
    return text;
}

// Keeps everything from the first brace on, so "\Device\NPF_{GUID}" becomes "{GUID}"; a name
// without a brace is kept whole.
std::string GuidOf(const char* pszName)
{
    const char* pszGuid = std::strchr(pszName, '{');
    return pszGuid != nullptr ? std::string(pszGuid) : std::string(pszName);
}

}  // namespace

bool CSystemAdapters::Load()
{
    m_entries.clear();
    GET_ADAPTERS_ADDRESSES pfnGetAdaptersAddresses = SystemGetAdaptersAddresses();
    if (pfnGetAdaptersAddresses == nullptr)
        return false;
    const ULONG FLAGS = GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                        GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_INCLUDE_ALL_INTERFACES;
    ULONG nSize = 16 * 1024;
    std::vector<unsigned char> buffer;
    // Starting with the overflow code admits the first round; on overflow the call puts the size
    // it needs into nSize for the next one.
    ULONG nResult = ERROR_BUFFER_OVERFLOW;
    // The list may grow between the two calls; a few rounds settle it.
    for (int nTry = 0; nTry < 4 && nResult == ERROR_BUFFER_OVERFLOW; ++nTry) {
        buffer.resize(nSize);
        nResult = pfnGetAdaptersAddresses(AF_UNSPEC, FLAGS, nullptr,
                                       reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &nSize);
    }
    // No adapters at all is a successful, empty snapshot.
    if (nResult == ERROR_NO_DATA)
        return true;
    if (nResult != ERROR_SUCCESS)
        return false;
    for (const IP_ADAPTER_ADDRESSES* p = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); p != nullptr;
         p = p->Next) {
        ENTRY entry;
        entry.strGuid = p->AdapterName != nullptr ? GuidOf(p->AdapterName) : std::string();
        entry.adapter.strFriendlyName = Narrow(p->FriendlyName);
        entry.adapter.strDescription = Narrow(p->Description);
        // Mac has room for six bytes, so an address of another length counts as none and Mac stays
        // zero.
        entry.adapter.bHasMac = p->PhysicalAddressLength == 6;
        std::memset(entry.adapter.Mac, 0, sizeof(entry.adapter.Mac));
        if (entry.adapter.bHasMac)
            std::memcpy(entry.adapter.Mac, p->PhysicalAddress, 6);
        entry.adapter.nMtu = p->Mtu;
        entry.adapter.bUp = p->OperStatus == IfOperStatusUp;
        m_entries.push_back(entry);
    }
    return true;
}

const SYSTEM_ADAPTER* CSystemAdapters::Find(const char* pszDeviceName) const
{
    std::string guid = GuidOf(pszDeviceName);
    for (const ENTRY& entry : m_entries) {
        if (!entry.strGuid.empty() && lstrcmpiA(entry.strGuid.c_str(), guid.c_str()) == 0)
            return &entry.adapter;
    }
    return nullptr;
}
