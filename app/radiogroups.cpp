/*
 * Drives radio buttons by sending messages and editing window styles, so exclusivity and the tab
 * stop are kept here. The public functions take a button id, and GroupOf finds its group in a
 * constant table. Checking or clearing sets the checks first and then calls UpdateRadioTabStop,
 * which reads them back from the controls. Code that changes a check by another way has to call
 * UpdateRadioTabStop itself.
 */
#include "radiogroups.h"

#include "resource.h"

const int GROUP_ADDRESSING[3] = {IDC_ADDR_MANUAL, IDC_ADDR_DHCP, IDC_ADDR_PPPOE};
const int GROUP_INTERFACE[2] = {IDC_IF_ETHERNET, IDC_IF_WIRELESS};
const int GROUP_NETWORK_TYPE[2] = {IDC_NET_INFRA, IDC_NET_ADHOC};
const int GROUP_ENCRYPTION[WIRELESS_ENCRYPTION_COUNT] = {IDC_ENC_NONE,      IDC_ENC_WEP5_ASCII, IDC_ENC_WEP13_ASCII, IDC_ENC_WEP10_HEX,
                                 IDC_ENC_WEP26_HEX, IDC_ENC_WPA_TKIP,   IDC_ENC_WPA_AES};

namespace {

struct RadioGroup {
    const int* pIds;
    int nCount;
};
const RadioGroup RADIO_GROUPS[] = {
    {GROUP_ADDRESSING, 3}, {GROUP_INTERFACE, 2}, {GROUP_NETWORK_TYPE, 2}, {GROUP_ENCRYPTION, WIRELESS_ENCRYPTION_COUNT}};

// Returns a pointer into the constant table, which stays valid, or null for an id of no group;
// callers test for that.
const RadioGroup* GroupOf(int nId)
{
    for (const RadioGroup& group : RADIO_GROUPS) {
        for (int i = 0; i < group.nCount; ++i) {
            if (group.pIds[i] == nId)
                return &group;
        }
    }
    return nullptr;
}

void SetCheck(HWND hDlg, int nId, bool bChecked)
{
    ::SendMessageA(::GetDlgItem(hDlg, nId), BM_SETCHECK, bChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace

void CheckRadioInGroup(HWND hDlg, int nId)
{
    const RadioGroup* pGroup = GroupOf(nId);
    if (pGroup == nullptr) {
        SetCheck(hDlg, nId, true);
        return;
    }
    // BM_SETCHECK does not clear the siblings, so the loop writes them too: for IDC_NET_ADHOC,
    // IDC_NET_INFRA is cleared and IDC_NET_ADHOC checked.
    for (int k = 0; k < pGroup->nCount; ++k)
        SetCheck(hDlg, pGroup->pIds[k], pGroup->pIds[k] == nId);
    UpdateRadioTabStop(hDlg, nId);
}

void ClearRadioGroup(HWND hDlg, int nId)
{
    const RadioGroup* pGroup = GroupOf(nId);
    if (pGroup == nullptr)
        return;
    for (int k = 0; k < pGroup->nCount; ++k)
        SetCheck(hDlg, pGroup->pIds[k], false);
    UpdateRadioTabStop(hDlg, nId);
}

void UpdateRadioTabStop(HWND hDlg, int nId)
{
    // As in any Windows dialog, Tab reaches a radio group at its checked
    // button (at its first while none is checked), and the arrow keys move
    // the check within the group: exactly one button of a group is a tab
    // stop, whichever way its check changed.
    const RadioGroup* pGroup = GroupOf(nId);
    if (pGroup == nullptr)
        return;
    // The fallback when nothing is checked: after ClearRadioGroup on the addressing group,
    // IDC_ADDR_MANUAL is the stop.
    int nStop = pGroup->pIds[0];
    for (int i = 0; i < pGroup->nCount; ++i) {
        if (::IsDlgButtonChecked(hDlg, pGroup->pIds[i]) == BST_CHECKED)
            nStop = pGroup->pIds[i];
    }
    for (int i = 0; i < pGroup->nCount; ++i) {
        HWND hButton = ::GetDlgItem(hDlg, pGroup->pIds[i]);
        LONG_PTR nStyle = ::GetWindowLongPtrA(hButton, GWL_STYLE);
        LONG_PTR nWanted = pGroup->pIds[i] == nStop ? (nStyle | WS_TABSTOP) : (nStyle & ~LONG_PTR(WS_TABSTOP));
        if (nWanted != nStyle)
            ::SetWindowLongPtrA(hButton, GWL_STYLE, nWanted);
    }
}
