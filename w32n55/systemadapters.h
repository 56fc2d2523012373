// What the system knows about the network adapters behind the capture
// library's device names: friendly name, description, MAC address, MTU and
// operational status (GetAdaptersAddresses).
#pragma once

#include <string>
#include <vector>

struct SYSTEM_ADAPTER {
    std::string strFriendlyName;
    std::string strDescription;
    unsigned char Mac[6];
    bool bHasMac;
    unsigned long nMtu;
    bool bUp;
};

class CSystemAdapters {
public:
    // Takes a fresh snapshot; false when the system cannot list its adapters.
    bool Load();
    // The adapter whose GUID the device name carries ("\Device\NPF_{GUID}"),
    // or null.
    const SYSTEM_ADAPTER* Find(const char* pszDeviceName) const;

private:
    struct ENTRY {
        std::string strGuid;
        SYSTEM_ADAPTER adapter;
    };
    std::vector<ENTRY> m_entries;
};
