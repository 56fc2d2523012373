// What the programs that look at a running Kestrova window from another
// process share: finding its main window by title, and a window's class.
#pragma once

#include <windows.h>

#include <string>

// Waits up to dwMs for a visible top-level window with this title; null
// when none came.
HWND WaitForTopWindow(const char* pszTitle, DWORD dwMs);

// The window's class name ("#32770" for a dialog).
std::string WindowClassOf(HWND hWnd);
