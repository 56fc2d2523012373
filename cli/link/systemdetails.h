// MAC, link state and IPv4 addresses of the driver's adapters, from what the system
// knows about them (kept apart from the driver's header, whose NDIS names
// the system's network headers also define).
#pragma once

#include "link.h"

#include <vector>

void AddSystemDetails(std::vector<AdapterInfo>* pAdapters);
