// The base of every window whose messages an object of ours handles through
// its own window procedure: a control we subclass, or a window we create
// (frame windows). The message table sees every message first; what it
// leaves goes to the window procedure that was in place before: the
// control's own when subclassed, the default one for windows we create.
//
// Subclassing an existing control:
//   class CMyStatic : public CWindowObject { ... ProcessWindowMessage ... };
//   m_static.SubclassWindow(::GetDlgItem(hDlg, IDC_X));
// The object detaches itself when the window is destroyed (WM_NCDESTROY) and
// then calls OnFinalMessage.
#pragma once

#include "boundwindow.h"

class CWindowObject : public CBoundWindow {
public:
    CWindowObject();

    // The window procedure that serves objects of this kind; subclassing and
    // creation install it.
    virtual WNDPROC GetWindowProc();
    // Called after the window's last message (WM_NCDESTROY), once the object
    // is detached; an object that lives on the heap may delete itself here.
    virtual void OnFinalMessage(HWND hWnd);
    virtual ~CWindowObject();

    // Attaches the object to an existing window and routes the window's
    // messages through it. Fails, leaving the object detached, when the
    // object is attached already, hWnd is not a window, or another object
    // serves that window.
    BOOL SubclassWindow(HWND hWnd);
    // Gives the window its previous procedure back and detaches the object.
    // Returns the window, or 0 when someone subclassed it after us (the
    // object then stays attached).
    HWND UnsubclassWindow();

    // Creates a window of a class registered through RegisterObjectClass,
    // bound to this object from its first message on.
    HWND Create(const char* pszClassName, HWND hWndParent, const RECT* pRect, const char* pszTitle,
                DWORD dwStyle, DWORD dwExStyle, HMENU hMenuOrId, void* pCreateParam = 0);

    // Default processing of a message: the previous window procedure.
    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);

    // Registers a window class for Create. Fields left 0 are filled in:
    // cbSize, lpfnWndProc, hInstance (the resource instance) and hCursor
    // (the arrow). Registering a class twice answers the existing atom.
    static ATOM RegisterObjectClass(WNDCLASSEXA& wc);

protected:
    WNDPROC m_pfnPrevWndProc;

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK StartWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
};
