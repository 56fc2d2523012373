// Thin wrappers of the common controls: one line per message, no state
// beyond the window handle. Attach them to a dialog's controls by handle:
//   CComboBox combo(GetDlgItem(IDC_ADAPTER));
#pragma once

#include "window.h"

#include <commctrl.h>

class CButton : public CWindow {
public:
    CButton(HWND hWnd = 0) : CWindow(hWnd) {}
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, (WPARAM)nCheck); }
};

class CListBox : public CWindow {
public:
    CListBox(HWND hWnd = 0) : CWindow(hWnd) {}
    // Returns the new item's index, which in a sorted list need not be the last, or a negative
    // LB_ERR or LB_ERRSPACE.
    int AddString(const char* pszText) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)pszText); }
    // Returns the number of items left; those behind the deleted one move up by one, so a loop
    // that deletes several should run from the end.
    int DeleteString(int iItem) { return (int)SendMessage(LB_DELETESTRING, (WPARAM)iItem); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return (int)SendMessage(LB_GETCOUNT); }
    // LB_GETTEXT takes no buffer size: pszText must have room for the whole item and its
    // terminator.
    int GetText(int iItem, char* pszText) const { return (int)SendMessage(LB_GETTEXT, (WPARAM)iItem, (LPARAM)pszText); }
};

class CComboBox : public CWindow {
public:
    CComboBox(HWND hWnd = 0) : CWindow(hWnd) {}
    int AddString(const char* pszText) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)pszText); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    // As with the list box, the caller's buffer must hold the whole text and its terminator, since
    // the message carries no size.
    int GetLBText(int iItem, char* pszText) const { return (int)SendMessage(CB_GETLBTEXT, (WPARAM)iItem, (LPARAM)pszText); }
    // CB_ERR (-1) when nothing is selected, so check it before using it as an index.
    int GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
    // Passing -1 clears the selection. The control sends its parent no CBN_SELCHANGE for a
    // selection set this way.
    int SetCurSel(int iItem) { return (int)SendMessage(CB_SETCURSEL, (WPARAM)iItem); }
};

class CListView : public CWindow {
public:
    CListView(HWND hWnd = 0) : CWindow(hWnd) {}
    int InsertColumn(int iCol, const char* pszHeader, int nFormat, int nWidth)
    {
        LVCOLUMNA column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = nFormat;
        column.cx = nWidth;
        // The structure serves both setting and getting and so wants a writable pointer; inserting
        // only reads the text.
        column.pszText = const_cast<char*>(pszHeader);
        column.iSubItem = iCol;
        return (int)SendMessage(LVM_INSERTCOLUMNA, (WPARAM)iCol, (LPARAM)&column);
    }
    int InsertItem(int iItem, const char* pszText)
    {
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = iItem;
        item.pszText = const_cast<char*>(pszText);
        // The position travels in item.iItem, not in wParam, and the result is the index actually
        // given, or -1. Use that index for SetItemText, as a sorted list may place the item
        // elsewhere.
        return (int)SendMessage(LVM_INSERTITEMA, 0, (LPARAM)&item);
    }
    BOOL SetItemText(int iItem, int iSubItem, const char* pszText)
    {
        LVITEMA item = {};
        item.iSubItem = iSubItem;
        item.pszText = const_cast<char*>(pszText);
        // Here the row goes in wParam, so the structure needs only the column and the text; column
        // 0 is the item's own label.
        return (BOOL)SendMessage(LVM_SETITEMTEXTA, (WPARAM)iItem, (LPARAM)&item);
    }
    int GetItemText(int iItem, int iSubItem, char* pszText, int cchMax) const
    {
        LVITEMA item = {};
        item.iSubItem = iSubItem;
        item.pszText = pszText;
        // Counts the terminator too: a buffer of 64 takes at most 63 characters of text.
        item.cchTextMax = cchMax;
        return (int)SendMessage(LVM_GETITEMTEXTA, (WPARAM)iItem, (LPARAM)&item);
    }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }
    int GetItemCount() const { return (int)SendMessage(LVM_GETITEMCOUNT); }
    // The search starts behind iStart, which is itself left out; -1 therefore begins at the first
    // item.
    int GetNextItem(int iStart, UINT uFlags) const { return (int)SendMessage(LVM_GETNEXTITEM, (WPARAM)iStart, (LPARAM)uFlags); }
    // The first selected row, or -1 when there is none; for further rows pass the last result to
    // GetNextItem.
    int GetSelectedIndex() const { return GetNextItem(-1, LVNI_SELECTED); }
    int GetSelectedCount() const { return (int)SendMessage(LVM_GETSELECTEDCOUNT); }
    BOOL SetColumnWidth(int iCol, int nWidth) { return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, (WPARAM)iCol, MAKELPARAM(nWidth, 0)); }
    BOOL SetItemState(int iItem, UINT uState, UINT uMask)
    {
        LVITEMA item = {};
        item.state = uState;
        // Only the bits in uMask change: uState 0 with mask LVIS_SELECTED deselects the row and
        // leaves its focus alone. Row -1 applies the change to all rows.
        item.stateMask = uMask;
        return (BOOL)SendMessage(LVM_SETITEMSTATE, (WPARAM)iItem, (LPARAM)&item);
    }
    BOOL EnsureVisible(int iItem, BOOL bPartialOK) { return (BOOL)SendMessage(LVM_ENSUREVISIBLE, (WPARAM)iItem, (LPARAM)bPartialOK); }
};
