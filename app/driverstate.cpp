/*
 * Works out why no adapter can be used and words it for the user. The enumeration's result and the
 * registry setting go into one diagnosis, and the resulting value selects both the one-line hint
 * and the longer message, so the two agree on the cause. The error code matters twice: it helps
 * choose the diagnosis, and the message for a failed listing prints it.
 */
#include "driverstate.h"

#include <cstdio>

DriverProblem DiagnoseDriver(int nAdapters, DWORD dwListError, bool bNpcapAdminOnly)
{
    // One listed adapter is enough: the error code and the Npcap setting are then ignored.
    if (nAdapters > 0)
        return DRIVER_FINE;
    // The library could not be loaded, or lacks what is needed of it.
    if (dwListError == ERROR_MOD_NOT_FOUND || dwListError == ERROR_PROC_NOT_FOUND ||
        dwListError == ERROR_DLL_NOT_FOUND || dwListError == ERROR_BAD_EXE_FORMAT)
        return DRIVER_MISSING;
    // Npcap restricted to administrators lists nothing (or fails to) for
    // anyone else.
    if (bNpcapAdminOnly)
        return DRIVER_ADMIN_ONLY;
    // Error 0 here means that the list opened and was empty; error 5, for example, gives
    // DRIVER_LIST_FAILED.
    return dwListError != 0 ? DRIVER_LIST_FAILED : DRIVER_NO_ADAPTER;
}

bool NpcapAdminOnly()
{
    HKEY hKey = nullptr;
    // A missing or unreadable key counts as unrestricted, which leaves the diagnosis to the error
    // code.
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\npcap\\Parameters", 0, KEY_QUERY_VALUE,
                        &hKey) != ERROR_SUCCESS)
        return false;
    DWORD dwType = 0, dwValue = 0, cbValue = sizeof(dwValue);
    LONG nResult = ::RegQueryValueExA(hKey, "AdminOnly", nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cbValue);
    ::RegCloseKey(hKey);
    // Type and size are checked too, since a value of another type would leave bytes in dwValue
    // that are no number.
    return nResult == ERROR_SUCCESS && dwType == REG_DWORD && cbValue == sizeof(dwValue) && dwValue != 0;
}

const char* DriverProblemHint(DriverProblem problem)
{
    switch (problem) {
    case DRIVER_MISSING: return "No packet driver: install Npcap (npcap.com), then restart";
    case DRIVER_NO_ADAPTER: return "No network adapters: connect or enable one, then restart";
    case DRIVER_ADMIN_ONLY: return "Npcap is for administrators only: start Kestrova as administrator";
    case DRIVER_LIST_FAILED: return "The packet driver could not list the network adapters";
    case DRIVER_FINE: break;
    }
    return "";
}

std::string DriverProblemMessage(DriverProblem problem, DWORD dwListError)
{
    switch (problem) {
    case DRIVER_MISSING:
        return "No packet driver is installed, so no camera can be reached and nothing was sent.\n"
               "Kestrova needs Npcap: install it (https://npcap.com), then start Kestrova again.";
    case DRIVER_NO_ADAPTER:
        return "The packet driver lists no network adapter, so no camera can be reached and nothing was sent.\n"
               "Connect or enable the adapter of the cameras' network, then start Kestrova again.";
    case DRIVER_ADMIN_ONLY:
        return "Npcap is installed for administrators only, so Kestrova, started without administrator rights, "
               "sees no network adapter and nothing was sent.\n"
               "Start Kestrova as administrator, or install Npcap again without restricting it to "
               "administrators.";
    case DRIVER_LIST_FAILED: {
        char szError[32];
        // The longest result, "Error 4294967295", takes 17 bytes with its terminator, so 32 are
        // enough.
        std::snprintf(szError, sizeof(szError), "Error %lu", static_cast<unsigned long>(dwListError));
        return std::string("The packet driver could not list the network adapters (") + szError +
               "), so no camera can be reached and nothing was sent.\n"
               "Check that Npcap is installed and running, then start Kestrova again.";
    }
    case DRIVER_FINE: break;
    }
    return "";
}
