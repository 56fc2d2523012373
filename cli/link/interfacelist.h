// The machine's Ethernet interfaces as the system lists them natively
// (getifaddrs): apart from the capture code, so that tests can hand it a
// list of their own.
#pragma once

#include "link.h"

#include <ifaddrs.h>
#include <vector>

// IFF_UP clear: down; up without IFF_RUNNING: no carrier; both: up.
LinkState LinkStateOfFlags(unsigned int flags);

// One adapter per interface with a six-byte link-layer address (loopback
// left out), in the list's order, each with its state and every IPv4
// address (with its mask) the list gives it.
std::vector<AdapterInfo> AdaptersOfInterfaces(const ifaddrs* pList);
