// Mix-in for a control that draws itself: its parent reflects the owner-draw
// notifications back to it, and the chained table below turns them into
// virtual calls. Chain it from the control's message table:
//   T::Chain(&CMyControl::ProcessOwnerDrawMessage)
#pragma once

#include <windows.h>

class COwnerDraw {
public:
    virtual void DrawItem(DRAWITEMSTRUCT* pDrawItem) = 0;
    // Defaults: keep the size the system proposes, compare equal, nothing to free.
    virtual void MeasureItem(MEASUREITEMSTRUCT* pMeasureItem);
    virtual int CompareItem(COMPAREITEMSTRUCT* pCompareItem);
    virtual void DeleteItem(DELETEITEMSTRUCT* pDeleteItem);

    // Handles the reflected WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM and
    // WM_DELETEITEM.
    BOOL ProcessOwnerDrawMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult);

protected:
    ~COwnerDraw() {}
};
