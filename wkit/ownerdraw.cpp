/*
 * Turns reflected owner-draw messages into virtual calls; other messages return FALSE, so the
 * control's table goes on to its next entry.
 */
#include "ownerdraw.h"

#include "msgtable.h"

void COwnerDraw::MeasureItem(MEASUREITEMSTRUCT*)
{
}

int COwnerDraw::CompareItem(COMPAREITEMSTRUCT*)
{
    return 0;
}

void COwnerDraw::DeleteItem(DELETEITEMSTRUCT*)
{
}

BOOL COwnerDraw::ProcessOwnerDrawMessage(HWND, UINT uMsg, WPARAM, LPARAM lParam, LRESULT& lResult)
{
    // WM_DRAWITEM is 0x002B, so its reflected form arrives as 0x202B.
    if (uMsg == Reflected(WM_DRAWITEM)) {
        DrawItem((DRAWITEMSTRUCT*)lParam);
        lResult = TRUE;
        return TRUE;
    }
    if (uMsg == Reflected(WM_MEASUREITEM)) {
        MeasureItem((MEASUREITEMSTRUCT*)lParam);
        lResult = TRUE;
        return TRUE;
    }
    if (uMsg == Reflected(WM_COMPAREITEM)) {
        // The sender needs the sort order itself, so the result is passed on instead of TRUE.
        lResult = CompareItem((COMPAREITEMSTRUCT*)lParam);
        return TRUE;
    }
    if (uMsg == Reflected(WM_DELETEITEM)) {
        DeleteItem((DELETEITEMSTRUCT*)lParam);
        lResult = TRUE;
        return TRUE;
    }
    return FALSE;
}
