// Why the adapter box is empty, in the user's terms: no packet driver at
// all, a driver that lists no adapter, a driver that could not list them,
// or (on Windows) Npcap installed for administrators only, which a program
// started without those rights sees as no adapter.
#pragma once

#include <windows.h>

#include <string>

enum DriverProblem {
    DRIVER_FINE,        // adapters listed
    DRIVER_MISSING,     // no packet capture library
    DRIVER_NO_ADAPTER,  // the driver lists none
    DRIVER_ADMIN_ONLY,  // Npcap for administrators only, and none listed
    DRIVER_LIST_FAILED, // the driver could not list them
};

// From what the enumeration gave: the adapters listed, and the driver's
// error when the list could not be opened (0 when it opened).
DriverProblem DiagnoseDriver(int nAdapters, DWORD dwListError, bool bNpcapAdminOnly);

// Npcap's own setting: the AdminOnly value of its service parameters
// (HKLM\SYSTEM\CurrentControlSet\Services\npcap\Parameters) is nonzero.
bool NpcapAdminOnly();

// The adapter box's words for the problem (one line), and the message of
// "Find IP Cam" and "Scan Access Point" (dwListError: the driver's error).
const char* DriverProblemHint(DriverProblem problem);
std::string DriverProblemMessage(DriverProblem problem, DWORD dwListError);
