#include "packetdrivercheck.h"

#include "systemdll.h"
#include "trace.h"

const char NO_PACKET_DRIVER_WARNING[] =
    "Npcap, the packet driver Kestrova needs, is not installed.\n"
    "Kestrova starts anyway, but it finds no network adapter and reaches no camera until Npcap "
    "(https://npcap.com) is installed. Install it, then start Kestrova again.";

bool IsPacketDriverInstalled()
{
    return SystemFileExists(NPCAP_WPCAP_PATH) || SystemFileExists(SYSTEM_WPCAP_PATH);
}

bool WarnWhenNoPacketDriver(HWND hOwner)
{
    if (IsPacketDriverInstalled())
        return false;
    KTrace("Kestrova: no packet-capture library (wpcap.dll) in System32\\Npcap or System32\n");
    // The system's message box with an empty title, as every message of the
    // window; a warning, not an error: the program goes on.
    ::MessageBoxA(hOwner, NO_PACKET_DRIVER_WARNING, "", MB_OK | MB_ICONWARNING);
    return true;
}
