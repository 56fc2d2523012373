/*
 * Turns the capture library's device list into pairs of device name and readable label, preferring
 * the system's own adapter texts where an adapter matches. Load gathers the pairs, Next then walks
 * them with a cursor kept in the object, and CopyTextOut hands a string to a caller's buffer.
 */
#include "enumeration.h"

#include "pcapapi.h"
#include "systemadapters.h"
#include "trace.h"

#include <cstring>

// "LAN" and "PCI Adapter" give "LAN (PCI Adapter)"; equal texts give "LAN" alone, and with no text
// at all the device name stands in.
std::string MakeAdapterLabel(const std::string& strFriendlyName, const std::string& strDescription,
                             const char* pszCaptureDescription, const char* pszDeviceName)
{
    std::string description = strDescription;
    if (description.empty() && pszCaptureDescription != nullptr)
        description = pszCaptureDescription;
    if (strFriendlyName.empty())
        return description.empty() ? std::string(pszDeviceName) : description;
    if (description.empty() || description == strFriendlyName)
        return strFriendlyName;
    return strFriendlyName + " (" + description + ")";
}

DWORD CopyTextOut(const std::string& text, LPSTR pszBuffer, DWORD* pdwSize)
{
    if (pdwSize == nullptr)
        return ERROR_INVALID_PARAMETER;
    // Counts the terminating null: "abc" needs 4, so a size of 3 is refused and 4 stored for the
    // next try.
    DWORD dwNeeded = static_cast<DWORD>(text.size() + 1);
    if (pszBuffer == nullptr || *pdwSize < dwNeeded) {
        *pdwSize = dwNeeded;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(pszBuffer, text.c_str(), dwNeeded);
    *pdwSize = dwNeeded;
    return ERROR_SUCCESS;
}

bool CAdapterListObject::Load()
{
    DWORD dwError = ERROR_SUCCESS;
    const CPcapApi* pApi = LoadPcapApi(&dwError);
    if (pApi == nullptr) {
        SetLastError(dwError);
        return false;
    }
    char szErrors[PCAP_ERRBUF_SIZE] = "";
    pcap_if* pDevices = nullptr;
    if (pApi->findalldevs(&pDevices, szErrors) != 0) {
        KTrace("W32N55: Could not list capture devices: %s\n", szErrors);
        SetLastError(ERROR_GEN_FAILURE);
        return false;
    }
    CSystemAdapters system;
    system.Load();
    for (const pcap_if* p = pDevices; p != nullptr; p = p->next) {
        if (p->name == nullptr || (p->flags & PCAP_IF_LOOPBACK) != 0)
            continue;
        const SYSTEM_ADAPTER* pSystem = system.Find(p->name);
        ADAPTER_NAMES names;
        names.strDeviceName = p->name;
        names.strLabel = MakeAdapterLabel(pSystem != nullptr ? pSystem->strFriendlyName : std::string(),
                                          pSystem != nullptr ? pSystem->strDescription : std::string(),
                                          p->description, p->name);
        m_adapters.push_back(names);
    }
    if (pDevices != nullptr)
        pApi->freealldevs(pDevices);
    // Finding no devices still counts as success; Next then returns false at once.
    return true;
}

bool CAdapterListObject::Next(bool bFirst, ADAPTER_NAMES* pNames)
{
    // Without bFirst the walk goes on; past the end *pNames stays untouched.
    if (bFirst)
        m_nNext = 0;
    if (m_nNext >= m_adapters.size())
        return false;
    *pNames = m_adapters[m_nNext++];
    return true;
}
