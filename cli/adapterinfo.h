// What the command line shows and checks of an adapter: its link state and
// every IPv4 address, in `adapters` and in assign's subnet check.
#pragma once

#include "link.h"
#include "recordoutput.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// "up", "no carrier", "down", "unknown"
const char* LinkStateText(LinkState state);

// "10.9.0.1/24"; a mask that is no prefix is written out: "10.9.0.1/255.0.255.0".
std::string AdapterAddressText(const AdapterAddress& address);
// Every address of the adapter so, separated by one space; empty when it has none.
std::string AdapterAddressesText(const AdapterInfo& adapter);
// The addresses as numbers, for the checks that a camera gets none of them.
std::vector<uint32_t> AdapterAddressValues(const AdapterInfo& adapter);

// True when first and last lie in the subnet of one of the adapter's
// addresses (under that address's own mask).
bool RangeInAdapterSubnet(const AdapterInfo& adapter, uint32_t first, uint32_t last);

// The adapters as `adapters` prints them: index, name, mac, state, ipv4
// (every address with its prefix; in JSON an array).
TextTable AdapterTable(const std::vector<AdapterInfo>& adapters, bool bHeader = true);
