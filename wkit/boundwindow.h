// A window handle bound to the object of ours that serves the window. The
// binding is a window property, so it works for any window class, ours or the
// system's, and costs the window nothing it might use itself (user data).
#pragma once

#include "msgtable.h"
#include "window.h"

class CBoundWindow : public CWindow, public IMessageTable {
public:
    // The object serving a window, or null.
    static CBoundWindow* FromHandle(HWND hWnd);

protected:
    CBoundWindow() {}
    ~CBoundWindow() {}

    // Binds hWnd to this object (window property and m_hWnd). Fails when
    // another object serves the window already.
    BOOL Bind(HWND hWnd);
    // Undoes Bind; m_hWnd becomes 0.
    void Unbind();

    // Windows created through the kit learn their object from the creating
    // thread: the object is registered just before the creating call and
    // taken by the first message the new window receives.
    static void SetCreatingObject(CBoundWindow* pObject);
    static CBoundWindow* TakeCreatingObject();

private:
    CBoundWindow(const CBoundWindow&) = delete;
    CBoundWindow& operator=(const CBoundWindow&) = delete;
};
