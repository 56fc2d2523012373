/*
 * Polls for a visible window by title and reads window class names.
 */
#include "windowfind.h"

HWND WaitForTopWindow(const char* pszTitle, DWORD dwMs)
{
    DWORD dwStart = GetTickCount();
    for (;;) {
        HWND hWnd = FindWindowA(nullptr, pszTitle);
        if (hWnd != nullptr && IsWindowVisible(hWnd))
            return hWnd;
        // Unsigned subtraction stays right when the tick count wraps past zero.
        if (GetTickCount() - dwStart > dwMs)
            return nullptr;
        Sleep(50);
    }
}

std::string WindowClassOf(HWND hWnd)
{
    char sz[64] = {};
    GetClassNameA(hWnd, sz, sizeof(sz));
    return sz;
}
