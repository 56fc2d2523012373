/*
 * Turns adapters into text, numbers and table rows for the command line. Addresses and masks are
 * compared as 32-bit numbers with the first byte highest, so prefix length and subnet tests are
 * plain bit operations.
 */
#include "adapterinfo.h"

#include "addressplan.h"
#include "networkchange.h"
#include "recordtexts.h"

// The engine's names this file uses.
using kestrova::cli::RangeInSubnet;

const char* LinkStateText(LinkState state)
{
    switch (state) {
    case LINK_UP: return "up";
    case LINK_NO_CARRIER: return "no carrier";
    case LINK_DOWN: return "down";
    default: return "unknown";
    }
}

std::string AdapterAddressText(const AdapterAddress& address)
{
    uint32_t mask = AddressValue(address.mask);
    int nPrefix = 0;
    // Counts the leading one bits only and stops at the first zero.
    while (nPrefix < 32 && (mask & (0x80000000u >> nPrefix)) != 0)
        ++nPrefix;
    // Zero is handled apart because shifting a 32-bit value by 32 is undefined.
    uint32_t prefixMask = nPrefix == 0 ? 0 : 0xFFFFFFFFu << (32 - nPrefix);
    if (mask != prefixMask)
        return FormatIPv4(address.address) + "/" + FormatIPv4(address.mask);
    return FormatIPv4(address.address) + "/" + std::to_string(nPrefix);
}

std::string AdapterAddressesText(const AdapterInfo& adapter)
{
    std::string text;
    for (const AdapterAddress& address : adapter.addresses) {
        if (!text.empty())
            text += ' ';
        text += AdapterAddressText(address);
    }
    return text;
}

std::vector<uint32_t> AdapterAddressValues(const AdapterInfo& adapter)
{
    std::vector<uint32_t> values;
    for (const AdapterAddress& address : adapter.addresses)
        values.push_back(AddressValue(address.address));
    return values;
}

bool RangeInAdapterSubnet(const AdapterInfo& adapter, uint32_t first, uint32_t last)
{
    // Both ends must fit the same address's subnet; a range that starts in one subnet and ends in
    // another is refused.
    for (const AdapterAddress& address : adapter.addresses) {
        if (RangeInSubnet(first, last, AddressValue(address.address), AddressValue(address.mask)))
            return true;
    }
    return false;
}

TextTable AdapterTable(const std::vector<AdapterInfo>& adapters, bool bHeader)
{
    TextTable table;
    // The three lists and each row below go by position, so a new column needs an entry in all of
    // them.
    table.header = {"index", "name", "mac", "state", "ipv4"};
    table.numeric = {true, false, false, false, false};
    table.list = {false, false, false, false, true};
    table.bHeader = bHeader;
    for (size_t i = 0; i < adapters.size(); ++i) {
        const AdapterInfo& a = adapters[i];
        // The index is the position in the vector passed in, so it holds only for that order of
        // adapters.
        table.rows.push_back({std::to_string(i), a.name, a.hasMac ? FormatMacColons(a.mac) : std::string(),
                              LinkStateText(a.state), AdapterAddressesText(a)});
    }
    // Long names (a Windows device path) and address lists are cut before
    // anything else; -i also takes the index and the MAC, which never are.
    FitColumn(&table, "name", 0, 24);
    FitColumn(&table, "ipv4", 0, 18);
    return table;
}
