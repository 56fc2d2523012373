// What the system's adapter list (the IP helper's GetAdaptersAddresses)
// adds to the driver's adapters: MAC, link state and every IPv4 address.
// Apart from the code that asks the system, so that tests can hand it a list
// of their own; apart from the driver's header, whose NDIS names the
// system's network headers also define.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include "link.h"

#include <functional>
#include <vector>

// The administrative status of an interface, when the system can tell it.
enum AdminStatus { ADMIN_UNKNOWN, ADMIN_UP, ADMIN_DOWN };
typedef std::function<AdminStatus(const IP_ADAPTER_ADDRESSES& entry)> AdminStatusQuery;

// Switched off: down; on and operationally up: up; on and down for want of
// a medium (down, lower layer down, not present): no carrier; else unknown.
LinkState LinkStateOfStatus(AdminStatus admin, IF_OPER_STATUS operStatus);

// Fills the adapters whose device name carries the GUID of an entry of the
// list ("\Device\NPF_{GUID}", any case): MAC, state and every IPv4 unicast
// address with the mask of its on-link prefix, in the list's order.
void ApplyAdapterAddresses(const IP_ADAPTER_ADDRESSES* pList, const AdminStatusQuery& adminStatus,
                           std::vector<AdapterInfo>* pAdapters);
