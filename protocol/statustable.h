// The camera's status code (the high nibble of a discovery reply's opcode)
// names an interface and an addressing together, and a set-network request
// names the pair it asks for in its opcode, in another order. This table is
// the one place that ties status, pair, opcode and display name: the frame
// builders, the window's radio buttons, the command line and the simulator
// all read it. (The Wireshark dissector, written in Lua, keeps copies of its
// own; tests/capture/test_dissectortables.cpp compares them with this one.)
#pragma once

#include "records.h"

struct StatusMode {
    int status;                 // 1-6, as a discovery reply carries it
    int interfaceType;          // INTERFACE_*
    int addressMode;            // ADDRESS_*
    unsigned char setOpcode;    // the set-network request that asks for the pair
    const char* pszName;        // as the window's camera list shows the status
};

const int STATUS_MODE_COUNT = 6;
// Every status of the protocol, in status order: STATUS_MODES[s - 1] is status s.
extern const StatusMode STATUS_MODES[STATUS_MODE_COUNT];

// The row of a status; null outside 1-6.
const StatusMode* FindStatusMode(int status);
// The status a camera reports once it runs with this interface and
// addressing; 0 for a pair outside the table.
int StatusOfMode(int interfaceType, int addressMode);
// The interface and the addressing of a status; 0 outside 1-6.
int InterfaceOfStatus(int status);
int AddressModeOfStatus(int status);
// Whether a status names the wireless interface.
bool IsWirelessStatus(int status);
// Display name of a status code, or null outside 1-6.
const char* CameraStatusName(int status);

// Set-network opcode for an interface/addressing pair; 0x00 for any pair
// outside the table (the request is still sent).
unsigned char SetNetworkOpcode(int interfaceType, int addressMode);
// The row a set-network opcode asks for; null for 0x00 (no pair) and for
// any byte that is not a set-network opcode.
const StatusMode* FindSetNetworkOpcode(unsigned char opcode);
