// The four radio groups of the finder dialog (addressing, interface, network
// type, encryption): within a group at most one button is checked, and its
// checked button (its first while none is) is the group's one tab stop.
#pragma once

#include "wirelessencryption.h"

#include <windows.h>

// In the order of the codes: GROUP_ADDRESSING[ADDRESS_* - 1] and
// GROUP_INTERFACE[INTERFACE_* - 1] (statustable.h pairs them with statuses).
extern const int GROUP_ADDRESSING[3];
extern const int GROUP_INTERFACE[2];
extern const int GROUP_NETWORK_TYPE[2];
// GROUP_ENCRYPTION[i] sends WIRELESS_ENCRYPTIONS[i] (wirelessencryption.h).
extern const int GROUP_ENCRYPTION[WIRELESS_ENCRYPTION_COUNT];

// Checks button nId of dialog hDlg and clears the other members of its
// group; an id of no group is only checked.
void CheckRadioInGroup(HWND hDlg, int nId);

// Gives the tab stop of nId's radio group to its checked button (its first
// while none is); nothing for an id of no group.
void UpdateRadioTabStop(HWND hDlg, int nId);

// Clears every button of the group that nId belongs to, which then has its
// first button as tab stop.
void ClearRadioGroup(HWND hDlg, int nId);
