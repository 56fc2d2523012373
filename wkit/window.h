// A plain window handle with the one-line operations the user interface
// needs. It owns nothing: copying it copies the handle.
#pragma once

#include <windows.h>

class CWindow {
public:
    HWND m_hWnd;

    CWindow(HWND hWnd = 0) : m_hWnd(hWnd) {}

    operator HWND() const { return m_hWnd; }
    void Attach(HWND hWnd) { m_hWnd = hWnd; }

    BOOL DestroyWindow() { return ::DestroyWindow(m_hWnd); }

    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::SendMessageA(m_hWnd, uMsg, wParam, lParam); }
    BOOL PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::PostMessageA(m_hWnd, uMsg, wParam, lParam); }

    HWND GetParent() const { return ::GetParent(m_hWnd); }
    HWND GetDlgItem(int nID) const { return ::GetDlgItem(m_hWnd, nID); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

    // Both return TRUE when the style really changed; ModifyStyleEx refreshes
    // the frame then when uFrameFlags holds SWP_FRAMECHANGED.
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT uFrameFlags = 0) { return ModifyStyleIndex(GWL_STYLE, dwRemove, dwAdd, uFrameFlags); }
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT uFrameFlags = 0) { return ModifyStyleIndex(GWL_EXSTYLE, dwRemove, dwAdd, uFrameFlags); }

    HFONT GetFont() const { return (HFONT)SendMessage(WM_GETFONT); }
    void SetFont(HFONT hFont, BOOL bRedraw = TRUE) { SendMessage(WM_SETFONT, (WPARAM)hFont, MAKELPARAM(bRedraw, 0)); }

    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
    int GetWindowText(char* pszText, int cchMax) const { return ::GetWindowTextA(m_hWnd, pszText, cchMax); }
    BOOL SetWindowText(const char* pszText) { return ::SetWindowTextA(m_hWnd, pszText); }

    BOOL GetClientRect(RECT* pRect) const { return ::GetClientRect(m_hWnd, pRect); }
    BOOL GetWindowRect(RECT* pRect) const { return ::GetWindowRect(m_hWnd, pRect); }
    BOOL SetWindowPos(HWND hWndAfter, int x, int y, int cx, int cy, UINT uFlags) { return ::SetWindowPos(m_hWnd, hWndAfter, x, y, cx, cy, uFlags); }
    // Centres the window on hWndCenter, or in the work area when that is 0,
    // and keeps it inside the work area of the monitor it is centred on.
    BOOL CenterWindow(HWND hWndCenter = 0);

    BOOL Invalidate(BOOL bErase = TRUE) { return ::InvalidateRect(m_hWnd, 0, bErase); }
    void SetRedraw(BOOL bRedraw) { SendMessage(WM_SETREDRAW, (WPARAM)bRedraw); }
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }

private:
    BOOL ModifyStyleIndex(int nIndex, DWORD dwRemove, DWORD dwAdd, UINT uFrameFlags)
    {
        DWORD dwOld = (DWORD)::GetWindowLongPtrA(m_hWnd, nIndex);
        DWORD dwNew = (dwOld & ~dwRemove) | dwAdd;
        if (dwNew == dwOld)
            return FALSE;
        ::SetWindowLongPtrA(m_hWnd, nIndex, (LONG_PTR)dwNew);
        if (uFrameFlags != 0)
            ::SetWindowPos(m_hWnd, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | uFrameFlags);
        return TRUE;
    }
};
