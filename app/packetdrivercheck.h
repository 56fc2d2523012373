// The start-up check for the packet driver. Npcap cannot come with Kestrova
// (its licence forbids passing it on), so a machine may lack it: the program
// then says so once when it starts, and runs on (its adapter box and Find IP
// Cam say the same), so that a user can still look around or read About.
#pragma once

#include <windows.h>

// Whether the packet-capture library that W32N55.dll loads is installed, in
// one of the places it looks (Npcap's folder, or System32).
bool IsPacketDriverInstalled();

// When none is installed: a warning owned by hOwner, with only an OK button.
// Returns whether it warned.
bool WarnWhenNoPacketDriver(HWND hOwner);

extern const char NO_PACKET_DRIVER_WARNING[];
