/*
 * Translates between status, interface and addressing pair, set opcode and name through a single
 * table. Lookup by status indexes the table directly, while lookups by pair or opcode scan it. The
 * remaining functions wrap these and turn a missing row into 0, null or OP_INVALID_SET_NETWORK.
 */
#include "statustable.h"

// Rows must stay in status order, because FindStatusMode(4) simply reads the fourth row,
// Wireless_DHCP. Opcodes do not rise with status: the third row has 0x33 and the fifth 0x23.
const StatusMode STATUS_MODES[STATUS_MODE_COUNT] = {
    {STATUS_ETHERNET_MANUAL, INTERFACE_ETHERNET, ADDRESS_MANUAL, 0x03, "Ethernet_Manual"},
    {STATUS_ETHERNET_DHCP, INTERFACE_ETHERNET, ADDRESS_DHCP, 0x13, "Ethernet_DHCP"},
    {STATUS_WIRELESS_MANUAL, INTERFACE_WIRELESS, ADDRESS_MANUAL, 0x33, "Wireless_Manual"},
    {STATUS_WIRELESS_DHCP, INTERFACE_WIRELESS, ADDRESS_DHCP, 0x43, "Wireless_DHCP"},
    {STATUS_ETHERNET_PPPOE, INTERFACE_ETHERNET, ADDRESS_PPPOE, 0x23, "Ethernet_PPPOE"},
    {STATUS_WIRELESS_PPPOE, INTERFACE_WIRELESS, ADDRESS_PPPOE, 0x53, "Wireless_PPPOE"},
};

namespace {

const StatusMode* FindPair(int interfaceType, int addressMode)
{
    for (const StatusMode& row : STATUS_MODES) {
        if (row.interfaceType == interfaceType && row.addressMode == addressMode)
            return &row;
    }
    return nullptr;
}

}  // namespace

const StatusMode* FindStatusMode(int status)
{
    // The range test guards the index; status 0 would otherwise read the element before the table.
    return status >= 1 && status <= STATUS_MODE_COUNT ? &STATUS_MODES[status - 1] : nullptr;
}

int StatusOfMode(int interfaceType, int addressMode)
{
    const StatusMode* pRow = FindPair(interfaceType, addressMode);
    return pRow != nullptr ? pRow->status : 0;
}

int InterfaceOfStatus(int status)
{
    const StatusMode* pRow = FindStatusMode(status);
    return pRow != nullptr ? pRow->interfaceType : 0;
}

int AddressModeOfStatus(int status)
{
    const StatusMode* pRow = FindStatusMode(status);
    return pRow != nullptr ? pRow->addressMode : 0;
}

bool IsWirelessStatus(int status)
{
    // An unknown status maps to interface 0 and so does not count as wireless, which makes
    // BuildSetRecord fall back to Ethernet.
    return InterfaceOfStatus(status) == INTERFACE_WIRELESS;
}

const char* CameraStatusName(int status)
{
    const StatusMode* pRow = FindStatusMode(status);
    return pRow != nullptr ? pRow->pszName : nullptr;
}

unsigned char SetNetworkOpcode(int interfaceType, int addressMode)
{
    const StatusMode* pRow = FindPair(interfaceType, addressMode);
    return pRow != nullptr ? pRow->setOpcode : OP_INVALID_SET_NETWORK;
}

const StatusMode* FindSetNetworkOpcode(unsigned char opcode)
{
    // The value SetNetworkOpcode returns for a missing pair must not translate back into a row.
    if (opcode == OP_INVALID_SET_NETWORK)
        return nullptr;
    for (const StatusMode& row : STATUS_MODES) {
        if (row.setOpcode == opcode)
            return &row;
    }
    return nullptr;
}
